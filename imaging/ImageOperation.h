#pragma once
// The picture window's image operations without any window: the last-used values of their dialogs, the
// switch that runs one operation on a picture, the commands' enable rules, and the small calculations of the
// dialog handlers (resample target, canvas sides, threshold values).
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Picture.h"
#include "imaging/PictureGeometry.h"
#include "imaging/PictureSelection.h"

// The code of an operation is the id of the command that starts it.
enum ImageOperation : uint32_t {
  kOpMirror = 32813,
  kOpFlip = 32814,
  kOpRotateLeft = 32815,
  kOpRotateRight = 32816,
  kOpRotate = 32817,
  kOpResample = 32818,
  kOpExpandCanvas = 32819,
  kOpNegative = 32834,
  kOpGrayScale = 32835,
  kOpThreshold = 32837,
  kOpAdaptiveThreshold = 32838,
  kOpLighten = 32842,
  kOpDarken = 32843,
  kOpMoreContrast = 32844,
  kOpLessContrast = 32845,
  kOpMoreSaturationHsl = 32846,
  kOpMoreSaturationYuv = 32847,
  kOpLessSaturation = 32848,
  kOpDecreaseBpp = 32849,
  kOpIncreaseBpp = 32850,
  kOpAddNoise = 32872,
  kOpMedian = 32873,
  kOpRemoveRedEye = 32883,
};

// The dialogs' last-used values; in memory only, the defaults are the start-up values.
struct ImageOperationParams {
  float rotateAngle = 12.345f;
  int32_t rotateInterpolation = 1;
  int32_t rotateOverflow = 0;
  uint8_t rotateKeepSize = 1;
  uint8_t resampleByFactor = 1;
  float resampleFactor = 2.0f;
  int32_t resampleWidth = 100;
  int32_t resampleHeight = 100;
  uint8_t resampleKeepRatio = 1;
  uint8_t resampleInterpolation = 2;
  uint8_t thresholdLevel = 128;
  uint8_t thresholdPreserve = 0;
  uint8_t increaseBits = 24;
  uint8_t decreaseBits = 4;
  uint8_t decreasePalette = 1;
  uint8_t decreaseErrorDiffusion = 0;
  uint8_t decreaseLimitColors = 0;
  int32_t decreaseMaxColors = 256;
  uint8_t expandBySides = 0;
  int32_t expandWidth = 800;
  int32_t expandHeight = 600;
  int32_t expandLeft = 20;
  int32_t expandRight = 20;
  int32_t expandTop = 10;
  int32_t expandBottom = 10;
  uint8_t expandCenterH = 1;
  uint8_t expandCenterV = 1;
  uint8_t expandKeepRatio = 0;
  uint8_t expandUseImageBackground = 0;
  uint32_t expandColor = 0xFFFFFF;  // COLORREF: red in the low byte
};
// The one record of the process (its dialogs and workers share it).
ImageOperationParams& GetImageOperationParams();

// The Rotate dialog's list indexes turned into methods; an index outside a list counts as its default
// (bilinear; background or the colour of pixel (0, 0)).
Interpolation RotateInterpolationAt(int32_t index);
Overflow RotateOverflowAt(int32_t index);
int32_t ClampRotateOverflowIndex(int32_t index);
// The Resample dialog's interpolation index, 0..7; outside counts as 2.
uint8_t ClampResampleInterpolation(int32_t index);

// How Resample scales for a dialog index (clamped) and a target size against the picture's W x H.
enum class ResampleRoute { kNearest, kBilinearCorner, kQuickShrink, kFiltered };
ResampleRoute ResampleRouteFor(int32_t index, uint32_t newWidth, uint32_t newHeight, uint32_t width, uint32_t height);
// The filter of the kFiltered route.
Interpolation ResampleFilterFor(int32_t index);

// Outcome of an operation: `message` says why it failed (empty when stopped by the escape flag).
struct OperationResult {
  bool ok = false;
  bool stopped = false;
  std::string message;
};

// Runs `op` on a copy of the picture and swaps it in only on success; a failed or stopped operation leaves
// the picture as it was. Rotations turn `selectionPoints` along when given. Unknown codes succeed.
OperationResult RunImageOperation(CPicture& picture, uint32_t op, const ImageOperationParams& params,
                                  std::vector<PicturePoint>* selectionPoints = nullptr);
// The same on `picture` itself, for a caller that already works on a copy of its own: a failed or stopped
// operation leaves it half-changed. Progress and escape go through the operation control (RowLoop.h).
OperationResult RunImageOperationInPlace(CPicture& picture, uint32_t op, const ImageOperationParams& params,
                                         std::vector<PicturePoint>* selectionPoints = nullptr);

// Width and height of resampling by the factor's absolute value, each cut toward zero.
void ResampleSizeFromFactor(float factor, uint32_t width, uint32_t height, int32_t& newWidth, int32_t& newHeight);

// Sides added by Expand Canvas for a W x H picture; false (message IDS_CANVAS_TOO_SMALL) for a smaller canvas
// or a negative side.
struct CanvasSides {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
};
bool ComputeCanvasSides(const ImageOperationParams& params, uint32_t width, uint32_t height, CanvasSides& sides);
// The fill colour of Expand Canvas.
RgbQuad CanvasFillColor(const CPicture& picture, const ImageOperationParams& params);

// Edge detection then a box blur of a grey copy; an invalid picture when it cannot be made.
CPicture BuildContrastMask(const CPicture& picture);
// Values the Threshold dialog shows; false (IDS_CANNOT_CREATE_CONTRAST_MASK) without a mask.
struct ThresholdValues {
  uint32_t meanLightness = 0;
  uint8_t optimalLevel = 0;
  uint8_t optimalLevelWithMask = 0;
};
bool ComputeThresholdValues(const CPicture& picture, ThresholdValues& values);

// Palette command: 1 keeps the indexes, 2 maps to the nearest colour, 3 with error diffusion.
bool ApplyPalette(CPicture& picture, const std::vector<RgbQuad>& palette, int loadOption);

// Previous and next frame indexes, wrapping round.
uint32_t PreviousFrameIndex(uint32_t current, uint32_t count);
uint32_t NextFrameIndex(uint32_t current, uint32_t count);
// Copies frame `index` into the picture when it exists and makes it current.
bool ShowFrame(CPicture& picture, uint32_t index);

// What the picture window's commands depend on.
struct ImageDocumentState {
  bool hasPicture = false;
  bool operationRunning = false;
  bool hasSelection = false;
  uint32_t paletteColors = 0;
  bool hasFrames = false;
  bool playingAnimation = false;
  float zoom = 1.0f;
  int viewMode = 1;  // 1 normal, 2 stretch, 4 zoom extent
  int tool = 0;      // 1 move, 2 select, 3 zoom, 5 tracker
  bool smooth = false;
  int undoLevel = 0;
  bool redoAtLevel = false;
  bool writableType = false;
};
struct CommandState {
  bool enabled = false;
  bool checked = false;
  bool operator==(const CommandState&) const = default;
};
// Enabled and checked state of a command of the picture window; unknown ids are disabled.
CommandState EnableState(uint32_t command, const ImageDocumentState& state);
