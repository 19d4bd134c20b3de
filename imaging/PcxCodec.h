#pragma once
// ZSoft PCX: 1 bit in 1 to 4 planes, 4 and 8 bits in one plane, 24 and 32 bits as 3 or 4 planes; run-length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodePcx(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodePcx(const CPicture& picture, std::vector<uint8_t>& out);
