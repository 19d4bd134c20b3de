#pragma once
// Truevision TGA: colour-mapped, true-colour and grey, plain or run-length (types 1, 2, 3, 9, 10, 11).
// Written uncompressed: indexed pictures as colour-mapped 8 bits, 24 and 32 bits as true colour.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodeTga(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodeTga(const CPicture& picture, std::vector<uint8_t>& out);
