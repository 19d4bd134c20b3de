#pragma once
// Icons and cursors: a directory of images, each a device-independent bitmap with its AND mask or a PNG.
// Several images become frames; the picture shows the largest, deepest one. Written as one icon image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

bool DecodeIco(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
bool EncodeIco(const CPicture& picture, std::vector<uint8_t>& out);

// One image of an icon or cursor: a PNG, or a bitmap whose AND mask becomes alpha (32 bpp) where the colours
// carry none and the mask clears a pixel.
bool DecodeIcoEntry(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
