/*
 * Turns palette file bytes into palette entries and back, and maps the cells of a palette grid to
 * pixels and back. Reading goes from the file to a byte vector, then by its first four bytes to
 * the JASC or the RIFF parser; both share one count check and report through PaletteReadResult.
 * Writing builds the complete RIFF image in memory before the file is opened. The parsers change
 * the caller's palette after their checks have passed, so a refused file leaves it as it was.
 */
#include "imaging/PaletteFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "resources/resource.h"

namespace {

constexpr size_t kMaxEntries = 256;
// 4 bytes "RIFF", 4 of size, 8 of "PAL data", 4 of chunk size, 2 of version and 2 of count; the
// entries start here.
constexpr size_t kRiffHeader = 24;

// Little-endian; the caller must have checked that at + 1 lies inside the data.
uint32_t ReadU16(const std::vector<uint8_t>& data, size_t at) { return data[at] | uint32_t(data[at + 1]) << 8; }

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Count check shared by both forms: refuses above 256, warns when it differs from the picture's.
bool CheckCount(int64_t count, size_t entries, PaletteReadResult& result) {
  if (count > int64_t(kMaxEntries)) {
    result.messageId = IDS_TOO_MUCH_COLORS;
    return false;
  }
  // A warning, not a refusal: the id is set but the caller goes on to load.
  if (count != int64_t(entries)) result.messageId = IDS_COLOR_COUNT_MISMATCH;
  return true;
}

PaletteReadResult ParseRiff(const std::vector<uint8_t>& data, std::vector<RgbQuad>& palette) {
  PaletteReadResult result;
  if (data.size() < kRiffHeader || std::memcmp(data.data() + 8, "PAL data", 8) != 0) {
    result.messageId = IDS_UNKNOWN_CONTENTS;
    return result;
  }
  const uint32_t count = ReadU16(data, 22);
  // An oversized count is left for CheckCount, so that it is reported as too many colours and not
  // as truncated data.
  if (data.size() < kRiffHeader + size_t(count) * 4 && count <= kMaxEntries) {
    result.messageId = IDS_UNKNOWN_CONTENTS;  // truncated
    return result;
  }
  if (!CheckCount(count, palette.size(), result)) return result;
  const size_t n = std::min<size_t>(count, palette.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = data.data() + kRiffHeader + i * 4;
    // The file stores red, green, blue, flags, while RgbQuad starts with blue.
    palette[i] = RgbQuad{e[2], e[1], e[0], e[3]};
  }
  result.loaded = true;
  return result;
}

// Splits off the next token ending at any of `separators` (CR is dropped from the end of a line).
bool NextToken(const std::string& text, size_t& at, const char* separators, std::string& token) {
  if (at >= text.size()) return false;
  size_t end = text.find_first_of(separators, at);
  if (end == std::string::npos) end = text.size();
  token = text.substr(at, end - at);
  while (!token.empty() && token.back() == '\r') token.pop_back();
  // Steps over the separator; after the last token this is one past the size, which the >= test on
  // entry covers.
  at = end + 1;
  return true;
}

// Text without a number gives 0, "-5" gives 0 and "300" gives 255.
uint8_t ClampByte(const std::string& token) {
  const long value = std::strtol(token.c_str(), nullptr, 10);
  return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

PaletteReadResult ParseJasc(const std::vector<uint8_t>& data, std::vector<RgbQuad>& palette) {
  PaletteReadResult result;
  const std::string text(data.begin() + 4, data.end());
  size_t at = 0;
  std::string line;
  NextToken(text, at, "\n", line);  // rest of the header line
  NextToken(text, at, "\n", line);  // version
  int64_t count = 0;
  const bool hasCount = NextToken(text, at, "\n", line);
  if (hasCount) count = std::strtoll(line.c_str(), nullptr, 10);
  // Must come before the conversion to size_t below, where a negative count would become huge.
  if (count < 0) {
    result.messageId = IDS_UNKNOWN_CONTENTS;
    return result;
  }
  if (!CheckCount(count, palette.size(), result)) return result;
  // Working on a copy keeps alpha and the entries beyond the file's count at their present values.
  std::vector<RgbQuad> loaded = palette;
  const size_t n = std::min<size_t>(size_t(count), palette.size());
  if (hasCount) {
    // Tokens run over blanks and line ends alike; empty tokens between doubled separators are skipped.
    auto next = [&](std::string& token) {
      while (NextToken(text, at, " \n\t", token))
        if (!token.empty()) return true;
      return false;
    };
    std::string token;
    for (size_t i = 0; i < n; ++i) {
      if (next(token)) loaded[i].red = ClampByte(token);
      if (next(token)) loaded[i].green = ClampByte(token);
      // A missing token means that the text has run out, so the channels not yet read keep their
      // old values.
      if (!next(token)) break;
      loaded[i].blue = ClampByte(token);
    }
  }
  palette = std::move(loaded);
  result.loaded = true;
  return result;
}

}  // namespace

PaletteReadResult ParsePaletteFile(const std::vector<uint8_t>& data, std::vector<RgbQuad>& palette) {
  if (data.size() >= 4 && std::memcmp(data.data(), "JASC", 4) == 0) return ParseJasc(data, palette);
  if (data.size() >= 4 && std::memcmp(data.data(), "RIFF", 4) == 0) return ParseRiff(data, palette);
  PaletteReadResult result;
  result.messageId = IDS_UNKNOWN_CONTENTS;
  return result;
}

PaletteReadResult ReadPaletteFile(const std::string& path, std::vector<RgbQuad>& palette) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> data;
  if (in) data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A failed open sets failbit without eofbit. An empty file passes here and is refused by
  // ParsePaletteFile.
  if (!in && !in.eof()) {
    PaletteReadResult result;
    result.error = path + ": " + std::strerror(errno);
    return result;
  }
  return ParsePaletteFile(data, palette);
}

std::vector<uint8_t> BuildRiffPalette(const std::vector<RgbQuad>& palette) {
  const uint32_t n = uint32_t(std::min(palette.size(), kMaxEntries));
  std::vector<uint8_t> out;
  out.reserve(kRiffHeader + 4 * n + 4);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The bytes after this field: with 256 entries the file has 1052 bytes and the value is 1044.
  PutU32(out, n * 4 + 20);
  out.insert(out.end(), {'P', 'A', 'L', ' ', 'd', 'a', 't', 'a'});
  // Version and count (4), the entries, and the four zero bytes at the end (4).
  PutU32(out, n * 4 + 8);
  out.insert(out.end(), {0x00, 0x03, uint8_t(n), uint8_t(n >> 8)});
  for (uint32_t i = 0; i < n; ++i) out.insert(out.end(), {palette[i].red, palette[i].green, palette[i].blue, palette[i].alpha});
  PutU32(out, 0);
  return out;
}

bool WritePaletteFile(const std::string& path, const std::vector<RgbQuad>& palette, std::string& error) {
  const std::vector<uint8_t> data = BuildRiffPalette(palette);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  // Saved because fclose may overwrite errno.
  const int writeErrno = errno;
  // Buffered bytes may reach the disk just here, so a failing close counts as a failed write.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = path + ": " + std::strerror(written ? errno : writeErrno);
    return false;
  }
  return true;
}

// With the default sizes entry 17 is column 1, row 1, and its cell starts at 14 + 12 = 26 both
// ways.
PaletteGrid::Rect PaletteGrid::CellRect(int index) const {
  const int column = index % columns, row = index / columns;
  const int x = left + column * (cellWidth + gap), y = top + row * (cellHeight + gap);
  return Rect{x, y, x + cellWidth, y + cellHeight};
}

int PaletteGrid::HitTest(int x, int y, int entryCount) const {
  const int dx = x - left, dy = y - top;
  // Division truncates towards zero, so without this test a point just left of the grid would land
  // in column 0.
  if (dx < 0 || dy < 0) return -1;
  const int column = dx / (cellWidth + gap), row = dy / (cellHeight + gap);
  // Otherwise a point right of the grid would count as an entry of the next row.
  if (column >= columns) return -1;
  const int index = column + row * columns;
  return index < entryCount ? index : -1;
}
