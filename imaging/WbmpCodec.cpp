/*
 * Converts between WBMP data and pictures. Both directions share one layout: type, a fixed header
 * byte, width and height as multi-byte integers, then rows padded to whole bytes with the leftmost
 * pixel in the high bit. Decoding checks the header and the data size before it creates the
 * picture and copies rows.
 */
#include "imaging/WbmpCodec.h"

#include <cstring>

#include "imaging/CodecSupport.h"

using namespace codec;

namespace {

constexpr const char* kName = "WBMP";

// A multi-byte integer: 7 bits a byte, high bit set on all but the last; at most 32 bits.
bool ReadNumber(const uint8_t* data, size_t size, size_t& at, uint64_t& value) {
  value = 0;
  // Five bytes carry 35 bits, so the value is gathered in 64 bits and compared with the 32-bit
  // limit at the end.
  for (int i = 0; i < 5; ++i) {
    if (at >= size) return Fail(kName, "truncated header");
    const uint8_t b = data[at++];
    // Bytes 0x81 0x48 give 1, then 1 << 7 | 0x48 = 200.
    value = (value << 7) | (b & 0x7F);
    if (!(b & 0x80)) return value <= UINT32_MAX || Fail(kName, "header number too large");
  }
  return Fail(kName, "header number too long");
}

void PutNumber(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[5];
  int n = 0;
  // Collects the low groups first and writes them out backwards; zero still yields one byte.
  do bytes[n++] = uint8_t(value & 0x7F), value >>= 7;
  while (value != 0);
  while (n-- > 0) out.push_back(uint8_t(bytes[n] | (n > 0 ? 0x80 : 0)));
}

}  // namespace

bool DecodeWbmp(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  size_t at = 0;
  uint64_t type = 0, width = 0, height = 0;
  if (!ReadNumber(data, size, at, type)) return false;
  if (type != 0) return Fail(kName, "type " + std::to_string(type));
  if (at >= size) return Fail(kName, "truncated header");
  if (data[at++] != 0) return Fail(kName, "extension headers in a type 0 file");
  if (!ReadNumber(data, size, at, width) || !ReadNumber(data, size, at, height)) return false;
  if (!CheckSize(kName, width, height, options)) return false;
  const size_t rowBytes = size_t((width + 7) / 8);
  // The row copies below rely on this bound.
  if (!CheckBytes(kName, at + uint64_t(rowBytes) * height, size)) return false;
  if (!CreatePicture(kName, picture, uint32_t(width), uint32_t(height), 1, options)) return false;
  picture.Palette()[0] = RgbQuad{0, 0, 0, 255};
  picture.Palette()[1] = RgbQuad{255, 255, 255, 255};
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = picture.GetRow(y);
    std::memcpy(row, data + at + size_t(y) * rowBytes, rowBytes);
    // Clears the padding bits: a width of 10 uses 2 bits of the last byte, so the mask is 0xC0.
    if (width % 8) row[rowBytes - 1] &= uint8_t(0xFF << (8 - width % 8));
  }
  return true;
}

bool EncodeWbmp(const CPicture& picture, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  out.assign({0, 0});
  PutNumber(out, width);
  PutNumber(out, height);
  const size_t rowBytes = (width + 7) / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const size_t start = out.size();
    out.resize(start + rowBytes, 0);
    for (uint32_t x = 0; x < width; ++x)
      if (Luminance(picture.GetPixelColor(x, y)) >= 128) out[start + x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  return true;
}
