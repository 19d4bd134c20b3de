#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "imaging/PictureCodec.h"

// Keeps every APPn segment and comment the encoder does not write itself (all but JFIF, Adobe and MPF) in the
// picture as they are, and writes them back. The picture's JPEG option word gets the file's chroma sampling.
bool DecodeJpeg(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
                PictureSize* storedSize);
class CPictureRowSink;
// The same, row by row into `sink`, without the segments.
bool DecodeJpegRows(const uint8_t* data, size_t size, CPictureRowSink& sink, const DecodeOptions& options);
// The same from an open file, read a little at a time from its position, so the compressed bytes are never
// held whole.
bool DecodeJpegRows(std::FILE* file, CPictureRowSink& sink, const DecodeOptions& options);
// Indexed grey pictures are written as greyscale, everything else as colour; alpha is dropped. `quality` is
// 0..100 with its fraction, `options` the JPEG option word (kJpegOptimize ...). The picture's kept segments are
// written back.
bool EncodeJpeg(const CPicture& picture, float quality, uint32_t options, std::vector<uint8_t>& out);
// Whether EncodeJpeg writes the picture as greyscale.
bool JpegWritesGrey(const CPicture& picture);
