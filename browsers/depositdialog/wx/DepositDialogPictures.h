#pragma once
// The pictures of the deposit dialog's list: stored thumbnails and icons decoded with the imaging library into
// cells of a fixed size, the library's defaults in place of missing or damaged ones.
#include <cstdint>
#include <vector>

#include <wx/bitmap.h>

// A cell-sized bitmap of `bytes` (shrunk to fit, never enlarged, centred on white); the default picture of
// the library (a folder's or a deposit's) when the bytes are missing or not a picture.
wxBitmap DepositCellPicture(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat, bool icon, bool folder,
                            int width, int height);
