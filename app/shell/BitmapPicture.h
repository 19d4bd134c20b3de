// A bitmap of the language library as a picture of the imaging library.
#pragma once

#include <cstdint>
#include <memory>

class CPicture;

// 32 bits per pixel when `withAlpha` is set and the bitmap has an alpha channel, else 24; null when the
// library lacks the bitmap or it does not decode.
std::unique_ptr<CPicture> LoadBitmapPicture(uint16_t bitmapId, bool withAlpha);
