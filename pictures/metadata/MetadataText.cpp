/*
 * Checks and converts text bytes into UTF-8 one character at a time. The decoders for uncertain
 * encodings validate the whole text first: one malformed character sends all of it through the
 * Windows-1252 table, so the two readings never mix in one result. The converters share one
 * encoder, which expects code points already made valid.
 */
#include "pictures/metadata/MetadataText.h"

#include <cstdint>

namespace {
// Does not check `cp`: callers pass single bytes, table entries or UTF-16 values with lone
// surrogates already replaced. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length of the well-formed UTF-8 character at `i`, 0 when there is none.
size_t Utf8CharLength(std::string_view s, size_t i) {
  // `i` must be below the size, since the lead byte is read unchecked.
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t min;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) { n = 2; min = 0x80; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 3; min = 0x800; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 4; min = 0x10000; cp = c & 0x07; }
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // `min` catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 a two-byte character must
  // reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Indexed by byte - 0x80, so byte 0x80 is entry 0, the euro sign; bytes from 0xA0 up equal their
// code points and need no table.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) AppendUtf8(out, static_cast<uint8_t>(ch));
  return out;
}
}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8CharLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const uint8_t c = static_cast<uint8_t>(ch);
    AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
  }
  return out;
}

std::string DecodeUnknownText(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::string DecodeIptcText(std::string_view bytes, std::string_view codedCharacterSet) {
  // A record labelled UTF-8 still has to validate, or it is read as Windows-1252.
  if (codedCharacterSet == "\x1b%G") return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
  if (codedCharacterSet == "\x1b.A" || codedCharacterSet == "\x1b-A") return Latin1ToUtf8(bytes);
  return DecodeUnknownText(bytes);
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  const size_t units = bytes.size() / 2;
  const auto unit = [&](size_t k) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * k])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * k + 1])) << 8;
  };
  for (size_t k = 0; k < units; ++k) {
    uint32_t u = unit(k);
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step of `k` keeps the
      // low half from being read again as a lone surrogate.
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::string CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // text[end] exists because the text is longer than `maxBytes`. The two bytes C3 A9 cut at 1 back
  // off to an empty text.
  size_t end = maxBytes;
  // Back off continuation bytes so the cut never lands inside a character.
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}
