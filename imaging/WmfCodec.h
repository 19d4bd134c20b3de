#pragma once
#include <cstddef>
#include <cstdint>

#include "imaging/PictureCodec.h"

// The longest side of a rendered metafile: metafiles are drawings without a pixel size of their own, and a
// placeable header may claim any.
inline constexpr uint32_t kMaxWmfSide = 4096;

// Windows metafiles rendered by libwmf onto a white canvas of the placeable header's size at 96 dots per inch
// (or the drawing's own extent), scaled down to fit kMaxWmfSide and the pixel limit. Enhanced metafiles (EMF)
// have no renderer here and fail with their own error.
bool DecodeWmf(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
