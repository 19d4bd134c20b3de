/*
 * Works out a picture's size, depth, density and frame count from its headers, without decoding
 * pixels. One entry point picks a parser by format; each parser pulls bytes through the caller's
 * reader, checks the signature or field ranges, and fills the result. The depth is the one the
 * picture has once decoded, not the one stored, and the bitmap size is computed from it. Parsers
 * may write fields before they fail, so the entry point clears the result on failure. The icon
 * parser runs the PNG parser on PNG entries, and the TIFF parser lends the reader to libtiff.
 */
#include "pictures/properties/PictureHeader.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "imaging/PictureFormat.h"

namespace {
constexpr uint64_t kChunk = 64 * 1024;
// Caps the GIF walk at 256 MiB; images starting beyond that offset are not counted.
constexpr uint64_t kGifScanLimit = uint64_t(256) << 20;

uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
// The top byte is cast before its shift: as a promoted int, a value from 0x80 up would reach the
// sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Sets both values or neither; a density of 0 or one out of range leaves what `out` had. The upper
// bound also keeps lround within range.
void SetDpi(PictureHeader& out, double x, double y) {
  if (x >= 1 && x < 1e6 && y >= 1 && y < 1e6) {
    out.xDpi = static_cast<uint32_t>(std::lround(x));
    out.yDpi = static_cast<uint32_t>(std::lround(y));
  }
}

// On a short read `out` holds just what came and the result is false. Callers that accept fewer
// bytes ignore the result and test the size. The min keeps a reader that reports more than `count`
// from growing the buffer with zeros.
bool ReadAt(const ByteReader& read, uint64_t offset, uint64_t count, std::vector<uint8_t>& out) {
  out.resize(count);
  const uint64_t got = read(out.data(), count, offset);
  out.resize(std::min(got, count));
  return out.size() == count;
}

bool JpegHeader(const ByteReader& read, PictureHeader& out, const JpegSegments* given) {
  JpegSegments local;
  if (!given) {
    if (!ReadJpegSegments(read, local)) return false;
    given = &local;
  }
  if (!given->hasFrame || given->width == 0 || given->height == 0) return false;
  out.width = given->width;
  out.height = given->height;
  // One component is grey and decodes to 8 bits; any other number counts as 24.
  out.bitsPerPixel = given->components == 1 ? 8 : 24;
  if (given->hasDensity && given->densityUnit == 1) SetDpi(out, given->xDensity, given->yDensity);
  // Dots per centimetre become dots per inch in whole numbers: 118 * 254 / 100 = 299. Unit 0 gives
  // only an aspect ratio and is ignored.
  if (given->hasDensity && given->densityUnit == 2)
    SetDpi(out, given->xDensity * 254 / 100, given->yDensity * 254 / 100);
  return true;
}

bool PngHeader(const ByteReader& read, PictureHeader& out) {
  std::vector<uint8_t> b;
  // One read has to do, so chunks past the first 64 KiB are not seen.
  ReadAt(read, 0, kChunk, b);
  // 33 bytes are the signature (8) and the whole IHDR chunk (25), which puts b[24] and b[25] in
  // range.
  if (b.size() < 33 || std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
    return false;
  out.width = Be32(&b[16]);
  out.height = Be32(&b[20]);
  const uint8_t depth = b[24], colorType = b[25];
  bool transparency = false;
  // Chunks up to the image data: the density and a transparency chunk, which changes the decoded depth.
  for (size_t at = 33; at + 12 <= b.size();) {
    const uint32_t length = Be32(&b[at]);
    const uint8_t* type = &b[at + 4];
    // The length test also bounds the step below, so a damaged length cannot wrap `at`.
    if (std::memcmp(type, "IDAT", 4) == 0 || length > b.size()) break;
    if (std::memcmp(type, "tRNS", 4) == 0) transparency = true;
    // pHYs holds two densities and a unit byte, where 1 means per metre: 11811 * 0.0254 rounds to
    // 300 dpi.
    if (std::memcmp(type, "pHYs", 4) == 0 && length >= 9 && at + 8 + 9 <= b.size() && b[at + 16] == 1)
      SetDpi(out, Be32(&b[at + 8]) * 0.0254, Be32(&b[at + 12]) * 0.0254);
    at += 12 + static_cast<size_t>(length);
  }
  // Depths as decoded: 2-bit grey and palette pictures widen to 8, and 16-bit samples shrink to 8.
  // Transparency turns grey and RGB into 32 bits but leaves a palette picture as it is.
  switch (colorType) {
    case 3: out.bitsPerPixel = depth == 2 ? 8 : depth; break;
    case 0: out.bitsPerPixel = transparency ? 32 : depth <= 8 && depth != 2 ? depth : 8; break;
    case 2: out.bitsPerPixel = transparency ? 32 : 24; break;
    case 4: case 6: out.bitsPerPixel = 32; break;
    default: return false;
  }
  return out.width > 0 && out.height > 0;
}

// Walks the blocks to count the images; only lengths are read, in chunks.
bool GifHeader(const ByteReader& read, uint64_t size, PictureHeader& out) {
  std::vector<uint8_t> chunk;
  uint64_t chunkAt = 0;
  // Keeps one chunk as a window and reads a new one, starting at `pos`, when the position falls
  // outside it. False means the end of the data.
  const auto byteAt = [&](uint64_t pos, uint8_t& value) {
    if (pos < chunkAt || pos >= chunkAt + chunk.size()) {
      if (pos >= size) return false;
      chunkAt = pos;
      ReadAt(read, pos, std::min(kChunk, size - pos), chunk);
      if (chunk.empty()) return false;
    }
    value = chunk[pos - chunkAt];
    return true;
  };
  uint8_t h[13];
  for (uint64_t k = 0; k < 13; ++k)
    if (!byteAt(k, h[k])) return false;
  if (std::memcmp(h, "GIF8", 4) != 0) return false;
  out.width = Le16(h + 6);
  out.height = Le16(h + 8);
  // A colour table has 2^(n+1) entries of 3 bytes: n = 7 gives 768, so the blocks start at 781.
  uint64_t pos = 13 + ((h[10] & 0x80) ? 3u << ((h[10] & 7) + 1) : 0);
  const auto skipSubBlocks = [&]() {
    // `n` starts at 1 only to enter the loop. Each round steps past the length byte, then the
    // loop's own step adds the length; a zero length ends the run with `pos` behind it.
    for (uint8_t n = 1; n != 0; pos += n) {
      if (!byteAt(pos++, n)) return false;
    }
    return true;
  };
  uint32_t images = 0;
  while (pos < size && pos < kGifScanLimit) {
    uint8_t kind = 0;
    if (!byteAt(pos++, kind) || kind == 0x3B) break;
    if (kind == 0x21) {
      ++pos;  // the label
      if (!skipSubBlocks()) break;
    } else if (kind == 0x2C) {
      uint8_t flags = 0;
      if (!byteAt(pos + 8, flags)) break;
      pos += 9 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0) + 1;  // descriptor, local table, code size
      // A file cut inside the data ends the walk before this image is counted; the ones before it
      // still stand.
      if (!skipSubBlocks()) break;
      ++images;
    } else {
      break;
    }
  }
  if (images == 0 || out.width == 0 || out.height == 0) return false;
  out.frames = images;
  out.bitsPerPixel = images == 1 ? 8 : 32;  // several frames decode onto 32-bit canvases
  return true;
}

bool BmpHeader(const ByteReader& read, PictureHeader& out) {
  std::vector<uint8_t> b;
  ReadAt(read, 0, 54, b);
  // 26 bytes reach to the end of the old 12-byte info header; the longer kinds need 46, up to the
  // second density.
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t infoSize = Le32(&b[14]);
  uint32_t bits = 0;
  if (infoSize == 12) {
    out.width = Le16(&b[18]);
    out.height = Le16(&b[20]);
    bits = Le16(&b[24]);
  } else {
    if (b.size() < 46) return false;
    // A negative height marks rows stored top down. Widening to 64 bits before abs keeps -2^31
    // valid.
    out.width = static_cast<uint32_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(Le32(&b[18])))));
    out.height = static_cast<uint32_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(Le32(&b[22])))));
    bits = Le16(&b[28]);
    SetDpi(out, Le32(&b[38]) * 0.0254, Le32(&b[42]) * 0.0254);
  }
  switch (bits) {
    case 1: case 4: case 8: case 24: case 32: out.bitsPerPixel = bits; break;
    case 16: out.bitsPerPixel = 24; break;
    default: return false;
  }
  return out.width > 0 && out.height > 0;
}

// Stands in for libtiff's file handle. TiffHeader keeps it on its stack, and it must outlive the
// TIFF opened on it.
struct TiffSource {
  const ByteReader& read;
  uint64_t size;
  uint64_t pos = 0;
};
tsize_t TiffRead(thandle_t h, tdata_t buffer, tsize_t count) {
  auto* s = static_cast<TiffSource*>(h);
  if (count <= 0) return 0;
  const uint64_t got = s->read(static_cast<uint8_t*>(buffer), static_cast<uint64_t>(count), s->pos);
  s->pos += got;
  return static_cast<tsize_t>(got);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  const uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
  // A negative offset arrives as a large unsigned number; the sum wraps round to the right place,
  // so moving by -4 from 100 gives 96.
  s->pos = base + offset;
  return s->pos;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffSource*>(h)->size; }
// 0 refuses memory mapping and leaves libtiff to read through TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}
// A nonzero result marks the message as handled, so libtiff's global handlers stay silent.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool TiffHeader(const ByteReader& read, uint64_t size, PictureHeader& out) {
  TiffSource source{read, size};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
  // Bounds a single allocation to 64 MiB, so a damaged count in the file cannot claim more at
  // once.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, 64 << 20);
  // The open reads the first directory only; the pixels are never read.
  TIFF* tiff = TIFFClientOpenExt("header", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                 TiffMap, TiffUnmap, options);
  TIFFOpenOptionsFree(options);
  if (!tiff) return false;
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, unit = RESUNIT_INCH;
  float x = 0, y = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit != RESUNIT_NONE && TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) == 1 &&
      TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) == 1) {
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    SetDpi(out, x * scale, y * scale);
  }
  // The depth the picture library decodes the first page to (imaging/TiffCodec.cpp): indexed and grey pages
  // of 1, 4 or 8 bits in strips as they are, everything else to 24 bits, or 32 with an alpha sample.
  uint16_t photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  // Only the first extra sample decides. `extra` points into the open TIFF, so it is read before
  // TIFFClose.
  const bool alpha = extraCount > 0 && extra != nullptr &&
                     (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
  const bool indexedKind = photometric == PHOTOMETRIC_PALETTE || photometric == PHOTOMETRIC_MINISBLACK ||
                           photometric == PHOTOMETRIC_MINISWHITE;
  const bool tiled = TIFFIsTiled(tiff);
  if (indexedKind && samples == 1 && (bits == 1 || bits == 4 || bits == 8) && !tiled) out.bitsPerPixel = bits;
  else if (photometric == PHOTOMETRIC_RGB && bits == 8 && samples == 4 && alpha && planar == PLANARCONFIG_CONTIG && !tiled)
    out.bitsPerPixel = 32;
  else out.bitsPerPixel = alpha ? 32 : 24;
  // Walks the chain of directories, so it too has to come before the close.
  out.frames = TIFFNumberOfDirectories(tiff);
  TIFFClose(tiff);
  out.width = width;
  out.height = height;
  if (out.frames == 0) out.frames = 1;
  return width > 0 && height > 0;
}

bool TgaHeader(const ByteReader& read, PictureHeader& out) {
  std::vector<uint8_t> b;
  if (!ReadAt(read, 0, 18, b)) return false;
  const uint8_t mapType = b[1], imageType = b[2], mapBits = b[7], depth = b[16], descriptor = b[17];
  // The header has no signature, so these range checks are what tells the format. The low bits
  // give the kind and bit 3 marks run-length packing: 0x0B lets 1 to 3 and 9 to 11 through.
  const uint8_t kind = imageType & 7;
  if ((kind != 1 && kind != 2 && kind != 3) || (imageType & ~0x0B) != 0 || mapType > 1) return false;
  if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
  // Pixel indices have 8 bits, so the colour map must end within 256 entries.
  if ((kind == 1 && (depth != 8 || mapType != 1 || Le16(&b[3]) + Le16(&b[5]) > 256)) || (kind == 3 && depth != 8))
    return false;
  if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  out.width = Le16(&b[12]);
  out.height = Le16(&b[14]);
  // 32-bit pixels keep their alpha when the header declares alpha bits.
  out.bitsPerPixel = kind != 2 ? 8 : depth == 32 && (descriptor & 0x0F) != 0 ? 32 : 24;
  return out.width > 0 && out.height > 0;
}

bool PcxHeader(const ByteReader& read, PictureHeader& out) {
  std::vector<uint8_t> b;
  if (!ReadAt(read, 0, 128, b) || b[0] != 0x0A || b[2] > 1) return false;
  const uint8_t bits = b[3], planes = b[65];
  const uint32_t xMin = Le16(&b[4]), yMin = Le16(&b[6]), xMax = Le16(&b[8]), yMax = Le16(&b[10]);
  if (xMax < xMin || yMax < yMin) return false;
  out.width = xMax - xMin + 1;
  out.height = yMax - yMin + 1;
  if (bits == 1 && planes == 1) out.bitsPerPixel = 1;
  else if ((bits == 1 && planes >= 2 && planes <= 4) || (bits == 4 && planes == 1)) out.bitsPerPixel = 4;
  else if (bits == 8 && planes == 1) out.bitsPerPixel = 8;
  else if (bits == 8 && (planes == 3 || planes == 4)) out.bitsPerPixel = planes == 3 ? 24 : 32;
  else return false;
  // A plane's row must hold the width the header claims: 640 pixels at 1 bit need 80 bytes.
  if (uint64_t(Le16(&b[66])) * 8 < uint64_t(out.width) * bits) return false;
  // Some writers put the screen size there instead of a resolution.
  const uint32_t xDpi = Le16(&b[12]), yDpi = Le16(&b[14]);
  if (xDpi != 0 && xDpi != out.width) SetDpi(out, xDpi, yDpi);
  return true;
}

// P1 to P6; the samples must all be present, as the decoder requires.
bool PnmHeader(const ByteReader& read, uint64_t size, PictureHeader& out) {
  std::vector<uint8_t> b;
  // The header numbers and the comments between them must fit in these 4096 bytes.
  ReadAt(read, 0, std::min<uint64_t>(size, 4096), b);
  if (b.size() < 2 || b[0] != 'P' || b[1] < '1' || b[1] > '6') return false;
  const int kind = b[1] - '0';
  const bool plain = kind <= 3, bitmap = kind == 1 || kind == 4;
  const uint64_t samples = kind == 3 || kind == 6 ? 3 : 1;
  size_t at = 2;
  const auto isSpace = [](uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const auto number = [&](uint64_t limit, uint64_t& value) {
    while (at < b.size() && (isSpace(b[at]) || b[at] == '#')) {
      if (b[at] == '#')
        while (at < b.size() && b[at] != '\n' && b[at] != '\r') ++at;
      else ++at;
    }
    value = 0;
    const size_t first = at;
    for (; at < b.size() && b[at] >= '0' && b[at] <= '9'; ++at) {
      value = value * 10 + (b[at] - '0');
      // Checked after each digit, so `value` is at most `limit` before the next one and cannot
      // overflow 64 bits.
      if (value > limit) return false;
    }
    return at > first && at < b.size();  // a number cut by the end of the bytes read may be longer
  };
  uint64_t width = 0, height = 0, maxval = 1;
  if (!number(UINT32_MAX, width) || !number(UINT32_MAX, height) || width == 0 || height == 0) return false;
  // Bitmaps have no maximum value in the header; reading one would take picture data for it.
  if (!bitmap && (!number(65535, maxval) || maxval == 0)) return false;
  // Raw samples start after exactly one blank; skipping more could eat samples that look like
  // blanks.
  if (!plain && !isSpace(b[at++])) return false;
  // 128 bits, because two 32-bit sides times 6 can pass 64.
  const unsigned __int128 pixels = static_cast<unsigned __int128>(width) * height;
  // Raw bitmap rows are padded to whole bytes, so 10 pixels take 2. Plain text needs at least one
  // character per sample, and raw samples take two bytes when the maximum is above 255: P6 at 10 x
  // 10 needs 300 or 600.
  const unsigned __int128 needed = bitmap && !plain ? static_cast<unsigned __int128>((width + 7) / 8) * height
                                   : plain         ? pixels * samples
                                                   : pixels * samples * (maxval > 255 ? 2 : 1);
  if (needed > size - at) return false;
  out.width = static_cast<uint32_t>(width);
  out.height = static_cast<uint32_t>(height);
  out.bitsPerPixel = bitmap ? 1 : samples == 3 ? 24 : 8;
  return true;
}

// The picture shown is the largest image of the directory, the deeper one of two the same size.
bool IcoHeader(const ByteReader& read, uint64_t size, PictureHeader& out) {
  constexpr uint32_t kMaxEntries = 256;
  std::vector<uint8_t> dir;
  if (!ReadAt(read, 0, 6, dir) || Le16(&dir[0]) != 0 || (Le16(&dir[2]) != 1 && Le16(&dir[2]) != 2)) return false;
  const uint32_t count = Le16(&dir[4]);
  if (count == 0 || count > kMaxEntries || !ReadAt(read, 6, 16ull * count, dir)) return false;
  PictureHeader best;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t bytes = Le32(&dir[16 * i + 8]), offset = Le32(&dir[16 * i + 12]);
    // Testing the offset first keeps the subtraction from wrapping. One bad entry fails the whole
    // picture.
    if (offset > size || bytes > size - offset) return false;
    // Shows one entry as a file of its own, starting at 0 and ending at `bytes`, so the parsing
    // below cannot run into the next entry.
    const ByteReader entryRead = [&](uint8_t* buffer, uint64_t n, uint64_t at) -> uint64_t {
      if (at >= bytes) return 0;
      return read(buffer, std::min<uint64_t>(n, bytes - at), offset + at);
    };
    PictureHeader entry;
    std::vector<uint8_t> b;
    if (!ReadAt(entryRead, 0, 8, b)) return false;
    if (std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
      if (!PngHeader(entryRead, entry)) return false;
    } else {
      ReadAt(entryRead, 0, 40, b);
      const uint32_t infoSize = b.size() >= 4 ? Le32(&b[0]) : 0;
      int64_t width = 0, height = 0;
      uint32_t bits = 0;
      if (infoSize == 12 && b.size() >= 12) {
        width = Le16(&b[4]), height = static_cast<int16_t>(Le16(&b[6])), bits = Le16(&b[10]);
      } else if (infoSize >= 16 && infoSize <= bytes && b.size() >= 16) {
        width = static_cast<int32_t>(Le32(&b[4])), height = static_cast<int32_t>(Le32(&b[8])), bits = Le16(&b[14]);
        if (b.size() >= 32) SetDpi(entry, Le32(&b[24]) * 0.0254, Le32(&b[28]) * 0.0254);
      } else {
        return false;
      }
      height = std::abs(height) / 2;  // the mask's rows follow the colour rows
      if (width <= 0 || height <= 0 || width > UINT32_MAX) return false;
      entry.width = static_cast<uint32_t>(width);
      entry.height = static_cast<uint32_t>(height);
      switch (bits) {
        case 1: case 4: case 8: case 24: case 32: entry.bitsPerPixel = bits; break;
        case 16: entry.bitsPerPixel = 24; break;
        default: return false;
      }
    }
    const uint64_t area = uint64_t(entry.width) * entry.height, bestArea = uint64_t(best.width) * best.height;
    // `best` starts with no area, so the first entry wins at once; of full ties the earlier one
    // stays.
    if (area > bestArea || (area == bestArea && entry.bitsPerPixel > best.bitsPerPixel)) best = entry;
  }
  out = best;
  out.frames = count;
  return out.width > 0 && out.height > 0;
}

// The depth the JPEG 2000 decoder gives a picture of `components` components.
uint32_t Jpeg2000Depth(uint32_t components, bool cmyk) {
  // Two components give 32, like four without CMYK. CMYK gives 24, as its fourth component is a
  // colour and not alpha.
  if (components == 1) return 8;
  if (components == 3) return 24;
  return components >= 4 && cmyk ? 24 : 32;
}

// A JP2 file's image header and colour boxes, or a bare codestream's size marker.
bool Jp2Header(const ByteReader& read, uint64_t size, PictureHeader& out) {
  static const uint8_t kSignature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
  std::vector<uint8_t> b;
  if (!ReadAt(read, 0, 12, b)) return false;
  if (b[0] == 0xFF && b[1] == 0x4F && b[2] == 0xFF && b[3] == 0x51) {
    if (!ReadAt(read, 0, 42, b)) return false;
    // The size is measured on a grid, so the origin is taken off: 1000 with an origin of 100 is
    // 900 wide.
    const uint32_t xSize = Be32(&b[8]), ySize = Be32(&b[12]), xOrigin = Be32(&b[16]), yOrigin = Be32(&b[20]);
    const uint32_t components = b[40] << 8 | b[41];
    if (xSize <= xOrigin || ySize <= yOrigin || components == 0) return false;
    out.width = xSize - xOrigin;
    out.height = ySize - yOrigin;
    out.bitsPerPixel = Jpeg2000Depth(components, false);
    return true;
  }
  if (std::memcmp(b.data(), kSignature, 12) != 0) return false;
  // Boxes at the top level up to the header box, then the boxes inside it.
  constexpr int kMaxBoxes = 64;
  uint64_t at = 12, end = size;
  bool inHeader = false, haveImage = false, cmyk = false;
  uint32_t components = 0;
  for (int n = 0; n < kMaxBoxes && at + 8 <= end; ++n) {
    if (!ReadAt(read, at, 8, b)) return false;
    uint64_t length = Be32(&b[0]), headerBytes = 8;
    // Taken before the 64-bit length below reuses `b`.
    const uint32_t type = Be32(&b[4]);
    if (length == 1) {
      if (!ReadAt(read, at + 8, 8, b)) return false;
      length = uint64_t(Be32(&b[0])) << 32 | Be32(&b[4]);
      headerBytes = 16;
    } else if (length == 0) {
      length = end - at;
    }
    // Refuses a box shorter than its own header, which keeps the walk moving forward, and one that
    // runs past `end`.
    if (length < headerBytes || length > end - at) return false;
    const uint64_t content = at + headerBytes, contentBytes = length - headerBytes;
    if (!inHeader && type == 0x6A703268) {  // jp2h
      inHeader = true;
      // Steps into the box instead of over it. From here `end` is the header's own end, so the
      // boxes after it are not visited.
      at = content;
      end = content + contentBytes;
      continue;
    }
    if (inHeader && type == 0x69686472) {  // ihdr
      if (contentBytes < 14 || !ReadAt(read, content, 14, b)) return false;
      out.height = Be32(&b[0]);
      out.width = Be32(&b[4]);
      components = b[8] << 8 | b[9];
      haveImage = true;
    } else if (inHeader && type == 0x636F6C72 && contentBytes >= 7) {  // colr
      if (!ReadAt(read, content, 7, b)) return false;
      // Method 1 names a listed colour space, and 12 is CMYK.
      cmyk = b[0] == 1 && Be32(&b[3]) == 12;
    }
    at += length;
  }
  if (!haveImage || components == 0) return false;
  out.bitsPerPixel = Jpeg2000Depth(components, cmyk);
  return out.width > 0 && out.height > 0;
}

bool RasHeader(const ByteReader& read, PictureHeader& out) {
  std::vector<uint8_t> b;
  if (!ReadAt(read, 0, 32, b) || Be32(&b[0]) != 0x59A66A95) return false;
  const uint32_t depth = Be32(&b[12]), type = Be32(&b[20]), mapType = Be32(&b[24]), mapLength = Be32(&b[28]);
  if (type > 3 || (depth != 1 && depth != 8 && depth != 24 && depth != 32) || mapType > 2) return false;
  // An RGB map is three equal runs, so at most 3 * 256 bytes, or 6 for the two colours of a 1-bit
  // picture.
  if (mapType == 1 && (mapLength % 3 != 0 || mapLength > 3 * 256 || (depth == 1 && mapLength > 6))) return false;
  out.width = Be32(&b[4]);
  out.height = Be32(&b[8]);
  out.bitsPerPixel = depth == 32 ? 24 : depth;
  return out.width > 0 && out.height > 0;
}
}  // namespace

// `jpeg` matters only for JPEG. An unlisted format fails without reading.
bool ReadPictureHeader(int format, const ByteReader& read, uint64_t size, PictureHeader& out, const JpegSegments* jpeg) {
  out = PictureHeader{};
  bool ok = false;
  switch (format) {
    case kFormatJpeg: ok = JpegHeader(read, out, jpeg); break;
    case kFormatPng: ok = PngHeader(read, out); break;
    case kFormatGif: ok = GifHeader(read, size, out); break;
    case kFormatBmp: ok = BmpHeader(read, out); break;
    case kFormatTiff: ok = TiffHeader(read, size, out); break;
    case kFormatTga: ok = TgaHeader(read, out); break;
    case kFormatPcx: ok = PcxHeader(read, out); break;
    case kFormatPnm: ok = PnmHeader(read, size, out); break;
    case kFormatIco: ok = IcoHeader(read, size, out); break;
    case kFormatJp2: case kFormatJpc: ok = Jp2Header(read, size, out); break;
    case kFormatRas: ok = RasHeader(read, out); break;
    default: break;
  }
  if (!ok) out = PictureHeader{};
  return ok;
}

uint64_t DibByteSize(const PictureHeader& h) {
  // Rows are padded to 4 bytes and palettes take 4 bytes a colour: 10 x 10 at 8 bits is 40 + 1024
  // + 12 * 10 = 1184.
  const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bitsPerPixel + 31) / 32 * 4;
  const uint64_t palette = h.bitsPerPixel <= 8 ? (uint64_t(1) << h.bitsPerPixel) * 4 : 0;
  return 40 + palette + stride * h.height;
}
