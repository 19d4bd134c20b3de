#pragma once
// Geometry operations of the picture: mirror, flip, right-angle and free rotation, interpolating resample,
// quick shrink, crops. Each works on a copy and replaces the picture only on success; the long ones report
// progress and stop (false, picture unchanged) when its escape flag is set.
#include <cstdint>

#include "imaging/Picture.h"

enum class Interpolation { kNearest = 1, kBilinear = 2, kBSpline = 3, kBicubic = 4, kBicubic2 = 5, kLanczos = 6, kHermite = 8 };
enum class Overflow { kBackground = 2, kTransparent = 3, kWrap = 4, kRepeat = 5, kMirror = 6 };

bool MirrorPicture(CPicture& picture);
bool FlipPicture(CPicture& picture);
// Quarter turns (left = counter-clockwise as shown); the selection mask turns along.
bool RotateLeft(CPicture& picture);
bool RotateRight(CPicture& picture);

// Turns by `degrees` clockwise as shown about the centre. Uncovered pixels follow `overflow`; in background
// mode they get `replacement` when given, else the picture's background colour. Indexed pictures become
// 24 bpp (32 with alpha or transparent overflow). `keepSize` keeps W x H, else the canvas grows to hold the
// whole turned picture; multiples of 90 degrees are then exact quarter turns.
bool RotatePicture(CPicture& picture, float degrees, Interpolation method, Overflow overflow,
                   const RgbQuad* replacement, bool keepSize);

// Largest side accepted by the resampling and canvas operations, and the check they share: 1..limit per side
// and at most CPicture::kMaxPixels pixels, computed in 64 bits.
inline constexpr uint64_t kMaxPictureSide = 1u << 20;
bool IsAcceptedSize(int64_t width, int64_t height);

// Nearest-neighbour scaling; keeps the pixel format.
bool ResampleNearest(CPicture& picture, uint32_t width, uint32_t height);
// Scaling with the given filter, widened by the reduction factor when shrinking. 24 or 32 bpp result.
bool ResampleInterpolated(CPicture& picture, uint32_t width, uint32_t height, Interpolation method);
// Averages the source pixels falling into each target pixel; only for a target smaller in both directions.
bool QuickShrink(CPicture& picture, uint32_t width, uint32_t height);

// Keeps the rectangle (rows from the top, right and bottom inclusive, clipped to the picture).
bool CropPicture(CPicture& picture, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Cuts out an upright width x height picture of the rectangle whose top corner is (x, y) and whose first side
// runs at `radians` from the x axis (rows counting downwards), the other side at a right angle to it.
bool CropRotatedRectangle(CPicture& picture, int32_t x, int32_t y, uint32_t width, uint32_t height, float radians);
