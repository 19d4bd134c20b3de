/*
 * Reads and writes 8-bit indexed pictures behind a fixed header and a full palette. Decoding
 * checks the sides and the total length before it creates the picture, so the copies that follow
 * need no checks of their own; the 32-bit header word is not looked at.
 */
#include "imaging/SkaCodec.h"

#include <cstring>

#include "imaging/CodecSupport.h"

using namespace codec;

namespace {
constexpr const char* kName = "SKA";
constexpr size_t kHeader = 9, kPalette = 256 * 4;
}  // namespace

bool DecodeSka(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  if (size < kHeader) return Fail(kName, "truncated header");
  const uint32_t width = Le16(data), height = Le16(data + 2);
  if (data[4] != 3) return Fail(kName, "bit-depth exponent " + std::to_string(data[4]) + " (only 8 bits exist)");
  if (!CheckSize(kName, width, height, options)) return false;
  // For 10 x 10 pixels this asks for 9 + 1024 + 100 = 1133 bytes; bytes beyond that are ignored.
  if (!CheckBytes(kName, kHeader + kPalette + uint64_t(width) * height, size)) return false;
  if (!CreatePicture(kName, picture, width, height, 8, options)) return false;
  const uint8_t* p = data + kHeader;
  for (size_t i = 0; i < 256; ++i) picture.Palette()[i] = RgbQuad{p[4 * i], p[4 * i + 1], p[4 * i + 2], 255};
  p += kPalette;
  for (uint32_t y = 0; y < height; ++y, p += width) std::memcpy(picture.GetRow(y), p, width);
  return true;
}

bool EncodeSka(const CPicture& picture, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  if (!picture.IsIndexed()) return Fail(kName, "only indexed pictures can be written; reduce the colours first");
  if (width > 0xFFFF || height > 0xFFFF) return Fail(kName, "sides above 65535 pixels");
  out.clear();
  PutLe16(out, width);
  PutLe16(out, height);
  out.push_back(3);
  PutLe32(out, 1);
  for (size_t i = 0; i < 256; ++i) {
    // The file has room for exactly 256 entries, so a shorter palette is filled up with black to
    // keep the pixels at their fixed offset.
    const RgbQuad e = i < picture.Palette().size() ? picture.Palette()[i] : RgbQuad{0, 0, 0, 255};
    out.insert(out.end(), {e.blue, e.green, e.red, 0});
  }
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) out.push_back(picture.GetPixelIndex(x, y));
  return true;
}
