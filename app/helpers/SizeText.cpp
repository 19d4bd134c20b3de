/*
 * Turns a typed size into a byte count. ParseSizeText trims the text, collects the characters of
 * the number, lets UnitFactor judge what is left and multiplies the two. For example, "1.5 KB"
 * gives 1.5 * 1024 = 1536.
 */
#include "app/helpers/SizeText.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/base/WideString.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000 || c == 0xA0; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The empty name in the first row makes a missing unit mean bytes. `factor` stays as it was when
// no row matches.
bool UnitFactor(std::u16string_view unit, double& factor) {
  static constexpr struct {
    std::u16string_view names[2];
    double factor;
  } kUnits[] = {{{u"", u"b"}, 1.0},
                {{u"k", u"kb"}, 1024.0},
                {{u"m", u"mb"}, 1024.0 * 1024},
                {{u"g", u"gb"}, 1024.0 * 1024 * 1024},
                {{u"t", u"tb"}, 1024.0 * 1024 * 1024 * 1024}};
  const std::u16string lower = ToLower(unit);
  for (const auto& entry : kUnits)
    if (lower == entry.names[0] || lower == entry.names[1]) {
      factor = entry.factor;
      return true;
    }
  return false;
}

}  // namespace

bool ParseSizeText(std::u16string_view text, uint64_t& bytes) {
  text = Trim(text);
  if (text.empty()) {
    bytes = 0;
    return true;
  }
  // The number: digits, then at most one "." and digits; a second "." starts the unit.
  size_t end = 0;
  bool dot = false, digit = false;
  std::string number;
  for (; end < text.size(); ++end) {
    const char16_t c = text[end];
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c == u'.' && !dot) {
      dot = true;
    } else {
      break;
    }
    // Only ASCII digits and "." get this far, so narrowing to char loses nothing.
    number.push_back(static_cast<char>(c));
  }
  double value = 0, factor = 0;
  // A lone "." fails for want of a digit; "1.2.3" fails because ".3" is left over as the unit.
  if (!digit || !UnitFactor(Trim(text.substr(end)), factor)) return false;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc()) return false;
  // The range must be tested before the cast below, as converting an oversized double to an
  // integer is undefined.
  const double result = value * factor;
  // 2^64 itself does not fit; every double below it does.
  if (!std::isfinite(result) || result < 0 || result >= 18446744073709551616.0) return false;
  bytes = static_cast<uint64_t>(result);
  return true;
}
