// Device-independent bitmaps as bitmap, icon and cursor resources hold them: an info header, a palette
// and the pixel rows, decoded into top-down RGBA.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct DibImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitCount = 0;          // of the source
    std::vector<uint8_t> rgba;      // width * height * 4, top row first
    bool hasAlpha = false;          // a 32-bit source with a real alpha channel, or an icon mask
    std::vector<uint8_t> png;       // icon images stored as PNG are handed on undecoded

    bool IsPng() const { return !png.empty(); }
};

// A bitmap resource. Uncompressed 1, 4, 8, 16, 24 and 32 bits and bit-field masks; run-length data is refused.
// The bitmap parser is the picture library's; this layer hands its pixels on as RGBA.
bool DecodeBitmapResource(std::span<const uint8_t> data, DibImage& out);

// An icon image (or a cursor image after its hot spot): colour rows of half the stated height, then the
// 1-bit AND mask, which becomes the alpha where the colours carry none.
bool DecodeIconImage(std::span<const uint8_t> data, DibImage& out);

// A cursor image: the hot spot, then an icon image.
bool DecodeCursorImage(std::span<const uint8_t> data, DibImage& out, uint16_t& hotX, uint16_t& hotY);

// Makes every pixel of this colour fully transparent (image lists that key on magenta).
void KeyOutColour(DibImage& image, uint8_t r, uint8_t g, uint8_t b);
