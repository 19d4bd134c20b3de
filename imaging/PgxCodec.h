#pragma once
// PGX, the grey-sample files of the JPEG 2000 tools: "PG ML|LM [+|-]depth width height" and samples of up
// to 16 bits, big- (ML) or little-endian (LM). Decoded to 8-bit grey; written as unsigned 8-bit ML.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodePgx(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodePgx(const CPicture& picture, std::vector<uint8_t>& out);
