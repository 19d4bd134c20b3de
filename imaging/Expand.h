#pragma once
#include <cstdint>

#include "imaging/Picture.h"

// Enlarges the canvas by the given margins filled with `color` (an indexed picture puts it into a palette entry
// no pixel uses, and takes the nearest entry only when every one is used); the picture keeps its pixel format. False, picture unchanged, when the result would be too large.
bool ExpandPicture(CPicture& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, RgbQuad color);
