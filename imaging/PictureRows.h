#pragma once
// Decoding a picture row by row into a receiver, so that a picture can go from one file to another without
// being held whole (JPEG and non-interlaced PNG).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "imaging/PictureCodec.h"

class CPictureRowSink {
 public:
  virtual ~CPictureRowSink() = default;
  // Before any row: the picture's size and depth (8 with `palette`, 24 B, G, R, 32 B, G, R, A); false stops.
  virtual bool Begin(uint32_t width, uint32_t height, uint32_t bpp, const std::vector<RgbQuad>& palette) = 0;
  // Where row y is written: PictureStride(width, bpp) bytes that stay the receiver's.
  virtual uint8_t* Row(uint32_t y) = 0;
  // Row y is whole; false stops.
  virtual bool RowDone(uint32_t y) = 0;
};

bool CanDecodeRows(int format, const uint8_t* data, size_t size);
// Rows top first into `sink`. False with GetPictureError set as DecodePicture does; a cut file that decodes in
// part succeeds with the warning in GetPictureError.
bool DecodePictureRows(int format, const uint8_t* data, size_t size, CPictureRowSink& sink,
                       const DecodeOptions& options = {});
// Formats that also decode from an open file read as they go (JPEG), so neither the file nor the picture is
// ever held whole.
bool CanDecodeRowsFromFile(int format);
bool DecodePictureRows(int format, std::FILE* file, CPictureRowSink& sink, const DecodeOptions& options = {});
