/*
 * Turns PNM files of kinds P1 to P6 into 1, 8 or 24-bit pictures and writes pictures back as P4,
 * P5 or P6. Decoding reads the header through Reader, checks the size and byte count before
 * creating the picture, then fills it row by row; for the plain kinds the same Reader goes on to
 * deliver the samples. EncodePnm, which fills a memory buffer, and CPnmRowWriter, which writes to
 * an open file, share Header and PutSamples. Begin of the row writer must run before any row,
 * since it sizes the buffers and writes the header.
 */
#include "imaging/PnmCodec.h"

#include <algorithm>
#include <cstdio>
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
      // Stops on the line end, which the next turn of the loop takes as ordinary space.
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
      // Checked after each digit, so value stays at or below the limit before the next
      // multiplication; with limits up to UINT32_MAX the 64-bit value cannot wrap.
      if (value > limit) return false;
      ++n;
    }
    return n > 0;
  }
  // The single white-space character between the header and raw samples.
  bool EndOfHeader() {
    // Takes exactly one character: a raw sample may itself have the value 10 or 32, and SkipSpace
    // would swallow it as white space.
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
  // Bitmaps have no maximum in their header and keep 1. Zero is refused because the scaling below
  // divides by maxval.
  if (!bitmap && (!in.Number(65535, maxval) || maxval == 0)) return Fail(kName, "bad maximum value");
  if (!plain && !in.EndOfHeader()) return Fail(kName, "header without its end");
  if (!CheckSize(kName, width, height, options)) return false;
  // Reader began after the two signature bytes, so its position is 2 short of the file offset.
  const size_t start = 2 + in.Position();
  const uint64_t count = width * height * samples;
  const uint64_t sampleBytes = maxval > 255 ? 2 : 1;
  // Plain samples take at least one character each.
  const uint64_t needed = bitmap && !plain ? (width + 7) / 8 * height : plain ? count : count * sampleBytes;
  // Raw samples are then read without further bounds checks. A P4 file of 10 x 3 pixels needs 2 *
  // 3 = 6 bytes after the header. For plain files the count is only a lower bound, so Number can
  // still run out later.
  if (!CheckBytes(kName, start + needed, size)) return false;
  if (!CreatePicture(kName, picture, uint32_t(width), uint32_t(height), bitmap ? 1 : samples == 3 ? 24 : 8, options))
    return false;
  if (bitmap) picture.Palette()[0] = RgbQuad{0, 0, 0, 255}, picture.Palette()[1] = RgbQuad{255, 255, 255, 255};

  const uint8_t* raw = data + start;
  uint64_t at = 0;  // sample number
  auto next = [&](uint64_t& v) -> bool {
    // Bitmap digits may stand without spaces between them, so "101" has to give three samples; the
    // cap of one digit does that.
    if (plain) return in.Number(bitmap ? 1 : 65535, v, bitmap ? 1 : 20);
    // The sample number runs on across rows, as raw rows of P5 and P6 have no padding.
    v = sampleBytes == 2 ? Be16(raw + 2 * at) : raw[at];
    ++at;
    return true;
  };
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = picture.GetRow(y);
    if (bitmap && !plain) {  // 1 is black: the inverse of the picture's index
      const size_t rowBytes = size_t((width + 7) / 8);
      for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(~raw[size_t(y) * rowBytes + i]);
      // The inversion also turned the unused low bits around; they are cleared here. With a width
      // of 10 the last byte keeps its top two bits (mask 0xC0).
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
        // Scales to 0..255 with rounding: 7 of 15 gives (1785 + 7) / 15 = 119. Samples above the
        // maximum are clamped first, or the result would not fit a byte.
        const uint8_t level = uint8_t((std::min(v, maxval) * 255 + maxval / 2) / maxval);
        // The file has red first, the picture blue first: s = 0 lands at offset 2.
        if (samples == 1) row[x] = level;
        else row[3 * x + 2 - s] = level;
      }
    }
  }
  return true;
}

namespace {

// The samples of one row in the file: grey levels (P5) or R, G, B (P6); alpha is dropped.
void PutSamples(const uint8_t* row, uint32_t width, uint32_t bpp, const std::vector<RgbQuad>& palette, bool grey,
                uint8_t* out) {
  if (bpp == 24 || bpp == 32) {
    const uint32_t step = bpp / 8;
    for (uint32_t x = 0; x < width; ++x, row += step, out += 3) out[0] = row[2], out[1] = row[1], out[2] = row[0];
    return;
  }
  for (uint32_t x = 0; x < width; ++x) {
    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
    // Whole-byte indexes bypass the shift.
    const uint32_t shift = 8 - bpp - (x * bpp) % 8;
    const RgbQuad c = palette[bpp == 8 ? row[x] : (row[x * bpp / 8] >> shift) & ((1u << bpp) - 1)];
    // Red stands for all three channels, which are equal in a grey palette.
    if (grey) *out++ = c.red;
    else *out++ = c.red, *out++ = c.green, *out++ = c.blue;
  }
}

// P4 has no maximum value line. The final line break is the single white-space character that
// EndOfHeader expects before the samples.
std::string Header(bool bitmap, bool grey, uint32_t width, uint32_t height) {
  return std::string(bitmap ? "P4" : grey ? "P5" : "P6") + "\n" + std::to_string(width) + " " + std::to_string(height) +
         "\n" + (bitmap ? "" : "255\n");
}

}  // namespace

bool EncodePnm(const CPicture& picture, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  const std::vector<RgbQuad>& palette = picture.Palette();
  const RgbQuad black{0, 0, 0, 255}, white{255, 255, 255, 255};
  // Either palette order qualifies, because the loop below compares colours rather than indexes.
  // Alpha takes part in the comparison; a two-colour picture of other colours goes out as P5 or
  // P6.
  const bool bitmap = picture.GetBpp() == 1 && ((palette[0] == black && palette[1] == white) ||
                                                (palette[0] == white && palette[1] == black));
  const bool grey = !bitmap && picture.IsGrayScale();
  const std::string header = Header(bitmap, grey, width, height);
  // Sized once: growing a buffer of a large picture row by row costs more than the conversion.
  const size_t rowBytes = bitmap ? (size_t(width) + 7) / 8 : size_t(width) * (grey ? 1 : 3);
  // The zero fill matters for P4: only black pixels set a bit, so white pixels and the padding at
  // the row end stay 0.
  out.assign(header.size() + rowBytes * height, 0);
  std::copy(header.begin(), header.end(), out.begin());
  uint8_t* to = out.data() + header.size();
  for (uint32_t y = 0; y < height; ++y, to += rowBytes) {
    if (bitmap) {
      for (uint32_t x = 0; x < width; ++x)
        if (palette[picture.GetPixelIndex(x, y)] == black) to[x / 8] |= uint8_t(0x80 >> (x % 8));
      continue;
    }
    PutSamples(picture.GetRow(y), width, picture.GetBpp(), palette, grey, to);
  }
  return true;
}

bool CPnmRowWriter::Begin(uint32_t width, uint32_t height, uint32_t bpp, const std::vector<RgbQuad>& palette) {
  m_width = width, m_bpp = bpp, m_palette = palette;
  // all_of is true for an empty palette, so the depth test is what keeps 24 and 32-bit rows out of
  // P5; PutSamples writes three bytes for each of their pixels and would overrun a buffer sized
  // for one.
  m_grey = bpp <= 8 && std::all_of(palette.begin(), palette.end(),
                                   [](const RgbQuad& c) { return c.red == c.green && c.green == c.blue; });
  // Row hands out this one buffer for every row, so each row must be finished with RowDone before
  // the next is filled.
  m_row.assign(PictureStride(width, bpp), 0);
  m_samples.assign(size_t(width) * (m_grey ? 1 : 3), 0);
  const std::string header = Header(false, m_grey, width, height);
  return std::fwrite(header.data(), 1, header.size(), m_file) == header.size();
}

// Appends the converted row at the current file position and ignores the row number, so rows must
// arrive from top to bottom. A short write gives false.
bool CPnmRowWriter::RowDone(uint32_t) {
  PutSamples(m_row.data(), m_width, m_bpp, m_palette, m_grey, m_samples.data());
  return std::fwrite(m_samples.data(), 1, m_samples.size(), m_file) == m_samples.size();
}
