#pragma once
#include <cstdint>

#include "imaging/Picture.h"

// Enlarges the canvas by the given margins filled with `color` (the nearest palette entry for indexed
// pictures); the picture keeps its pixel format. False, picture unchanged, when the result would be too large.
bool ExpandPicture(CPicture& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, RgbQuad color);
