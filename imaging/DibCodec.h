#pragma once
// Device-independent bitmaps: an info header, a palette or colour masks and the pixel rows, as BMP files,
// icon images and the clipboard's packed bitmaps hold them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

struct DibInfo {
  uint16_t bitCount = 0;      // of the source
  bool alphaChannel = false;  // the source carried alpha (32 bits with non-zero alpha bytes, or an alpha mask)
  size_t end = 0;             // offset just after the pixel rows (an icon's AND mask follows there)
};

// Decodes 1, 4, 8, 16, 24 and 32 bits, RLE4, RLE8, bit fields and top-down rows. Indexed sources stay indexed
// with their palette; 16 and 24 bits give 24 bpp, 32 bpp only with a real alpha channel. `bitsOffset` (from
// `data`) is where the rows start, 0 for directly after the palette. With `iconImage` the stated height
// counts the AND mask too and only the colour rows are decoded.
bool DecodeDib(const uint8_t* data, size_t size, size_t bitsOffset, bool iconImage, CPicture& picture,
               const DecodeOptions& options, DibInfo* info = nullptr);

// Appends the 40-byte info header, the palette (4 bytes per entry) and the bottom-up rows. For an icon image
// the stated height is doubled and a 1-bit AND mask follows: set where a pixel is transparent (alpha below
// 128, or the transparent index).
void AppendDib(const CPicture& picture, bool iconImage, std::vector<uint8_t>& out);

// The clipboard's packed bitmap of a picture (AppendDib into an empty buffer).
std::vector<uint8_t> MakePackedDib(const CPicture& picture);
