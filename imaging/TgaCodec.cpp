/*
 * Converts between TGA files and pictures, with colour-mapped, true-colour and grey input, plain
 * or run-length packed. Decoding validates the header, steps over the identification field and the
 * colour map, unpacks runs into a buffer if needed, and then places pixels from either source with
 * the same loop. Encoding writes unpacked data only, mapped for indexed pictures and true colour
 * for the rest.
 */
#include "imaging/TgaCodec.h"

#include <cstring>

#include "imaging/CodecSupport.h"

using namespace codec;

namespace {

constexpr const char* kName = "TGA";

RgbQuad Colour(const uint8_t* p, uint32_t bits) {
  switch (bits) {
    case 8: return RgbQuad{p[0], p[0], p[0], 255};
    case 15:
    case 16: {
      const uint32_t v = Le16(p);
      // Repeats the top bits at the bottom so that the full range is reached: 31 becomes 248 + 7 =
      // 255 and 16 becomes 128 + 4 = 132. The top bit of the 16-bit value is ignored.
      auto five = [](uint32_t c) { return uint8_t((c << 3) | (c >> 2)); };
      return RgbQuad{five(v & 31), five((v >> 5) & 31), five((v >> 10) & 31), 255};
    }
    case 24: return RgbQuad{p[0], p[1], p[2], 255};
    default: return RgbQuad{p[0], p[1], p[2], p[3]};
  }
}

// Unpacks run-length packets into `out` (count pixels of `pixelBytes` each); runs may cross rows.
bool Unpack(const uint8_t* p, size_t size, size_t pixelBytes, uint64_t count, std::vector<uint8_t>& out) {
  out.resize(size_t(count * pixelBytes));
  size_t i = 0, o = 0;
  while (o < out.size()) {
    if (i >= size) return Fail(kName, "run-length data ends early");
    const uint8_t head = p[i++];
    // The low seven bits hold the length less one: 0x83 repeats one pixel 4 times, 0x02 is
    // followed by 3 separate pixels. A last packet that promises more than is left is cut to fit,
    // so `out` is never overrun.
    const size_t n = std::min<size_t>((head & 0x7F) + 1, (out.size() - o) / pixelBytes);
    if (head & 0x80) {
      if (i + pixelBytes > size) return Fail(kName, "run-length data ends early");
      for (size_t k = 0; k < n; ++k, o += pixelBytes) std::memcpy(&out[o], p + i, pixelBytes);
      i += pixelBytes;
    } else {
      if (i + n * pixelBytes > size) return Fail(kName, "run-length data ends early");
      std::memcpy(&out[o], p + i, n * pixelBytes);
      i += n * pixelBytes, o += n * pixelBytes;
    }
  }
  return true;
}

}  // namespace

bool DecodeTga(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  if (size < 18) return Fail(kName, "truncated header");
  const uint8_t idLength = data[0], mapType = data[1], imageType = data[2];
  const uint16_t mapFirst = Le16(data + 3), mapLength = Le16(data + 5);
  const uint8_t mapBits = data[7];
  const uint16_t width = Le16(data + 12), height = Le16(data + 14);
  const uint8_t depth = data[16], descriptor = data[17];
  const uint8_t kind = imageType & 7;
  const bool rle = imageType & 8;
  // The mask lets through only the kind bits and the run-length bit 8, so type 10 is packed true
  // colour.
  if ((kind != 1 && kind != 2 && kind != 3) || (imageType & ~0x0B) != 0)
    return Fail(kName, "image type " + std::to_string(imageType));
  if (kind == 1 && (depth != 8 || mapType != 1)) return Fail(kName, "colour-mapped data without an 8-bit map");
  if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
    return Fail(kName, std::to_string(depth) + "-bit true colour");
  if (kind == 3 && depth != 8) return Fail(kName, std::to_string(depth) + "-bit grey");
  if (mapType > 1) return Fail(kName, "colour map type " + std::to_string(mapType));
  if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
    return Fail(kName, std::to_string(mapBits) + "-bit colour map entries");
  if (!CheckSize(kName, width, height, options)) return false;

  const size_t mapEntryBytes = (mapBits + 7) / 8;
  size_t at = 18 + idLength;
  // Multiplying by mapType, here 0 or 1, drops the map from the sum when the file has none.
  if (!CheckBytes(kName, at + uint64_t(mapType) * mapLength * mapEntryBytes, size)) return false;
  const uint8_t* map = data + at;
  // True-colour and grey files may carry a map too; it is stepped over without being used.
  if (mapType == 1) at += size_t(mapLength) * mapEntryBytes;
  if (kind == 1 && uint32_t(mapFirst) + mapLength > 256) return Fail(kName, "colour map beyond 256 entries");

  // Rounds up, so 15-bit pixels take 2 bytes.
  const size_t pixelBytes = (depth + 7) / 8;
  const uint64_t count = uint64_t(width) * height;
  std::vector<uint8_t> unpacked;
  const uint8_t* pixels = data + at;
  if (rle) {
    // The best case is a two-byte packet standing for 128 pixels of 8 bits, or 64 pixels a byte.
    // Checking this first keeps a tiny file from claiming a huge buffer.
    if (!CheckExpansion(kName, count, size - at, 64)) return false;
    if (!Unpack(data + at, size - at, pixelBytes, count, unpacked)) return false;
    pixels = unpacked.data();
  } else if (!CheckBytes(kName, at + count * pixelBytes, size)) {
    return false;
  }

  bool alpha = false;
  // If the fourth byte is zero in every pixel, it is taken as unused and the picture gets 24 bits;
  // read as alpha it would make the whole picture transparent.
  if (depth == 32)
    for (uint64_t i = 0; i < count && !alpha; ++i) alpha = pixels[i * 4 + 3] != 0;
  const uint32_t bpp = kind == 2 ? (alpha ? 32 : 24) : 8;
  if (!CreatePicture(kName, picture, width, height, bpp, options)) return false;
  if (kind == 1) {
    codec::SetPaletteSize(picture, 0);
    for (uint32_t i = 0; i < mapLength; ++i) picture.Palette()[mapFirst + i] = Colour(map + i * mapEntryBytes, mapBits);
  }
  const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t* src = pixels + size_t(r) * width * pixelBytes;
    // Rows are stored bottom first unless descriptor bit 0x20 is set.
    uint8_t* dst = picture.GetRow(topDown ? r : height - 1 - r);
    for (uint32_t i = 0; i < width; ++i) {
      const uint32_t x = rightToLeft ? width - 1 - i : i;
      const uint8_t* p = src + size_t(i) * pixelBytes;
      // Map indices and grey values are both stored as they are; the palette gives them their
      // colour.
      if (bpp == 8) {
        dst[x] = p[0];
        continue;
      }
      const RgbQuad c = Colour(p, depth);
      uint8_t* q = dst + size_t(x) * (bpp / 8);
      q[0] = c.blue, q[1] = c.green, q[2] = c.red;
      if (bpp == 32) q[3] = c.alpha;
    }
  }
  return true;
}

bool EncodeTga(const CPicture& picture, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight(), bpp = picture.GetBpp();
  if (width > 0xFFFF || height > 0xFFFF) return Fail(kName, "sides above 65535 pixels");
  const bool indexed = picture.IsIndexed();
  bool mapAlpha = false;
  // One entry that is not opaque is enough to write the whole map with 32-bit entries; otherwise
  // alpha is left out and entries take 24 bits.
  for (const RgbQuad& e : picture.Palette()) mapAlpha |= e.alpha != 255;
  const uint32_t mapLength = indexed ? uint32_t(picture.Palette().size()) : 0;
  const uint8_t mapBits = indexed ? (mapAlpha ? 32 : 24) : 0;
  // Indexed pictures take one byte a pixel whatever their own depth, matching the indices pushed
  // one by one below.
  const uint8_t depth = indexed ? 8 : uint8_t(bpp);
  out.assign({0, uint8_t(indexed ? 1 : 0), uint8_t(indexed ? 1 : 2)});
  PutLe16(out, 0);
  PutLe16(out, mapLength);
  out.push_back(mapBits);
  PutLe16(out, 0);
  PutLe16(out, 0);
  PutLe16(out, width);
  PutLe16(out, height);
  out.push_back(depth);
  // Bit 0x20 stays clear, so the row loop below must run from the last row to the first.
  out.push_back(uint8_t(bpp == 32 ? 8 : 0));  // alpha bits; rows bottom-up
  for (const RgbQuad& e : picture.Palette()) {
    out.insert(out.end(), {e.blue, e.green, e.red});
    if (mapAlpha) out.push_back(e.alpha);
  }
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t y = height - 1 - r;
    if (indexed) {
      for (uint32_t x = 0; x < width; ++x) out.push_back(picture.GetPixelIndex(x, y));
    } else {
      // Copies just the pixel bytes of the row, leaving out any padding, which the file format
      // does not have.
      out.insert(out.end(), picture.GetRow(y), picture.GetRow(y) + size_t(width) * (bpp / 8));
    }
  }
  return true;
}
