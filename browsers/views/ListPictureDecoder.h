// Thumbnails and icons of list rows as bitmaps: stored bytes decoded with the imaging library (format from
// their first bytes, else the archive's thumbnail format), fitted into a cell without enlarging.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>

// A fitted picture as plain pixels: made on any thread, turned into a bitmap on the UI thread.
struct ListPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;    // width x height x 3
    std::vector<uint8_t> alpha;  // width x height, or empty

    bool IsOk() const { return width > 0 && height > 0; }
};

// An empty picture when the bytes are not a picture. Safe off the UI thread.
ListPicture DecodeListPixels(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat, int cellWidth, int cellHeight);
// An invalid bitmap for an empty picture. UI thread only.
wxBitmap ListPictureBitmap(const ListPicture& picture);
// Both steps at once; an invalid bitmap when the bytes are not a picture.
wxBitmap DecodeListPicture(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat, int cellWidth, int cellHeight);
