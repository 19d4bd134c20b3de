#pragma once
// Netpbm PBM, PGM and PPM, plain and raw (P1 to P6), any maximum sample value. Written as P4 for black and
// white, P5 for grey and P6 for everything else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "imaging/PictureCodec.h"
#include "imaging/PictureRows.h"

bool DecodePnm(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodePnm(const CPicture& picture, std::vector<uint8_t>& out);

// Rows straight into a file as P5 (grey) or P6, as they are decoded.
class CPnmRowWriter : public CPictureRowSink {
 public:
  explicit CPnmRowWriter(std::FILE* file) : m_file(file) {}
  bool Begin(uint32_t width, uint32_t height, uint32_t bpp, const std::vector<RgbQuad>& palette) override;
  uint8_t* Row(uint32_t) override { return m_row.data(); }
  bool RowDone(uint32_t y) override;

 private:
  std::FILE* m_file;
  uint32_t m_width = 0, m_bpp = 0;
  bool m_grey = false;
  std::vector<RgbQuad> m_palette;
  std::vector<uint8_t> m_row, m_samples;
};
