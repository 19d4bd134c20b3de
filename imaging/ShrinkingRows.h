#pragma once
// A receiver of rows that keeps the picture shrunk by a whole factor while the rows arrive, so a picture too
// large to hold whole can still be made small (thumbnails of large PNG files).
#include <cstdint>
#include <vector>

#include "imaging/Picture.h"
#include "imaging/PictureRows.h"

class CShrinkingRowSink : public CPictureRowSink {
 public:
  // The factor is the largest that keeps both sides at or above min(side, minWidth / minHeight).
  CShrinkingRowSink(uint32_t minWidth, uint32_t minHeight) : minWidth_(minWidth), minHeight_(minHeight) {}
  bool Begin(uint32_t width, uint32_t height, uint32_t bpp, const std::vector<RgbQuad>& palette) override;
  uint8_t* Row(uint32_t) override { return row_.data(); }
  bool RowDone(uint32_t y) override;

  // 24 bpp, or 32 where the source has alpha: each pixel the mean of its block.
  CPicture& Picture() { return picture_; }
  PictureSize SourceSize() const { return PictureSize{width_, height_}; }

 private:
  RgbQuad Source(uint32_t x) const;
  void EmitRow(uint32_t y, uint32_t rows);

  uint32_t minWidth_, minHeight_;
  uint32_t width_ = 0, height_ = 0, bpp_ = 0, factor_ = 1;
  std::vector<RgbQuad> palette_;
  std::vector<uint8_t> row_;
  std::vector<uint32_t> sums_;  // blue, green, red, alpha of each output pixel of the band being gathered
  CPicture picture_;
};
