/*
 * Reads and writes Sun raster files: a header of eight big-endian words, an optional colour map
 * and rows padded to 16 bits. DecodeRas validates the header, expands run-length data into a
 * buffer if needed, and then copies rows from either source with the same loop. EncodeRas writes
 * uncompressed rows with the palette as colour map, at 1, 8 or 24 bits.
 */
#include "imaging/RasCodec.h"

#include <cstring>

#include "imaging/CodecSupport.h"

using namespace codec;

namespace {

constexpr const char* kName = "RAS";
constexpr uint32_t kMagic = 0x59A66A95;

}  // namespace

bool DecodeRas(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  if (size < 32) return Fail(kName, "truncated header");
  if (Be32(data) != kMagic) return Fail(kName, "no Sun raster signature");
  // The word at offset 16, where EncodeRas puts the length of the pixel data, is not read; the
  // length is worked out from the dimensions instead.
  const uint32_t width = Be32(data + 4), height = Be32(data + 8), depth = Be32(data + 12), type = Be32(data + 20),
                 mapType = Be32(data + 24), mapLength = Be32(data + 28);
  if (type > 3) return Fail(kName, "type " + std::to_string(type));
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return Fail(kName, std::to_string(depth) + " bits");
  if (mapType > 2) return Fail(kName, "colour map type " + std::to_string(mapType));
  if (mapType == 1 && (mapLength % 3 != 0 || mapLength > 3 * 256)) return Fail(kName, "colour map of " + std::to_string(mapLength) + " bytes");
  if (!CheckSize(kName, width, height, options)) return false;
  // The 64-bit sum keeps a huge map length from wrapping round to a small offset.
  if (!CheckBytes(kName, 32ull + mapLength, size)) return false;
  const uint8_t* map = data + 32;
  // Only map type 1 supplies colours. The bytes of another map are still stepped over, as the
  // pixel offset includes mapLength.
  const uint32_t mapEntries = mapType == 1 ? mapLength / 3 : 0;
  if (depth == 1 && mapEntries > 2) return Fail(kName, "colour map larger than the depth");

  // Rounds a row up to whole 16-bit units: 3 pixels of 24 bits are 72 bits, (72 + 15) / 16 * 2 =
  // 10 bytes, the last one padding.
  const uint64_t stride = (uint64_t(width) * depth + 15) / 16 * 2;
  const uint64_t total = stride * height;
  const size_t at = 32 + mapLength;
  const uint8_t* rows = data + at;
  std::vector<uint8_t> unpacked;
  if (type == 2) {
    if (!CheckExpansion(kName, total, size - at, 86)) return false;
    unpacked.resize(size_t(total));
    size_t i = at, o = 0;
    // Unpacks the whole image as one stream, pad bytes included, so a run may cross from one row
    // into the next.
    while (o < unpacked.size()) {
      if (i >= size) return Fail(kName, "run-length data ends early");
      uint8_t c = data[i++];
      size_t run = 1;
      // 0x80 introduces a run: 80 04 FF gives five bytes of FF. 80 00 is the escape for one
      // literal 0x80, for which c and run already hold the right values.
      if (c == 0x80) {
        if (i >= size) return Fail(kName, "run-length data ends early");
        const uint8_t n = data[i++];
        if (n != 0) {
          if (i >= size) return Fail(kName, "run-length data ends early");
          // A run longer than the space left is cut at the end of the buffer, so memset stays
          // inside it.
          run = std::min<size_t>(size_t(n) + 1, unpacked.size() - o);
          c = data[i++];
        }
      }
      std::memset(&unpacked[o], c, run);
      o += run;
    }
    rows = unpacked.data();
  } else if (!CheckBytes(kName, at + total, size)) {
    return false;
  }

  const uint32_t bpp = depth == 1 ? 1 : depth == 8 ? 8 : 24;
  if (!CreatePicture(kName, picture, width, height, bpp, options)) return false;
  if (mapEntries > 0 && picture.IsIndexed()) {  // a map beside true colour is ignored
    SetPaletteSize(picture, 0);
    // The map holds all reds, then all greens, then all blues. With 2 entries, entry 1 takes red
    // from byte 1, green from byte 3 and blue from byte 5.
    for (uint32_t i = 0; i < mapEntries; ++i)
      picture.Palette()[i] = RgbQuad{map[2 * mapEntries + i], map[mapEntries + i], map[i], 255};
  } else if (depth == 1) {  // without a map a set bit is black
    picture.Palette()[0] = RgbQuad{255, 255, 255, 255};
    picture.Palette()[1] = RgbQuad{0, 0, 0, 255};
  }
  const bool rgb = type == 3;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = rows + size_t(y * stride);
    uint8_t* dst = picture.GetRow(y);
    if (bpp <= 8) {
      // The two strides may be padded differently, so only the shorter length is copied.
      std::memcpy(dst, src, std::min<size_t>(picture.GetStride(), size_t(stride)));
      // Clears the bits past the last pixel; a width of 10 keeps the top two bits of byte 1.
      if (bpp == 1 && width % 8) dst[width / 8] &= uint8_t(0xFF << (8 - width % 8));
      continue;
    }
    const uint32_t step = depth / 8, skip = depth == 32 ? 1 : 0;  // 32 bits: a pad byte first
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = src + size_t(x) * step + skip;
      // Type 3 stores red first, the other types blue first like the picture itself.
      dst[3 * x + 0] = rgb ? p[2] : p[0];
      dst[3 * x + 1] = p[1];
      dst[3 * x + 2] = rgb ? p[0] : p[2];
    }
  }
  return true;
}

bool EncodeRas(const CPicture& picture, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  // Indexed pictures deeper than 1 bit are widened to one byte per pixel.
  const uint32_t depth = picture.GetBpp() == 1 ? 1 : picture.IsIndexed() ? 8 : 24;
  const uint32_t entries = depth == 24 ? 0 : uint32_t(picture.Palette().size());
  const uint64_t stride = (uint64_t(width) * depth + 15) / 16 * 2;
  out.clear();
  // Header words in file order; the 1 after the data length is the type, uncompressed with blue
  // first.
  for (uint32_t v : {kMagic, width, height, depth, uint32_t(stride * height), 1u, entries ? 1u : 0u, 3 * entries})
    PutBe32(out, v);
  // One pass over the palette per channel gives the layout that DecodeRas reads: reds, greens,
  // blues.
  for (int channel = 2; channel >= 0 && entries; --channel)
    for (const RgbQuad& e : picture.Palette()) out.push_back(channel == 2 ? e.red : channel == 1 ? e.green : e.blue);
  for (uint32_t y = 0; y < height; ++y) {
    const size_t start = out.size();
    // New bytes start as 0, which also fills the padding at the row end.
    out.resize(start + size_t(stride), 0);
    uint8_t* dst = out.data() + start;
    if (depth == 1) {
      // Indexes go out unchanged, as the palette written above gives them their colours.
      std::memcpy(dst, picture.GetRow(y), size_t((width + 7) / 8));
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        if (depth == 8) {
          dst[x] = picture.GetPixelIndex(x, y);
          continue;
        }
        const RgbQuad c = picture.GetPixelColor(x, y);
        dst[3 * x] = c.blue, dst[3 * x + 1] = c.green, dst[3 * x + 2] = c.red;
      }
    }
  }
  return true;
}
