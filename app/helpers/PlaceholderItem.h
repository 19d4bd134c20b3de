#pragma once
// The record that stands for an item missing from the archive in the lists.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/details/ItemDetails.h"

// Name (cut as records cut names), zero size and times, attribute 0x40, and the library's placeholder
// thumbnail (320 x 240) and icon (16 x 16) encoded in `thumbnailFormat` (1 JPEG, otherwise PNG). A picture
// the library lacks or that cannot be encoded is left out (length 0).
std::unique_ptr<ItemDetailRecord> MakePlaceholderItemRecord(int32_t thumbnailFormat, std::u16string_view name);
