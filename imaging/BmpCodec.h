#pragma once
// BMP files: a 14-byte file header before a device-independent bitmap. Written uncompressed at the
// picture's own depth (32 bits with the alpha in the fourth byte).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodeBmp(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodeBmp(const CPicture& picture, std::vector<uint8_t>& out);
