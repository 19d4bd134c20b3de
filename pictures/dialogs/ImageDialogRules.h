#pragma once
// The rules of the image operation dialogs and their command handlers, without a window: what the fields
// show, how one field follows another while the user types, how typed numbers are read, and what must hold
// before an operation may start.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ImageOperation.h"

// ---- Typed numbers ----
enum class FieldKind { kFloat, kInt, kUnsigned };
struct FieldCheck {
  bool ok = false;
  double value = 0;
  uint32_t messageId = 0;  // the standard message when not ok
  int64_t minValue = 0, maxValue = 0;  // its range inserts
};
// Reads a field's text: blanks around it are ignored; a decimal point or comma in a float. `hasRange`
// checks the parsed value against [minValue, maxValue].
FieldCheck CheckField(const std::string& text, FieldKind kind, bool hasRange = false, int64_t minValue = 0,
                      int64_t maxValue = 0);

// ---- Resample ----
// The other side at the picture's aspect ratio, rounded (single precision, as typed).
uint32_t ResampleHeightForWidth(uint32_t width, float aspect);
uint32_t ResampleWidthForHeight(uint32_t height, float aspect);
// False while the factor is still being typed: empty, ending in ".", or a fraction ending in "0".
bool FactorTextIsFinished(const std::string& text);

struct ResampleFields {
  uint8_t interpolation = 2;
  uint8_t byFactor = 1;
  float aspect = 1;
  uint32_t pictureWidth = 0, pictureHeight = 0;
  uint8_t keepRatio = 1;
  float factor = 2;
  uint32_t newWidth = 0, newHeight = 0;
};
ResampleFields ResampleFieldsFor(const ImageOperationParams& params, uint32_t width, uint32_t height);
// Stores the fields after OK; with the factor the sizes come from it.
void StoreResampleFields(const ResampleFields& fields, ImageOperationParams& params);
// 0 when the resample may start, else the message id (IDS_NEW_SIZE_OUT_OF_RANGE) for the stored sizes.
uint32_t ResampleStartProblem(const ImageOperationParams& params);

// ---- Expand Canvas ----
int32_t ExpandHeightForWidth(int32_t width, float aspect);
int32_t ExpandWidthForHeight(int32_t height, float aspect);
// Width and height shown: never below the picture's.
void ExpandFieldSizes(const ImageOperationParams& params, uint32_t width, uint32_t height, int32_t& shownWidth,
                      int32_t& shownHeight);
// 0 when the expansion may start; IDS_CANVAS_TOO_SMALL for a smaller canvas or a negative side,
// IDS_NEW_SIZE_OUT_OF_RANGE for a canvas beyond the picture limits.
uint32_t ExpandStartProblem(const ImageOperationParams& params, uint32_t width, uint32_t height);

// ---- Decrease and Increase Bpp ----
// "Limit max colors" lowers the count to what the depth holds; without it the count is the depth's.
int32_t ClampMaxColors(uint8_t bits, bool limit, int32_t maxColors);
// OK of Decrease Bpp with the typed count: the range message (2..256) may show before the clamp and again
// after it; the dialog closes when the clamped count is at least 2.
struct DecBppOk {
  int rangeMessages = 0;
  int32_t maxColors = 0;
  bool closes = false;
};
DecBppOk DecBppOkRule(uint8_t bits, bool limit, const FieldCheck& typed, int32_t previous);
// Radio index (0-based in template order) of a depth, and back; an unknown depth takes the last radio.
int DecBppRadioIndex(uint8_t bits);
uint8_t DecBppBitsAt(int index);
int IncBppRadioIndex(uint8_t bits);
uint8_t IncBppBitsAt(int index);

// ---- Combo lists ----
// A combo of these dialogs, with the library strings that stand in for missing initialisation data.
struct ComboList {
  uint16_t dialogId;
  int controlId;
  uint32_t firstStringId;
  int count;
  int defaultIndex;
};
const ComboList* FindComboList(uint16_t dialogId, int controlId);
std::vector<uint32_t> ComboStringIds(const ComboList& list);
// An index outside the list (nothing selected: -1, or 255 in a byte) becomes the default.
int ClampComboIndex(const ComboList& list, int index);

// ---- Palette ----
// The readout of an entry: " I : 0, RGBA : 255, 0, 0, 0".
std::string PaletteReadout(int index, const RgbQuad& entry);
// The colour dialog's start colour (red in the low byte), and what its choice does to the entry.
uint32_t PaletteEntryColor(const RgbQuad& entry, bool editAlpha);
void ApplyPickedColor(RgbQuad& entry, bool editAlpha, uint32_t colorRef);
