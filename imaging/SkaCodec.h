#pragma once
// SKA: a 9-byte header (16-bit width, 16-bit height, bit-depth exponent 3, a 32-bit word 1, little-endian),
// a palette of 256 blue-green-red-zero entries and one index byte per pixel, top row first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodeSka(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodeSka(const CPicture& picture, std::vector<uint8_t>& out);
