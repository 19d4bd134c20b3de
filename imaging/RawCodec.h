#pragma once
#include <cstddef>
#include <cstdint>

#include "imaging/PictureCodec.h"

// Camera RAW files developed by LibRaw to 24 bpp (8 bpp for monochrome sensors), with the camera's white balance
// and the options' interpolation. A request that half the size still satisfies (thumbnails, previews) develops
// at half size, which skips the demosaicing.
bool DecodeRaw(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
               PictureSize* storedSize);
