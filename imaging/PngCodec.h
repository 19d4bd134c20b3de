#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodePng(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
               PictureSize* storedSize);
// `options` is the PNG option word: kPngInterlaced writes an interlaced file.
bool EncodePng(const CPicture& picture, std::vector<uint8_t>& out, uint32_t options = 0);
