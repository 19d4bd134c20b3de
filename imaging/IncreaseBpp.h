#pragma once
#include <cstdint>

#include "imaging/Picture.h"

// Converts to a deeper pixel format (4, 8, 24 or 32 bpp) without changing a colour; indexed targets keep the
// palette and grow it with opaque black. False, picture unchanged, when `bpp` is not deeper or not a format.
bool IncreaseBpp(CPicture& picture, uint32_t bpp);
