#pragma once
// Netpbm PBM, PGM and PPM, plain and raw (P1 to P6), any maximum sample value. Written as P4 for black and
// white, P5 for grey and P6 for everything else.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodePnm(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodePnm(const CPicture& picture, std::vector<uint8_t>& out);
