#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"

// MNG and JNG (and PNG) through libmng. Every frame is the composed canvas with its delay, 24 bpp when every
// frame is opaque, else 32 bpp; a looping animation gives its first round.
bool DecodeMng(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options);
// Every frame with its delay (an animation), or one: PNG images (RGB, or RGBA when a frame has alpha) inside MNG.
bool EncodeMng(const CPicture& picture, std::vector<uint8_t>& out);
