// Thumbnails and icons of list rows as bitmaps: stored bytes decoded with the imaging library (format from
// their first bytes, else the archive's thumbnail format), fitted into a cell without enlarging.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>

// An invalid bitmap when the bytes are not a picture.
wxBitmap DecodeListPicture(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat, int cellWidth, int cellHeight);
