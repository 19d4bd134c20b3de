// Icon and cursor groups: the directory that names the single images (types 3 and 1) of one group.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ResourceGroupImage {
    uint16_t width = 0;   // pixels; for icons 0 in the file means 256
    uint16_t height = 0;  // cursors store twice the height (image and mask); the hot spot is in the image
    uint8_t colorCount = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t bytes = 0;
    uint16_t imageId = 0;   // number of the single image resource
};

// `cursor` selects the layout of the group entries (type 12 against type 14).
bool ParseResourceGroup(std::span<const uint8_t> data, bool cursor, std::vector<ResourceGroupImage>& images,
                        std::string& error);
