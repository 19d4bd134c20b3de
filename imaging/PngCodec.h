#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodePng(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
               PictureSize* storedSize);
bool EncodePng(const CPicture& picture, std::vector<uint8_t>& out);
