#pragma once
// The Exif segment's record of the pixels it describes (their size and orientation), kept true after an
// operation changed them. The segment is patched in place; every offset read from it is checked.
#include <cstdint>
#include <vector>

#include "imaging/Picture.h"

// Sets the pixel dimensions (and the main image's width and length, where the segment has them) to `width`
// and `height`; with `upright` an orientation tag becomes 1 (the pixels are shown as stored).
void UpdateExifGeometry(std::vector<RawSegment>& segments, uint32_t width, uint32_t height, bool upright);
