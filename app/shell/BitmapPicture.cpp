/*
 * Decodes a bitmap resource to RGBA and copies it row by row into a new picture, writing each
 * pixel as blue, green, red.
 */
#include "app/shell/BitmapPicture.h"

#include "imaging/Picture.h"
#include "platform/DibImage.h"
#include "platform/LanguageLibrary.h"

std::unique_ptr<CPicture> LoadBitmapPicture(uint16_t bitmapId, bool withAlpha)
{
    std::vector<uint8_t> bytes;
    DibImage dib;
    if (!LoadResourceData(kResourceBitmap, bitmapId, bytes) || !DecodeBitmapResource(bytes, dib)) return nullptr;
    // Without alpha the source still advances four bytes a pixel while the row advances three, so
    // the fourth byte is skipped.
    bool alpha = withAlpha && dib.hasAlpha;
    auto picture = std::make_unique<CPicture>();
    if (!picture->Create(dib.width, dib.height, alpha ? 32 : 24)) return nullptr;
    const uint8_t* source = dib.rgba.data();
    for (uint32_t y = 0; y < dib.height; ++y) {
        uint8_t* row = picture->GetRow(y);
        for (uint32_t x = 0; x < dib.width; ++x, source += 4) {
            *row++ = source[2];
            *row++ = source[1];
            *row++ = source[0];
            if (alpha) *row++ = source[3];
        }
    }
    return picture;
}
