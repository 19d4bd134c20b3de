#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

// JPEG 2000 through OpenJPEG, on memory. The bytes decide between a JP2 file and a bare codestream, whatever
// the format id says. One or two components decode to grey (with alpha), three to 24 bpp, four to 32 bpp with
// the fourth as alpha; subsampled components are stretched to the full grid and every precision is scaled to
// 8 bits. A thumbnail-sized request decodes at a reduced resolution level.
bool DecodeJpeg2000(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
                    PictureSize* storedSize);

// `fileFormat` writes a JP2 file, otherwise a bare codestream. Quality 100 (or above) is lossless (the
// reversible 5/3 wavelet); below it the irreversible 9/7 wavelet with one layer whose rate compresses the 8-bit
// samples (101 - quality) to 1, so 90 gives 11:1 and 0 gives 101:1, the codestream's headers coming on top.
bool EncodeJpeg2000(const CPicture& picture, bool fileFormat, float quality, std::vector<uint8_t>& out);
