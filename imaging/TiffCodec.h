#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

// Each page becomes a frame. Palette and grey pages of up to 8 bits decode to indexed pictures, the others to 24
// or (with an extra sample) 32 bpp.
bool DecodeTiff(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
// `compression` is a TIFF compression code: 0 picks LZW, fax codes (2, 3, 4) apply to black-and-white pages
// only and JPEG (7) to colour and grey pages only; other pages of such a file are written with LZW.
bool EncodeTiff(const CPicture& picture, uint32_t compression, int jpegQuality, std::vector<uint8_t>& out);
// Whether EncodeTiff writes the page as grey levels (black and white included) rather than as RGB or a palette.
bool TiffWritesGrey(const CPicture& page);
