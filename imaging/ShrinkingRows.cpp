/*
 * Averages square blocks of pixels while rows arrive, holding one source row, one row of sums and
 * the small result. Begin fixes the factor and sizes the buffers; the caller then fills the buffer
 * from Row and reports it with RowDone, from the top row down, since a band is written out when
 * its last row is reported.
 */
#include "imaging/ShrinkingRows.h"

#include <algorithm>

bool CShrinkingRowSink::Begin(uint32_t width, uint32_t height, uint32_t bpp, const std::vector<RgbQuad>& palette) {
  if (width == 0 || height == 0 || (bpp <= 8 && palette.size() < (size_t(1) << bpp))) return false;
  width_ = width, height_ = height, bpp_ = bpp, palette_ = palette;
  // For 4000 x 3000 with minimums of 200 the sides allow 20 and 15; the smaller wins and gives 267
  // x 200. A minimum of 0 counts as 1.
  factor_ = std::max<uint32_t>(1, std::min(width / std::max(1u, std::min(width, minWidth_)),
                                           height / std::max(1u, std::min(height, minHeight_))));
  bool alpha = bpp == 32;
  if (bpp <= 8)
    for (const RgbQuad& c : palette_) alpha = alpha || c.alpha != 255;
  const uint32_t outWidth = (width + factor_ - 1) / factor_, outHeight = (height + factor_ - 1) / factor_;
  if (!picture_.Create(outWidth, outHeight, alpha ? 32 : 24)) return false;
  row_.assign(PictureStride(width, bpp), 0);
  sums_.assign(size_t(outWidth) * 4, 0);
  return true;
}

RgbQuad CShrinkingRowSink::Source(uint32_t x) const {
  const uint8_t* p = row_.data();
  switch (bpp_) {
    case 32: return RgbQuad{p[x * 4], p[x * 4 + 1], p[x * 4 + 2], p[x * 4 + 3]};
    case 24: return RgbQuad{p[x * 3], p[x * 3 + 1], p[x * 3 + 2], 255};
    case 8: return palette_[p[x]];
    case 4: return palette_[(p[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15];
    default: return palette_[(p[x / 8] >> (7 - x % 8)) & 1];
  }
}

bool CShrinkingRowSink::RowDone(uint32_t y) {
  for (uint32_t x = 0; x < width_; ++x) {
    const RgbQuad c = Source(x);
    uint32_t* sum = &sums_[size_t(x / factor_) * 4];
    sum[0] += c.blue, sum[1] += c.green, sum[2] += c.red, sum[3] += c.alpha;
  }
  if ((y + 1) % factor_ == 0 || y + 1 == height_) EmitRow(y / factor_, y % factor_ + 1);
  return true;
}

void CShrinkingRowSink::EmitRow(uint32_t y, uint32_t rows) {
  for (uint32_t x = 0; x < picture_.GetWidth(); ++x) {
    const uint32_t columns = std::min(factor_, width_ - x * factor_), count = columns * rows;
    uint32_t* sum = &sums_[size_t(x) * 4];
    const auto mean = [count](uint32_t s) { return uint8_t((s + count / 2) / count); };
    picture_.SetPixelColor(x, y, RgbQuad{mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])});
    // Cleared for the next band, which adds to the same sums.
    std::fill(sum, sum + 4, 0);
  }
}
