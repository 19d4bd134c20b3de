#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

// A GIF of one image decodes to an indexed picture; one of several frames decodes to 32 bpp frames composed on
// the logical screen with their disposal, each with its delay.
bool DecodeGif(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
// Writes every frame. A picture of more than 256 colours is written in bands of at most 256 colours each, as
// images of one frame, so no colour is lost.
bool EncodeGif(const CPicture& picture, std::vector<uint8_t>& out);
// A picture (or a frame of it) of more than 256 colours, which a GIF holds only in bands of 256 colours
// each that not every program shows whole. Transparent pixels count as one colour.
bool GifNeedsTrueColor(const CPicture& picture);
