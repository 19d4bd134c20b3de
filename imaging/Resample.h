#pragma once
#include <cstdint>

#include "imaging/Picture.h"

// Scales to newWidth x newHeight with a bilinear (triangle) filter that widens with the reduction, so large
// reductions average every source pixel instead of skipping rows. The result has 24 bpp, or 32 when the
// picture has alpha. False, picture unchanged, for a zero or oversized target.
bool ResamplePicture(CPicture& picture, uint32_t newWidth, uint32_t newHeight);
