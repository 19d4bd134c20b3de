#include "imaging/PnmCodec.h"

#include <cstring>
#include <string>

#include "imaging/CodecSupport.h"

using namespace codec;

namespace {

constexpr const char* kName = "PNM";

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  size_t Position() const { return m_at; }
  void SkipSpace() {
    while (m_at < m_size) {
      if (m_data[m_at] == '#') {
        while (m_at < m_size && m_data[m_at] != '\n' && m_data[m_at] != '\r') ++m_at;
      } else if (IsSpace(m_data[m_at])) {
        ++m_at;
      } else {
        return;
      }
    }
  }
  // A decimal number of at most `limit`; `digits` caps the digits taken (1 for the plain bitmap).
  bool Number(uint64_t limit, uint64_t& value, size_t digits = 20) {
    SkipSpace();
    value = 0;
    size_t n = 0;
    while (m_at < m_size && n < digits && m_data[m_at] >= '0' && m_data[m_at] <= '9') {
      value = value * 10 + (m_data[m_at++] - '0');
      if (value > limit) return false;
      ++n;
    }
    return n > 0;
  }
  // The single white-space character between the header and raw samples.
  bool EndOfHeader() {
    if (m_at >= m_size || !IsSpace(m_data[m_at])) return false;
    ++m_at;
    return true;
  }

 private:
  static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

}  // namespace

bool DecodePnm(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6') return Fail(kName, "no P1 to P6 signature");
  const int kind = data[1] - '0';
  const bool plain = kind <= 3, bitmap = kind == 1 || kind == 4;
  const uint32_t samples = kind == 3 || kind == 6 ? 3 : 1;
  Reader in(data + 2, size - 2);
  uint64_t width = 0, height = 0, maxval = 1;
  if (!in.Number(UINT32_MAX, width) || !in.Number(UINT32_MAX, height)) return Fail(kName, "bad size in the header");
  if (!bitmap && (!in.Number(65535, maxval) || maxval == 0)) return Fail(kName, "bad maximum value");
  if (!plain && !in.EndOfHeader()) return Fail(kName, "header without its end");
  if (!CheckSize(kName, width, height, options)) return false;
  const size_t start = 2 + in.Position();
  const uint64_t count = width * height * samples;
  const uint64_t sampleBytes = maxval > 255 ? 2 : 1;
  // Plain samples take at least one character each.
  const uint64_t needed = bitmap && !plain ? (width + 7) / 8 * height : plain ? count : count * sampleBytes;
  if (!CheckBytes(kName, start + needed, size)) return false;
  if (!CreatePicture(kName, picture, uint32_t(width), uint32_t(height), bitmap ? 1 : samples == 3 ? 24 : 8, options))
    return false;
  if (bitmap) picture.Palette()[0] = RgbQuad{0, 0, 0, 255}, picture.Palette()[1] = RgbQuad{255, 255, 255, 255};

  const uint8_t* raw = data + start;
  uint64_t at = 0;  // sample number
  auto next = [&](uint64_t& v) -> bool {
    if (plain) return in.Number(bitmap ? 1 : 65535, v, bitmap ? 1 : 20);
    v = sampleBytes == 2 ? Be16(raw + 2 * at) : raw[at];
    ++at;
    return true;
  };
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = picture.GetRow(y);
    if (bitmap && !plain) {  // 1 is black: the inverse of the picture's index
      const size_t rowBytes = size_t((width + 7) / 8);
      for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(~raw[size_t(y) * rowBytes + i]);
      if (width % 8) row[rowBytes - 1] &= uint8_t(0xFF << (8 - width % 8));
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t s = 0; s < samples; ++s) {
        uint64_t v = 0;
        if (!next(v)) {
          picture.Destroy();
          return Fail(kName, "plain samples end early or are not numbers");
        }
        if (bitmap) {
          picture.SetPixelIndex(x, y, uint8_t(v == 0));
          continue;
        }
        const uint8_t level = uint8_t((std::min(v, maxval) * 255 + maxval / 2) / maxval);
        if (samples == 1) row[x] = level;
        else row[3 * x + 2 - s] = level;
      }
    }
  }
  return true;
}

bool EncodePnm(const CPicture& picture, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  const std::vector<RgbQuad>& palette = picture.Palette();
  const RgbQuad black{0, 0, 0, 255}, white{255, 255, 255, 255};
  const bool bitmap = picture.GetBpp() == 1 && ((palette[0] == black && palette[1] == white) ||
                                                (palette[0] == white && palette[1] == black));
  const bool grey = !bitmap && picture.IsGrayScale();
  const std::string header = std::string(bitmap ? "P4" : grey ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                             std::to_string(height) + "\n" + (bitmap ? "" : "255\n");
  out.assign(header.begin(), header.end());
  for (uint32_t y = 0; y < height; ++y) {
    if (bitmap) {
      const size_t start = out.size();
      out.resize(start + (width + 7) / 8, 0);
      for (uint32_t x = 0; x < width; ++x)
        if (palette[picture.GetPixelIndex(x, y)] == black) out[start + x / 8] |= uint8_t(0x80 >> (x % 8));
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      const RgbQuad c = picture.GetPixelColor(x, y);
      if (grey) out.push_back(c.red);
      else out.insert(out.end(), {c.red, c.green, c.blue});
    }
  }
  return true;
}
