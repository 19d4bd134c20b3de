#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodePng(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
               PictureSize* storedSize);
class CPictureRowSink;
// The same, row by row into `sink`, for files without interlace (IsPngWithoutInterlace).
bool DecodePngRows(const uint8_t* data, size_t size, CPictureRowSink& sink, const DecodeOptions& options);
bool IsPngWithoutInterlace(const uint8_t* data, size_t size);
// `options` is the PNG option word: kPngInterlaced writes an interlaced file.
bool EncodePng(const CPicture& picture, std::vector<uint8_t>& out, uint32_t options = 0);
