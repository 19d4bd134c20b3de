/*
 * Converts PCX data to a CPicture and back. Decoding checks the 128-byte header, brings the scan
 * lines into one block with the planes of a line one after another, and then regroups the planes
 * into the picture's packed rows. Encoding does the reverse line by line and compresses each plane
 * separately. Palettes of up to 16 colours sit in the header, the 256-colour one follows the
 * pixels after a marker byte. Most checks run before the picture is created, so those failures
 * leave it untouched.
 */
#include "imaging/PcxCodec.h"

#include <cstring>

#include "imaging/CodecSupport.h"

using namespace codec;

namespace {

constexpr const char* kName = "PCX";

// A byte with both top bits set is a count, its low six bits giving a run of up to 63. Five bytes
// 0x41 become C5 41. A single 0xC1 would read as a count, so it is written as C1 C1.
void EncodeLine(const uint8_t* line, size_t size, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < size;) {
    size_t run = 1;
    while (i + run < size && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

}  // namespace

bool DecodePcx(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  // Makes the fixed header offsets below valid to read.
  if (size < 128) return Fail(kName, "truncated header");
  if (data[0] != 0x0A) return Fail(kName, "no PCX signature");
  const uint8_t version = data[1], encoding = data[2], bits = data[3], planes = data[65];
  const uint16_t xMin = Le16(data + 4), yMin = Le16(data + 6), xMax = Le16(data + 8), yMax = Le16(data + 10);
  const uint16_t bytesPerLine = Le16(data + 66);
  if (encoding > 1) return Fail(kName, "encoding " + std::to_string(encoding));
  if (xMax < xMin || yMax < yMin) return Fail(kName, "window with its corners swapped");
  // Both corners belong to the picture: 0 to 639 is 640 pixels. The sum is 32 bits wide because 0
  // to 65535 gives 65536.
  const uint32_t width = uint32_t(xMax) - xMin + 1, height = uint32_t(yMax) - yMin + 1;
  uint32_t bpp;
  if (bits == 1 && planes == 1) bpp = 1;
  else if ((bits == 1 && planes >= 2 && planes <= 4) || (bits == 4 && planes == 1)) bpp = 4;
  else if (bits == 8 && planes == 1) bpp = 8;
  else if (bits == 8 && (planes == 3 || planes == 4)) bpp = planes == 3 ? 24 : 32;
  else return Fail(kName, std::to_string(bits) + " bits in " + std::to_string(planes) + " planes");
  // The plane loops below index by pixel without a further check and rely on this.
  if (uint64_t(bytesPerLine) * 8 < uint64_t(width) * bits) return Fail(kName, "lines shorter than the width");
  if (!CheckSize(kName, width, height, options)) return false;

  // The scan lines, every plane of a line after the other.
  const size_t lineBytes = size_t(bytesPerLine) * planes;
  const uint64_t total = uint64_t(lineBytes) * height;
  std::vector<uint8_t> lines;
  const uint8_t* src = data + 128;
  const size_t available = size - 128;
  size_t used = 0;
  // Uncompressed lines are read in place from the input, with no copy.
  if (encoding == 0) {
    if (!CheckBytes(kName, 128 + total, size)) return false;
    used = size_t(total);
  } else {
    // A count byte and its value give at most 63 bytes, less than 32 for each byte read, hence the
    // factor.
    if (!CheckExpansion(kName, total, available, 32)) return false;
    lines.resize(size_t(total));
    size_t o = 0;
    // The data is taken as one stream, so a run may cross the end of a plane or line.
    while (o < lines.size()) {
      if (used >= available) return Fail(kName, "run-length data ends early");
      uint8_t c = src[used++];
      size_t run = 1;
      if ((c & 0xC0) == 0xC0) {
        if (used >= available) return Fail(kName, "run-length data ends early");
        // Clipped to the space left, so a run past the last line cannot write outside the buffer.
        // A count of 0 consumes its two bytes and writes nothing.
        run = std::min<size_t>(c & 0x3F, lines.size() - o);
        c = src[used++];
      }
      std::memset(&lines[o], c, run);
      o += run;
    }
    src = lines.data();
  }

  if (!CreatePicture(kName, picture, width, height, bpp, options)) return false;
  const uint32_t hDpi = Le16(data + 12), vDpi = Le16(data + 14);
  // Some writers put the screen size there instead of a resolution.
  if (hDpi != 0 && hDpi != width) picture.SetResolution(hDpi, vDpi);
  const uint8_t* header = data + 16;
  if (bpp == 1) {
    // RgbQuad lists blue first, the header red first, hence the falling offsets.
    const RgbQuad first{header[2], header[1], header[0], 255}, second{header[5], header[4], header[3], 255};
    // Version 3 declares that the file has no palette, and two equal colours would hide the
    // picture; both cases get black and white.
    const bool own = version != 3 && !(first == second);
    picture.Palette()[0] = own ? first : RgbQuad{0, 0, 0, 255};
    picture.Palette()[1] = own ? second : RgbQuad{255, 255, 255, 255};
  } else if (bpp == 4) {
    for (int i = 0; i < 16; ++i) picture.Palette()[i] = RgbQuad{header[3 * i + 2], header[3 * i + 1], header[3 * i], 255};
  } else if (bpp == 8) {
    // The 256 colours follow the pixels after a 12; without them the picture is grey.
    if (size >= 128 + used + 769 && data[size - 769] == 12) {
      // 768 bytes are 256 triples; the marker stands one byte before them.
      const uint8_t* p = data + size - 768;
      for (int i = 0; i < 256; ++i) picture.Palette()[i] = RgbQuad{p[3 * i + 2], p[3 * i + 1], p[3 * i], 255};
    } else if (size > 128 + used) {
      // The picture already exists here, so it is emptied before the failure is reported.
      picture.Destroy();
      return Fail(kName, "damaged colour table after the pixels");
    }
  }
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* line = src + size_t(y) * lineBytes;
    uint8_t* dst = picture.GetRow(y);
    if (bpp == 1 || bpp == 8 || (bpp == 4 && bits == 4)) {
      // The bit layout is the same on both sides, but the file's line padding can differ from the
      // stride, so the shorter length is copied.
      std::memcpy(dst, line, std::min<size_t>(picture.GetStride(), bytesPerLine));
    } else if (bpp == 4) {
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t index = 0;
        // Plane p supplies bit p of the index: a pixel with 1, 0, 1 in planes 0 to 2 has index 5.
        // Pixel 10 is bit 5 of byte 1.
        for (uint32_t p = 0; p < planes; ++p) index |= uint8_t(((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p);
        picture.SetPixelIndex(x, y, index);
      }
    } else {
      const uint32_t step = bpp / 8;
      for (uint32_t x = 0; x < width; ++x) {
        // The planes come as red, green, blue and alpha; the row holds blue first.
        dst[step * x + 2] = line[x];
        dst[step * x + 1] = line[bytesPerLine + x];
        dst[step * x + 0] = line[2 * bytesPerLine + x];
        if (step == 4) dst[4 * x + 3] = line[3 * bytesPerLine + x];
      }
    }
  }
  // Pad bits beyond the width carry no pixels.
  if (bpp <= 8) {
    // Ten pixels at 1 bpp use 10 bits: byte 1 is masked with 0xC0, then the bytes from 2 up to the
    // stride are cleared.
    const uint32_t usedBits = width * bpp;
    for (uint32_t y = 0; y < height && usedBits % 8 != 0; ++y)
      picture.GetRow(y)[usedBits / 8] &= uint8_t(0xFF << (8 - usedBits % 8));
    for (uint32_t y = 0; y < height; ++y)
      std::memset(picture.GetRow(y) + (usedBits + 7) / 8, 0, picture.GetStride() - (usedBits + 7) / 8);
  }
  return true;
}

bool EncodePcx(const CPicture& picture, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight(), bpp = picture.GetBpp();
  if (width > 0xFFFF || height > 0xFFFF) return Fail(kName, "sides above 65535 pixels");
  // A 4 bpp picture is written as four planes of one bit, 24 and 32 bpp as three and four planes
  // of eight.
  const uint8_t bits = bpp == 1 || bpp == 4 ? 1 : 8;
  const uint8_t planes = bpp == 4 ? 4 : bpp == 24 ? 3 : bpp == 32 ? 4 : 1;
  const uint32_t lineBits = bits == 1 ? width : width * 8;
  const uint16_t bytesPerLine = uint16_t(((lineBits + 15) / 16) * 2);
  out.assign(128, 0);
  out[0] = 0x0A, out[1] = 5, out[2] = 1, out[3] = bits;
  // Low byte first, into the header already allocated; the near corner stays at the zeros from
  // assign.
  auto put16 = [&](size_t at, uint32_t v) { out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8); };
  put16(8, width - 1);
  put16(10, height - 1);
  put16(12, picture.GetXDpi());
  put16(14, picture.GetYDpi());
  if (bpp == 1 || bpp == 4)
    for (size_t i = 0; i < picture.Palette().size(); ++i) {
      const RgbQuad& e = picture.Palette()[i];
      out[16 + 3 * i] = e.red, out[17 + 3 * i] = e.green, out[18 + 3 * i] = e.blue;
    }
  out[65] = planes;
  put16(66, bytesPerLine);
  put16(68, picture.IsGrayScale() ? 2 : 1);
  std::vector<uint8_t> line(size_t(bytesPerLine) * planes);
  for (uint32_t y = 0; y < height; ++y) {
    // The 4 bpp branch sets bits with OR, so bits from the previous line would otherwise remain.
    std::fill(line.begin(), line.end(), 0);
    const uint8_t* row = picture.GetRow(y);
    if (bpp == 1 || bpp == 8) {
      std::memcpy(line.data(), row, std::min<size_t>(bytesPerLine, picture.GetStride()));
    } else if (bpp == 4) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t index = picture.GetPixelIndex(x, y);
        for (uint32_t p = 0; p < 4; ++p)
          if ((index >> p) & 1) line[p * bytesPerLine + x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    } else {
      const uint32_t step = bpp / 8;
      for (uint32_t x = 0; x < width; ++x) {
        line[x] = row[step * x + 2];
        line[bytesPerLine + x] = row[step * x + 1];
        line[2 * bytesPerLine + x] = row[step * x];
        if (step == 4) line[3 * bytesPerLine + x] = row[4 * x + 3];
      }
    }
    // One call for each plane, so no run crosses from one plane into the next.
    for (uint32_t p = 0; p < planes; ++p) EncodeLine(line.data() + size_t(p) * bytesPerLine, bytesPerLine, out);
  }
  if (bpp == 8) {
    // DecodePcx looks for this marker 769 bytes before the end, so nothing may follow the colours.
    out.push_back(12);
    for (const RgbQuad& e : picture.Palette()) out.insert(out.end(), {e.red, e.green, e.blue});
  }
  return true;
}
