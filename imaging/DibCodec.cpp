/*
 * Decodes and writes device-independent bitmaps. DecodeDib reads the header through ReadHeader,
 * settles the colour masks, the palette and the start of the rows, and checks all of them against
 * the data before it creates the picture. The rows then take one of three ways: DecodeRle for
 * run-length codes, a plain copy where source and picture share a layout, or Channel for 16 and 32
 * bits. AppendDib goes the other way, with uncompressed rows only, and MakePackedDib wraps it for
 * a buffer of its own.
 */
#include "imaging/DibCodec.h"

#include <algorithm>
#include <cstring>

#include "imaging/CodecSupport.h"

using namespace codec;

namespace {

constexpr const char* kName = "BMP";
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

struct Header {
  uint32_t size = 0;
  int64_t width = 0;
  // Held in 64 bits so that a stored -2147483648 can be negated; a negative height means the rows
  // run from the top.
  int64_t height = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  uint32_t xPelsPerMeter = 0;
  uint32_t yPelsPerMeter = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  bool hasMasks = false;
};

// One colour field of a pixel, scaled to 0..255 with rounding. The mask 0x7C00 gives shift 10 and
// max 31, so a field of 16 becomes (16 * 255 + 15) / 31 = 132.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  uint8_t Value(uint32_t pixel) const {
    if (max == 0) return 0;
    // A mask may span all 32 bits, and its field times 255 needs the 64-bit product.
    return uint8_t((uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max);
  }
  static Channel Of(uint32_t mask) {
    Channel c;
    c.mask = mask;
    // An empty mask has no set bit for the loop below to stop at; max stays 0, which Value answers
    // with 0 instead of dividing by it.
    if (mask == 0) return c;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    c.max = mask >> c.shift;
    return c;
  }
};

bool ReadHeader(const uint8_t* data, size_t size, Header& h) {
  if (size < 4) return Fail(kName, "truncated info header");
  h.size = Le32(data);
  // The 12-byte header has 16-bit sides and neither compression nor colour count; the defaults
  // stand for uncompressed rows and a full palette.
  if (h.size == 12) {
    if (size < 12) return Fail(kName, "truncated info header");
    h.width = Le16(data + 4);
    h.height = int16_t(Le16(data + 6));
    h.bitCount = Le16(data + 10);
    return true;
  }
  if (h.size < 16 || h.size > size) return Fail(kName, "info header of " + std::to_string(h.size) + " bytes");
  uint8_t b[124] = {};
  // Fields beyond a short header read as zero from the cleared buffer, and a header longer than
  // 124 bytes is cut; h.size keeps the stated length, since the palette is found by it.
  std::memcpy(b, data, std::min<size_t>(h.size, sizeof b));
  h.width = int32_t(Le32(b + 4));
  h.height = int32_t(Le32(b + 8));
  h.bitCount = Le16(b + 14);
  if (h.size >= 40) {
    h.compression = Le32(b + 16);
    h.xPelsPerMeter = Le32(b + 24);
    h.yPelsPerMeter = Le32(b + 28);
    h.colorsUsed = Le32(b + 32);
  }
  if (h.size >= 52) {
    // The masks lie at 40, 44 and 48 and the alpha mask at 52, so a 52-byte header ends before the
    // fourth.
    for (int i = 0; i < (h.size >= 56 ? 4 : 3); ++i) h.masks[i] = Le32(b + 40 + 4 * i);
    h.hasMasks = true;
  }
  // OS/2 2.x headers (16 or 64 bytes) number their compressions differently; only uncompressed data is read.
  if ((h.size == 16 || h.size == 64) && h.compression != kBiRgb) return Fail(kName, "OS/2 compressed bitmap");
  return true;
}

// An inch is 0.0254 m: 3780 pixels per metre give (960120 + 5000) / 10000 = 96 dpi.
uint32_t DpiOf(uint32_t pelsPerMeter) { return uint32_t((uint64_t(pelsPerMeter) * 254 + 5000) / 10000); }

// Run-length rows (bottom-up) into an indexed picture; pixels the codes skip stay index 0.
bool DecodeRle(const uint8_t* p, size_t size, int bpp, CPicture& picture) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  uint32_t x = 0, y = 0;  // y counts from the bottom
  size_t i = 0;
  // Pixels outside the picture are dropped while x still advances, so an overlong run neither
  // writes past its row nor wraps into the next.
  auto put = [&](uint8_t index) {
    if (x < width && y < height) picture.SetPixelIndex(x, height - 1 - y, index);
    ++x;
  };
  while (true) {
    if (i + 2 > size) return Fail(kName, "run-length data ends without its end code");
    const uint8_t count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      // At 4 bits the two halves of the value alternate, high one first: count 5 with 0x3A gives
      // 3, 10, 3, 10, 3.
      for (uint32_t k = 0; k < count; ++k)
        put(bpp == 8 ? value : uint8_t(k & 1 ? value & 15 : value >> 4));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      // y may equal the height, as the last row can have its own end-of-line code before the end
      // of the bitmap.
      if (++y > height) return Fail(kName, "run-length data runs past the last row");
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      if (i + 2 > size) return Fail(kName, "truncated run-length delta");
      x += p[i];
      y += p[i + 1];
      i += 2;
      if (y > height) return Fail(kName, "run-length delta moves past the last row");
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      // Five pixels at 4 bits take 3 bytes and are padded to 4.
      const size_t bytes = bpp == 8 ? value : (value + 1) / 2;
      const size_t padded = (bytes + 1) & ~size_t(1);
      if (i + padded > size) return Fail(kName, "truncated run-length literal");
      for (uint32_t k = 0; k < value; ++k)
        put(bpp == 8 ? p[i + k] : uint8_t(k & 1 ? p[i + k / 2] & 15 : p[i + k / 2] >> 4));
      i += padded;
    }
  }
}

}  // namespace

bool DecodeDib(const uint8_t* data, size_t size, size_t bitsOffset, bool iconImage, CPicture& picture,
               const DecodeOptions& options, DibInfo* info) {
  picture.Destroy();
  Header h;
  if (!ReadHeader(data, size, h)) return false;
  const uint16_t bpp = h.bitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return Fail(kName, std::to_string(bpp) + " bits per pixel");
  const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
  const bool fields = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
  if (rle && !((h.compression == kBiRle8 && bpp == 8) || (h.compression == kBiRle4 && bpp == 4)))
    return Fail(kName, "run-length compression that does not match the depth");
  if (!rle && !fields && h.compression != kBiRgb)
    return Fail(kName, "compression " + std::to_string(h.compression));
  if (fields && bpp != 16 && bpp != 32) return Fail(kName, "bit fields at " + std::to_string(bpp) + " bits");

  const bool topDown = h.height < 0;
  uint64_t rows = topDown ? uint64_t(-h.height) : uint64_t(h.height);
  // An icon's height covers colour rows and AND mask: 64 stated means 32 rows here.
  if (iconImage) rows /= 2;
  if (h.width <= 0) return Fail(kName, "width " + std::to_string(h.width));
  if (topDown && rle) return Fail(kName, "top-down run-length data");
  if (!CheckSize(kName, uint64_t(h.width), rows, options)) return false;
  const uint32_t width = uint32_t(h.width), height = uint32_t(rows);

  size_t at = h.size;
  uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.hasMasks ? h.masks[3] : 0};
  // With a header too short for masks they stand between header and palette, and the palette moves
  // back by 12 or 16 bytes.
  if (fields && !h.hasMasks) {
    const int count = h.compression == kBiAlphaBitfields ? 4 : 3;
    if (!CheckBytes(kName, at + 4ull * count, size)) return false;
    for (int i = 0; i < count; ++i) masks[i] = Le32(data + at + 4 * i);
    at += 4ull * count;
  }
  // Without bit fields the layout is fixed, whatever masks the header holds: 5-5-5 at 16 bits, and
  // at 32 bits blue, green, red and a fourth byte taken as alpha until the rows have been seen.
  if (!fields) {
    if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
    if (bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
  }

  // The palette; a deeper picture may carry one too (an optimisation hint), which is skipped.
  const size_t entrySize = h.size == 12 ? 3 : 4;
  uint64_t entries = h.colorsUsed;
  // A count of 0 means the full palette, 16 entries at 4 bits. A smaller or larger count up to 256
  // is kept, because the rows may start right after that many entries.
  if (bpp <= 8 && (entries == 0 || entries > 256)) entries = 1u << bpp;
  if (!CheckBytes(kName, at + entries * entrySize, size)) return false;
  const uint8_t* palette = data + at;
  at += size_t(entries * entrySize);
  if (bitsOffset != 0) {
    // Also keeps `size - at` below from wrapping around.
    if (bitsOffset > size) return Fail(kName, "pixel offset beyond the end of the file");
    at = bitsOffset;
  }

  const uint32_t outBpp = bpp <= 8 ? bpp : (masks[3] != 0 && bpp != 24 ? 32 : 24);
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes, stored as 16.
  const uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
  if (rle) {
    // Run-length rows have no fixed size to check, so the pixel count is held against the number
    // of compressed bytes.
    if (!CheckExpansion(kName, uint64_t(width) * height, size - at, 256)) return false;
  } else if (!CheckBytes(kName, at + stride * height, size)) {
    return false;
  }
  if (!CreatePicture(kName, picture, width, height, outBpp, options)) return false;
  picture.SetResolution(DpiOf(h.xPelsPerMeter), DpiOf(h.yPelsPerMeter));
  if (bpp <= 8) {
    for (uint64_t i = 0; i < picture.Palette().size(); ++i) {
      RgbQuad& e = picture.Palette()[i];
      // The fourth byte of an entry is ignored. Indexes past the stored entries show opaque black.
      if (i < entries) e = RgbQuad{palette[i * entrySize], palette[i * entrySize + 1], palette[i * entrySize + 2], 255};
      else e = RgbQuad{0, 0, 0, 255};
    }
  }

  DibInfo result;
  result.bitCount = bpp;
  if (rle) {
    if (!DecodeRle(data + at, size - at, bpp, picture)) {
      picture.Destroy();
      return false;
    }
    // DecodeRle does not tell where its codes ended, so the end of the data stands in.
    result.end = size;
  } else {
    const Channel red = Channel::Of(masks[0]), green = Channel::Of(masks[1]), blue = Channel::Of(masks[2]),
                  alpha = Channel::Of(masks[3]);
    bool anyAlpha = false;
    for (uint32_t r = 0; r < height; ++r) {
      const uint8_t* src = data + at + stride * r;
      uint8_t* dst = picture.GetRow(topDown ? r : height - 1 - r);
      if (bpp != 16 && bpp != 32) {
        // The two strides may differ in padding; the smaller one keeps the copy inside both rows.
        std::memcpy(dst, src, std::min<size_t>(picture.GetStride(), size_t(stride)));
        continue;
      }
      const uint32_t step = outBpp / 8;
      for (uint32_t x = 0; x < width; ++x, dst += step) {
        const uint32_t p = bpp == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
        dst[0] = blue.Value(p), dst[1] = green.Value(p), dst[2] = red.Value(p);
        if (step == 4) {
          dst[3] = alpha.Value(p);
          anyAlpha |= dst[3] != 0;
        }
      }
    }
    // Plain 32-bit rows whose fourth bytes are all zero carry no alpha: they are opaque.
    if (outBpp == 32 && !anyAlpha && !fields) {
      CPicture opaque;
      if (!CreatePicture(kName, opaque, width, height, 24, options)) return false;
      opaque.CopyResolution(picture);
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) std::memcpy(opaque.GetRow(y) + 3 * x, picture.GetRow(y) + 4 * x, 3);
      picture = std::move(opaque);
    }
    result.alphaChannel = picture.GetBpp() == 32;
    result.end = size_t(at + stride * height);
  }
  if (info) *info = result;
  return true;
}

void AppendDib(const CPicture& picture, bool iconImage, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight(), bpp = picture.GetBpp();
  const size_t stride = picture.GetStride();
  const size_t maskStride = PictureStride(width, 1);
  const uint32_t colors = picture.IsIndexed() ? uint32_t(picture.Palette().size()) : 0;
  const size_t imageSize = stride * height + (iconImage ? maskStride * height : 0);
  out.reserve(out.size() + 40 + 4 * colors + imageSize);
  PutLe32(out, 40);
  PutLe32(out, width);
  PutLe32(out, iconImage ? 2 * height : height);
  PutLe16(out, 1);
  PutLe16(out, bpp);
  PutLe32(out, kBiRgb);
  PutLe32(out, uint32_t(imageSize));
  // Rounds to the nearest: 96 dpi are 960000 / 254 = 3779, remainder 134, hence 3780, which DpiOf
  // turns back into 96.
  PutLe32(out, uint32_t(picture.GetXDpi() * 10000ull / 254 + (picture.GetXDpi() * 10000ull % 254 >= 127)));
  PutLe32(out, uint32_t(picture.GetYDpi() * 10000ull / 254 + (picture.GetYDpi() * 10000ull % 254 >= 127)));
  PutLe32(out, colors);
  PutLe32(out, 0);
  for (uint32_t i = 0; i < colors; ++i) {
    const RgbQuad& e = picture.Palette()[i];
    out.insert(out.end(), {e.blue, e.green, e.red, 0});
  }
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t* row = picture.GetRow(height - 1 - r);
    out.insert(out.end(), row, row + stride);
  }
  if (!iconImage) return;
  // A negative value, for no transparent index, equals none of the indexes below.
  const int transparent = picture.GetTransparentIndex();
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t y = height - 1 - r;
    const size_t start = out.size();
    // Zero bits mean opaque, so only clear pixels are marked and the row's padding stays zero.
    out.resize(start + maskStride, 0);
    for (uint32_t x = 0; x < width; ++x) {
      bool clear;
      if (picture.IsIndexed()) {
        const uint8_t index = picture.GetPixelIndex(x, y);
        clear = index == transparent || picture.Palette()[index].alpha < 128;
      } else {
        clear = bpp == 32 && picture.GetRow(y)[4 * x + 3] < 128;
      }
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second byte.
      if (clear) out[start + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
}

std::vector<uint8_t> MakePackedDib(const CPicture& picture) {
  std::vector<uint8_t> out;
  if (picture.IsValid()) AppendDib(picture, false, out);
  return out;
}
