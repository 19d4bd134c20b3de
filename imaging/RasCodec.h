#pragma once
// Sun raster files: old, standard and byte-encoded (types 0, 1, 2; type 3 is RGB ordered), 1, 8, 24 and
// 32 bits, with or without a colour map. Written as standard files of 1 or 8 bits with a map, or 24 bits.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodeRas(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodeRas(const CPicture& picture, std::vector<uint8_t>& out);
