// Bitmaps, icons and cursors from the library, with their transparency: 32-bit alpha, the masks of icons
// and cursors, and magenta for the image lists that key on it.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

#include "platform/DibImage.h"

wxImage DibToImage(const DibImage& dib);

// Invalid (IsOk() false) when the library lacks the resource or it cannot be decoded.
wxImage LoadResImage(uint16_t bitmapId, bool magentaTransparent = false);
wxBitmap LoadResBitmap(uint16_t bitmapId, bool magentaTransparent = false);
// The group's image closest to `size` pixels.
wxIcon LoadResIcon(uint16_t groupId, int size);
wxIconBundle LoadResIconBundle(uint16_t groupId);
wxCursor LoadResCursor(uint16_t groupId);

// Cuts a strip into images of `width` pixels, left to right.
std::vector<wxBitmap> SplitImageStrip(const wxBitmap& strip, int width);
