#pragma once
#include <cstdint>
#include <vector>

#include "imaging/Picture.h"

// Reduces to 1, 4 or 8 bpp. With `palette` (2^bpp entries) each pixel takes the nearest of its first
// `important` entries (all when 0); without one: black and white, the 16 standard colours, or a 6x6x6 colour
// cube with 40 greys. `errorDiffusion` spreads each pixel's error (Floyd-Steinberg). The alpha of 32 bpp
// pictures is not kept. False, picture unchanged, for another depth or when stopped.
bool DecreaseBpp(CPicture& picture, uint32_t bpp, bool errorDiffusion, const std::vector<RgbQuad>* palette,
                 uint32_t important);

// The number of distinct colours (red, green, blue) of the pixels.
uint32_t CountColors(const CPicture& picture);
