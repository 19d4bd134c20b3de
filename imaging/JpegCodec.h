#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodeJpeg(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
                PictureSize* storedSize);
// Indexed grey pictures are written as greyscale, everything else as colour; alpha is dropped.
bool EncodeJpeg(const CPicture& picture, int quality, std::vector<uint8_t>& out);
