/*
 * Holds the arithmetic and checks behind the image dialogs as free functions that keep no state of
 * their own. Typed text goes through CheckField, which trims it, parses it and reports a value or
 * a message id. Sizes then follow each other through the aspect ratio, and StoreResampleFields
 * writes the dialog's fields into the operation parameters. The StartProblem functions judge those
 * stored parameters, so they must run after the store. Conversions from floating point are bounded
 * before the cast, because casting a value that does not fit an integer is undefined in C++.
 */
#include "pictures/dialogs/ImageDialogRules.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "imaging/PictureGeometry.h"
#include "resources/resource.h"

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text of blanks alone must stop here, since substr throws when its start lies beyond the end.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whole-text numbers only: "12x" or "1e" are not numbers. strtod is not used, as it follows the locale.
bool ParseDecimal(const std::string& text, double& value) {
  // `value` is written only on success, so a failed parse leaves the caller's number as it was.
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++at;
  double whole = 0, scale = 1;
  bool digits = false, point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      digits = true;
      // Each digit after the point weighs a tenth of the one before: "2.5" gives 2 + 5 * 0.1.
      if (point) scale /= 10, whole += (c - '0') * scale;
      else whole = whole * 10 + (c - '0');
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      break;
    }
  }
  // An exponent counts only after at least one digit, so "e5" is refused. strtol must then consume
  // the rest of the text: "1e3" gives 1000, "1e3x" fails.
  if (at < text.size() && digits && (text[at] == 'e' || text[at] == 'E')) {
    char* end = nullptr;
    errno = 0;
    const long exponent = std::strtol(text.c_str() + at + 1, &end, 10);
    if (end == text.c_str() + at + 1 || *end != '\0' || errno != 0) return false;
    // The clamp keeps the power's argument bounded. "1e400" still becomes infinite, which
    // CheckField refuses, while "1e-400" becomes 0.
    whole *= std::pow(10.0, double(std::clamp<long>(exponent, -400, 400)));
    at = text.size();
  }
  if (!digits || at != text.size()) return false;
  value = negative ? -whole : whole;
  return true;
}

bool ParseInteger(const std::string& text, bool allowSign, double& value) {
  if (text.empty()) return false;
  size_t at = 0;
  if (text[0] == '-' || text[0] == '+') {
    if (!allowSign) return false;
    at = 1;
  }
  if (at == text.size()) return false;
  int64_t v = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    v = v * 10 + (text[at] - '0');
    // Stopping at the first value above UINT32_MAX keeps v far from the int64_t limit, however
    // many digits follow.
    if (v > int64_t(UINT32_MAX)) return false;
  }
  value = text[0] == '-' ? -double(v) : double(v);
  return true;
}

// Drops the fraction toward zero, so callers that want rounding add 0.5 first. The negated
// comparisons also catch NaN, which becomes INT32_MAX instead of reaching the cast.
int32_t Rounded(double value) {
  if (!(value < double(INT32_MAX))) return INT32_MAX;
  if (!(value > double(INT32_MIN))) return INT32_MIN;
  return int32_t(value);
}

constexpr ComboList kCombos[] = {
    {IDD_ROTATE, IDC_ROTATE_INTERPOLATION, IDS_ROTATE_INTERPOLATION_FIRST, 7, 1},
    {IDD_ROTATE, IDC_ROTATE_OVERFLOW, IDS_ROTATE_OVERFLOW_FIRST, 7, 0},
    {IDD_RESAMPLE, IDC_RESAMPLE_INTERPOLATION, IDS_RESAMPLE_INTERPOLATION_FIRST, 8, 2},
};

}  // namespace

// The message id is set before the outcome is known, so a failed parse returns with the message of
// its kind. A range failure replaces it and keeps the parsed value, which DecBppOkRule relies on.
FieldCheck CheckField(const std::string& text, FieldKind kind, bool hasRange, int64_t minValue, int64_t maxValue) {
  FieldCheck check;
  const std::string t = Trimmed(text);
  bool parsed = false;
  switch (kind) {
    case FieldKind::kFloat:
      // The FLT_MAX limit ensures that an accepted number can be narrowed to float without
      // overflow.
      parsed = ParseDecimal(t, check.value) && std::isfinite(check.value) && std::fabs(check.value) <= FLT_MAX;
      check.messageId = IDS_PARSE_NUMBER;
      break;
    case FieldKind::kInt:
      parsed = ParseInteger(t, true, check.value) && check.value >= INT32_MIN && check.value <= INT32_MAX;
      check.messageId = IDS_PARSE_INTEGER;
      break;
    case FieldKind::kUnsigned:
      parsed = ParseInteger(t, false, check.value);
      check.messageId = IDS_PARSE_UNSIGNED;
      break;
  }
  if (!parsed) return check;
  if (hasRange && (check.value < double(minValue) || check.value > double(maxValue))) {
    check.messageId = IDS_PARSE_INT_RANGE;
    check.minValue = minValue, check.maxValue = maxValue;
    return check;
  }
  check.ok = true;
  check.messageId = 0;
  return check;
}

// Adding 0.5 before the truncating cast rounds to the nearest pixel: width 300 at aspect 2 gives
// 150.5, so 150. An aspect of 0 gives infinity or NaN and returns 0. The cap becomes 2147483648 as
// a float, which still fits uint32_t.
uint32_t ResampleHeightForWidth(uint32_t width, float aspect) {
  const float v = float(width) / aspect + 0.5f;
  return std::isfinite(v) && v > 0 ? uint32_t(std::min(v, float(UINT32_MAX / 2))) : 0;
}
uint32_t ResampleWidthForHeight(uint32_t height, float aspect) {
  const float v = float(height) * aspect + 0.5f;
  return std::isfinite(v) && v > 0 ? uint32_t(std::min(v, float(UINT32_MAX / 2))) : 0;
}

// "0.5" and "10" are finished; "1." and "1.0" are not, as "1.05" may follow.
bool FactorTextIsFinished(const std::string& text) {
  if (text.empty() || text.back() == '.') return false;
  return !(text.find('.') != std::string::npos && text.back() == '0');
}

ResampleFields ResampleFieldsFor(const ImageOperationParams& params, uint32_t width, uint32_t height) {
  ResampleFields f;
  f.interpolation = params.resampleInterpolation;
  f.byFactor = params.resampleByFactor;
  f.pictureWidth = width, f.pictureHeight = height;
  // A picture of height 0 takes aspect 1, which avoids the division by zero.
  f.aspect = height != 0 ? float(width) / float(height) : 1.0f;
  f.keepRatio = params.resampleKeepRatio;
  f.factor = params.resampleFactor;
  // The dialog opens on the picture's own size, whatever the last resample made of another picture.
  f.newWidth = width;
  f.newHeight = height;
  if (f.keepRatio != 0) {
    const float v = float(f.newWidth) / f.aspect;
    // Width 0 makes the aspect 0 and this quotient 0/0, a NaN that is turned into height 0.
    f.newHeight = std::isfinite(v) ? uint32_t(std::min(v, float(INT32_MAX))) : 0;
  }
  return f;
}

void StoreResampleFields(const ResampleFields& f, ImageOperationParams& params) {
  params.resampleInterpolation = f.interpolation;
  params.resampleByFactor = f.byFactor;
  params.resampleKeepRatio = f.keepRatio;
  params.resampleFactor = f.factor;
  // The parameters are signed, so a larger unsigned size is capped at INT32_MAX and cannot turn
  // negative.
  params.resampleWidth = int32_t(std::min<uint32_t>(f.newWidth, INT32_MAX));
  params.resampleHeight = int32_t(std::min<uint32_t>(f.newHeight, INT32_MAX));
  // This comes after the typed sizes are stored, so that sizes from the factor replace them.
  if (f.byFactor != 0)
    ResampleSizeFromFactor(f.factor, f.pictureWidth, f.pictureHeight, params.resampleWidth, params.resampleHeight);
}

uint32_t ResampleStartProblem(const ImageOperationParams& params) {
  return IsAcceptedSize(params.resampleWidth, params.resampleHeight) ? 0 : IDS_NEW_SIZE_OUT_OF_RANGE;
}

// Rounds like the resample pair but saturates: a positive width at aspect 0 gives INT32_MAX, not
// 0.
int32_t ExpandHeightForWidth(int32_t width, float aspect) { return Rounded(double(float(width) / aspect + 0.5f)); }
int32_t ExpandWidthForHeight(int32_t height, float aspect) { return Rounded(double(float(height) * aspect + 0.5f)); }

void ExpandFieldSizes(const ImageOperationParams& params, uint32_t width, uint32_t height, int32_t& shownWidth,
                      int32_t& shownHeight) {
  // The picture's side is cut to INT32_MAX before the comparison so the result fits. A stored 800
  // on a picture 1024 wide shows 1024; a stored 2000 stays.
  shownWidth = int32_t(std::max<int64_t>(params.expandWidth, std::min<int64_t>(width, INT32_MAX)));
  shownHeight = int32_t(std::max<int64_t>(params.expandHeight, std::min<int64_t>(height, INT32_MAX)));
}

uint32_t ExpandStartProblem(const ImageOperationParams& params, uint32_t width, uint32_t height) {
  CanvasSides sides;
  if (!ComputeCanvasSides(params, width, height, sides)) return IDS_CANVAS_TOO_SMALL;
  // The sums are made in 64 bits so a wide picture plus two sides cannot wrap: 100 with 10 left
  // and 20 right gives 130.
  const int64_t w = int64_t(width) + sides.left + sides.right, h = int64_t(height) + sides.top + sides.bottom;
  return IsAcceptedSize(w, h) ? 0 : IDS_NEW_SIZE_OUT_OF_RANGE;
}

// Only the upper end is bounded. At 4 bits with the limit, 64 becomes 16 and 8 stays 8; a count of
// 1 passes through for DecBppOkRule to refuse.
int32_t ClampMaxColors(uint8_t bits, bool limit, int32_t maxColors) {
  const int32_t cap = bits == 1 ? 2 : bits == 4 ? 16 : 256;
  return limit ? std::min(maxColors, cap) : cap;
}

// Assume 8 bits with the limit on and a range of 2 to 256. Typing 300 gives one message, is
// clamped to 256 and closes. Typing 1 gives two messages and stays open. Text that is no number
// gives one message and falls back on `previous`.
DecBppOk DecBppOkRule(uint8_t bits, bool limit, const FieldCheck& typed, int32_t previous) {
  DecBppOk result;
  int32_t value = previous;
  if (typed.ok || typed.messageId == IDS_PARSE_INT_RANGE) value = Rounded(typed.value);
  if (!typed.ok) ++result.rangeMessages;
  result.maxColors = ClampMaxColors(bits, limit, value);
  if (result.maxColors < 2) ++result.rangeMessages;
  result.closes = result.maxColors >= 2;
  return result;
}

// A depth other than 8 or 4 selects index 0 here, and an index other than 2 or 1 yields 1 bit. The
// Increase pair falls back on index 2 and 24 bits instead.
int DecBppRadioIndex(uint8_t bits) { return bits == 8 ? 2 : bits == 4 ? 1 : 0; }
uint8_t DecBppBitsAt(int index) { return index == 2 ? 8 : index == 1 ? 4 : 1; }
int IncBppRadioIndex(uint8_t bits) { return bits == 4 ? 0 : bits == 8 ? 1 : 2; }
uint8_t IncBppBitsAt(int index) { return index == 0 ? 4 : index == 1 ? 8 : 24; }

const ComboList* FindComboList(uint16_t dialogId, int controlId) {
  for (const ComboList& list : kCombos)
    if (list.dialogId == dialogId && list.controlId == controlId) return &list;
  return nullptr;
}

// The list's strings must have consecutive ids: a count of 7 covers the first id up to the first
// plus 6.
std::vector<uint32_t> ComboStringIds(const ComboList& list) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < list.count; ++i) ids.push_back(list.firstStringId + uint32_t(i));
  return ids;
}

int ClampComboIndex(const ComboList& list, int index) { return index >= 0 && index < list.count ? index : list.defaultIndex; }

std::string PaletteReadout(int index, const RgbQuad& e) {
  char text[64];
  std::snprintf(text, sizeof text, " I : %d, RGBA : %d, %d, %d, %d", index, e.red, e.green, e.blue, e.alpha);
  return text;
}

// Alpha is shown as a grey with three equal channels: 128 gives 0x808080. Otherwise red 255, green
// 128, blue 0 gives 0x0080FF.
uint32_t PaletteEntryColor(const RgbQuad& e, bool editAlpha) {
  if (editAlpha) return uint32_t(e.alpha) * 0x010101u;
  return uint32_t(e.red) | uint32_t(e.green) << 8 | uint32_t(e.blue) << 16;
}

// In alpha mode only the low byte, the picked red, is kept, which reverses the grey from
// PaletteEntryColor; the colour channels stay untouched. In colour mode alpha stays.
void ApplyPickedColor(RgbQuad& entry, bool editAlpha, uint32_t colorRef) {
  if (editAlpha) {
    entry.alpha = uint8_t(colorRef);
    return;
  }
  entry.red = uint8_t(colorRef), entry.green = uint8_t(colorRef >> 8), entry.blue = uint8_t(colorRef >> 16);
}
