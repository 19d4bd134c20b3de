/*
 * Folds, compares, cuts and converts UTF-16 text, and formats counts and sizes as such text.
 * Folding works one code unit at a time, by arithmetic for ASCII and through a table for the rest,
 * so folded text keeps its length and surrogate pairs stay unfolded. The path functions accept
 * both "\" and "/" as separators but write "\" when they add one. The converters answer malformed
 * input with U+FFFD and carry on, so a caller gets no sign of failure.
 */
#include "engine/base/WideString.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>
#include <cstdio>

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Lower-case table for the whole Basic Multilingual Plane, built once: comparisons then cost a table look-up per
// unit and never depend on the process locale.
const std::array<char16_t, 0x10000>& LowerTable() {
  static const std::array<char16_t, 0x10000> table = [] {
    std::array<char16_t, 0x10000> t{};
    for (uint32_t u = 0; u < 0x10000; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) {
        t[u] = static_cast<char16_t>(u);
        continue;
      }
      UChar32 lower = u_tolower(static_cast<UChar32>(u));
      // A lower-case form outside the plane does not fit one unit, so such a character stays as it
      // is.
      t[u] = lower <= 0xFFFF ? static_cast<char16_t>(lower) : static_cast<char16_t>(u);
    }
    return t;
  }();
  return table;
}

size_t LastSeparator(std::u16string_view text) {
  // The index runs one above the unit it tests, so the unsigned counter stops at 0 without
  // wrapping.
  for (size_t i = text.size(); i > 0; --i) {
    if (IsSeparator(text[i - 1])) return i - 1;
  }
  return std::u16string_view::npos;
}

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

}  // namespace

void TrimRight(std::u16string& text, const char16_t* set) {
  if (text.empty() || set == nullptr || *set == 0) return;
  std::u16string_view chars(set);
  size_t end = text.size();
  while (end > 0 && chars.find(text[end - 1]) != std::u16string_view::npos) --end;
  // Text made up only of characters from the set keeps its first unit, so a root such as "\\"
  // shrinks to "\" and not to nothing.
  text.resize(end == 0 ? 1 : end);
}

std::u16string StripTrailingSeparators(std::u16string_view text) {
  if (text.empty()) return {};
  size_t end = text.size();
  while (end > 0 && IsSeparator(text[end - 1])) --end;
  return std::u16string(text.substr(0, end == 0 ? 1 : end));
}

namespace {

inline char16_t AsciiLower(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
}

}  // namespace

char16_t LowerUnit(char16_t unit) {
  if (unit < 0x80) return AsciiLower(unit);
  return LowerTable()[unit];
}

std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = LowerUnit(c);
  return out;
}

// Orders by the folded value of the first differing unit; when one text is a prefix of the other,
// the shorter comes first.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Equal units fold alike; paths share long prefixes, so most units need no folding at all.
    if (a[i] == b[i]) continue;
    // ASCII folds here without a call; names are mostly ASCII.
    const char16_t x = a[i] < 0x80 ? AsciiLower(a[i]) : LowerUnit(a[i]);
    const char16_t y = b[i] < 0x80 ? AsciiLower(b[i]) : LowerUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareNoCaseZ(std::u16string_view a, const char16_t* text) {
  return CompareNoCase(a, text ? std::u16string_view(text) : std::u16string_view());
}

// Walks a path segment by segment: start with position 0 and call until it becomes kNoPosition.
// For "\A\B" the first call gives "A" and moves to 3, the second gives "B" and ends the walk.
std::u16string PathSegment(std::u16string_view text, size_t& position) {
  size_t start = position;
  while (start < text.size() && IsSeparator(text[start])) ++start;
  if (position == kNoPosition || start >= text.size()) {
    position = kNoPosition;
    return {};
  }
  size_t end = start;
  while (end < text.size() && !IsSeparator(text[end])) ++end;
  size_t next = end;
  while (next < text.size() && IsSeparator(text[next])) ++next;
  // Trailing separators are skipped already, so "A\" ends the walk together with "A" and yields no
  // empty segment after it.
  position = next < text.size() ? next : kNoPosition;
  return std::u16string(text.substr(start, end - start));
}

std::u16string FileExtension(std::u16string_view text) {
  size_t dot = text.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  return std::u16string(text.substr(dot));
}

std::u16string FileNamePart(std::u16string_view text) {
  size_t sep = LastSeparator(text);
  if (sep == std::u16string_view::npos) return std::u16string(text);
  return std::u16string(text.substr(sep + 1));
}

// Keeps the last separator, so this part followed by FileNamePart gives the text back unchanged.
std::u16string DirectoryPart(std::u16string_view text) {
  size_t sep = LastSeparator(text);
  if (sep == std::u16string_view::npos) return {};
  return std::u16string(text.substr(0, sep + 1));
}

// Replaces the whole run of trailing separators by one "\": "a//" becomes "a\", and empty text
// becomes "\".
std::u16string WithTrailingSeparator(std::u16string_view text) {
  size_t end = text.size();
  while (end > 0 && IsSeparator(text[end - 1])) --end;
  std::u16string out(text.substr(0, end));
  out.push_back(u'\\');
  return out;
}

std::u16string GroupThousands(uint64_t count) {
  std::string digits = std::to_string(count);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: 1234567 gets one with 6 left and
    // one with 3 left, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return Ascii(out.c_str());
}

std::u16string FormatByteSize(uint64_t bytes, uint32_t decimals) {
  char buffer[128];
  if (bytes <= 1023) {
    std::snprintf(buffer, sizeof buffer, "%llu B", static_cast<unsigned long long>(bytes));
    return Ascii(buffer);
  }
  const char* unit;
  int shift;
  // Each limit is one byte below the next unit: 1048575 is still KB and 1048576 is 1 MB. Rounding
  // comes later, so 1048575 without decimals reads "1024 KB".
  if (bytes <= 0xFFFFFull) {
    unit = "KB", shift = 10;
  } else if (bytes <= 0x3FFFFFFFull) {
    unit = "MB", shift = 20;
  } else if (bytes <= 0xFFFFFFFFFFull) {
    unit = "GB", shift = 30;
  } else if (bytes <= 0x3FFFFFFFFFFFFull) {
    unit = "TB", shift = 40;
  } else {
    unit = "PB", shift = 50;
  }
  double value = static_cast<double>(bytes) / static_cast<double>(1ull << shift);
  // Beyond any sane precision the text would not fit; the clamp keeps the buffer bound meaningful.
  int precision = decimals > 60 ? 60 : static_cast<int>(decimals);
  // 1536 with one decimal gives "1.5 KB (1,536 Bytes)"; the exact count makes up for the rounding.
  std::snprintf(buffer, sizeof buffer, "%0.*f %s", precision, value, unit);
  return Ascii(buffer) + u" (" + GroupThousands(bytes) + u" Bytes)";
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Three bytes per unit is the upper bound, since a surrogate pair takes four bytes for its two
  // units.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    uint32_t c = s[i];
    // Length 0 marks a byte that cannot start a sequence: a continuation byte, or 0xF8 and above.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    uint32_t cp = 0xFFFD;
    if (len == 1) {
      cp = c;
    } else if (len > 1 && i + len <= n) {
      // Drops the length bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4
      // bytes.
      cp = c & (0x7F >> len);
      bool ok = true;
      for (size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
      // The smallest value each length may carry; it rejects overlong forms such as C0 80, which
      // would decode to 0.
      static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
        // Only the lead byte is consumed, so the bytes after it are tried again as starts: ED A0
        // 80 becomes three U+FFFD.
        len = 1;
      }
    } else {
      // Also reached by a sequence cut off at the end of the text; each of its bytes becomes one
      // U+FFFD.
      len = 1;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}
