#pragma once
// Wireless bitmaps, type 0: one bit per pixel, 1 is white. Deeper pictures are written at a 50% threshold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodeWbmp(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodeWbmp(const CPicture& picture, std::vector<uint8_t>& out);
