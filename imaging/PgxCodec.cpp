/*
 * Reads a short text header and then raw grey samples, scaling them to 8 bits, and writes pictures
 * as unsigned 8-bit samples. The decoder moves a single position through the header with two small
 * lambdas, checks size and length, and creates the picture before converting row by row. The
 * encoder takes grey from the palette or computes luminance.
 */
#include "imaging/PgxCodec.h"

#include <string>

#include "imaging/CodecSupport.h"

using namespace codec;

namespace {

constexpr const char* kName = "PGX";

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool DecodePgx(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  size_t at = 0;
  auto skip = [&] {
    while (at < size && IsSpace(data[at])) ++at;
  };
  // Stops as soon as the value exceeds the limit, so a long row of digits cannot overflow. No
  // digit at all is a failure too.
  auto number = [&](uint64_t limit, uint64_t& value) {
    skip();
    value = 0;
    size_t digits = 0;
    while (at < size && data[at] >= '0' && data[at] <= '9' && value <= limit) value = value * 10 + (data[at++] - '0'), ++digits;
    return digits > 0 && value <= limit;
  };
  if (size < 2 || data[0] != 'P' || data[1] != 'G') return Fail(kName, "no PG signature");
  at = 2;
  skip();
  if (at + 2 > size) return Fail(kName, "truncated header");
  const bool bigEndian = data[at] == 'M' && data[at + 1] == 'L';
  if (!bigEndian && !(data[at] == 'L' && data[at + 1] == 'M')) return Fail(kName, "byte order is neither ML nor LM");
  at += 2;
  skip();
  bool isSigned = false;
  if (at < size && (data[at] == '+' || data[at] == '-')) isSigned = data[at++] == '-';
  uint64_t depth = 0, width = 0, height = 0;
  if (!number(16, depth) || depth == 0) return Fail(kName, "depth outside 1 to 16 bits");
  if (!number(UINT32_MAX, width) || !number(UINT32_MAX, height)) return Fail(kName, "bad size in the header");
  // Exactly one space character ends the header; a second could already be a sample with that
  // value.
  if (at >= size || !IsSpace(data[at])) return Fail(kName, "header without its end");
  ++at;
  if (!CheckSize(kName, width, height, options)) return false;
  const uint64_t sampleBytes = depth > 8 ? 2 : 1;
  if (!CheckBytes(kName, at + width * height * sampleBytes, size)) return false;
  if (!CreatePicture(kName, picture, uint32_t(width), uint32_t(height), 8, options)) return false;
  // At 8 signed bits max is 255 and bias 128, so the byte 0x80 (-128) becomes 0 and 0x7F becomes
  // 255. A depth of at least 1 keeps max from being 0.
  const uint32_t max = (1u << depth) - 1, bias = isSigned ? 1u << (depth - 1) : 0;
  const uint8_t* p = data + at;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = picture.GetRow(y);
    for (uint32_t x = 0; x < width; ++x, p += sampleBytes) {
      uint32_t v = sampleBytes == 1 ? p[0] : bigEndian ? Be16(p) : Le16(p);
      // Signed samples are two's complement in `depth` bits; shift them into 0..max.
      v = ((v & max) + bias) & max;
      // Adding max / 2 rounds to nearest: at 12 bits 2048 gives (522240 + 2047) / 4095 = 128.
      row[x] = uint8_t((uint64_t(v) * 255 + max / 2) / max);
    }
  }
  return true;
}

bool EncodePgx(const CPicture& picture, std::vector<uint8_t>& out) {
  const std::string header =
      "PG ML + 8 " + std::to_string(picture.GetWidth()) + " " + std::to_string(picture.GetHeight()) + "\n";
  out.assign(header.begin(), header.end());
  const bool grey = picture.IsGrayScale();
  for (uint32_t y = 0; y < picture.GetHeight(); ++y)
    for (uint32_t x = 0; x < picture.GetWidth(); ++x) {
      const RgbQuad c = picture.GetPixelColor(x, y);
      // In a grey palette the three channels are equal, so red is the value itself.
      out.push_back(grey ? c.red : Luminance(c));
    }
  return true;
}
