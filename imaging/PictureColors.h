#pragma once
// Colour operations of the picture. Indexed pictures change their palette where the operation is per colour;
// the neighbourhood filters work on a 24 bpp (32 with alpha) copy. Each replaces the picture only on success
// and stops (false, picture unchanged) when the escape flag is set.
#include <cstdint>

#include "imaging/Picture.h"

bool NegativePicture(CPicture& picture);
// 8 bpp with a grey ramp; grey = (299 R + 587 G + 114 B) / 1000.
bool GrayScalePicture(CPicture& picture);
// Two levels, 1 bpp black and white palette: grey >= level is white.
bool ThresholdPicture(CPicture& picture, uint8_t level);
// Pixels (inside the selection when there is one) whose grey is at least `level` become `color`; the rest keep
// their colour.
bool ThresholdPreserve(CPicture& picture, uint8_t level, RgbQuad color);
// 3x3 convolution: (sum of kernel x pixel) / factor + offset, per channel.
bool FilterPicture(CPicture& picture, const int32_t kernel[9], int32_t factor, int32_t offset);
// Brightness added (-255..255) and contrast in percent around the middle grey.
bool LightPicture(CPicture& picture, int32_t brightness, int32_t contrast);
enum class ColorSpace { kHsl = 1, kYuv = 2 };
// Saturation changed by `amount` percent in the colour space.
bool SaturatePicture(CPicture& picture, int32_t amount, ColorSpace space);
// Adds uniform noise of +-level to each channel (the same sequence for the same picture).
bool NoisePicture(CPicture& picture, int32_t level);
// Median of each channel over a size x size square (odd size).
bool MedianPicture(CPicture& picture, uint32_t size);
// Inside the selection box, pixels whose red dominates lose it toward the mean of green and blue.
bool RemoveRedEye(CPicture& picture, float strength);
// 32 bpp to 24 bpp, each pixel blended onto the background colour by its alpha.
bool AlphaStrip(CPicture& picture);
// Global threshold from the grey histogram (Otsu's method); with a mask only pixels where it is non-zero count.
uint8_t OptimalThreshold(const CPicture& picture, const CPicture* mask);
// Mean of the grey values of all pixels.
float MeanLightness(const CPicture& picture);
// Each pixel's threshold blends the global optimal level (weight `balance`) with the mean of its 15x15
// neighbourhood; with a contrast mask, pixels of little contrast take the global level only. 1 bpp result.
bool AdaptiveThreshold(CPicture& picture, const CPicture* contrastMask, float balance);
