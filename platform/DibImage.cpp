/*
 * Turns the raw bytes of bitmap, icon and cursor resources into DibImage values. Bitmaps and icons
 * that need decoding go through the picture library into a CPicture, under one shared pixel limit,
 * and ToRgba then copies that into the flat RGBA buffer. A cursor gives up its hot spot first and
 * then follows the icon path.
 */
#include "platform/DibImage.h"

#include <cstring>

#include "imaging/DibCodec.h"
#include "imaging/IcoCodec.h"
#include "platform/ByteCursor.h"

namespace {

// ToRgba spends four bytes on a pixel, so a picture at this limit takes 256 MiB of RGBA.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

DecodeOptions ResourceLimits() {
    DecodeOptions options;
    options.maxPixels = kMaxPixels;
    return options;
}

void ToRgba(const CPicture& picture, uint16_t bitCount, DibImage& out)
{
    out.width = picture.GetWidth();
    out.height = picture.GetHeight();
    out.bitCount = bitCount;
    // Follows the depth of the decoded picture, not the bitCount of the source, so the two can
    // differ.
    out.hasAlpha = picture.GetBpp() == 32;
    // Widening to size_t before the product keeps it from wrapping at 32 bits.
    out.rgba.resize(size_t(out.width) * out.height * 4);
    uint8_t* dst = out.rgba.data();
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x, dst += 4) {
            const RgbQuad c = picture.GetPixelColor(x, y);
            dst[0] = c.red, dst[1] = c.green, dst[2] = c.blue, dst[3] = c.alpha;
        }
}

uint16_t BitCountOf(std::span<const uint8_t> data)
{
    // A first byte of 12 marks the old core header, whose bit count sits at offset 10; the longer
    // headers hold it at 14. Bytes 0x20, 0x00 there give 32.
    if (data.size() >= 16 && data[0] != 12) return uint16_t(data[14] | (data[15] << 8));
    return data.size() >= 12 ? uint16_t(data[10] | (data[11] << 8)) : 0;
}

}  // namespace

bool DecodeBitmapResource(std::span<const uint8_t> data, DibImage& out)
{
    out = DibImage();
    // Resources hold no run-length bitmaps.
    if (data.size() >= 20 && data[0] >= 40 && (data[16] == 1 || data[16] == 2)) return false;
    CPicture picture;
    DibInfo info;
    if (!DecodeDib(data.data(), data.size(), 0, false, picture, ResourceLimits(), &info)) return false;
    ToRgba(picture, info.bitCount, out);
    return true;
}

bool DecodeIconImage(std::span<const uint8_t> data, DibImage& out)
{
    out = DibImage();
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // PNG data succeeds with width, height and rgba still empty, so callers must test IsPng before
    // using pixels.
    if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0) {
        out.png.assign(data.begin(), data.end());
        return true;
    }
    CPicture picture;
    if (!DecodeIcoEntry(data.data(), data.size(), picture, ResourceLimits())) return false;
    ToRgba(picture, BitCountOf(data), out);
    return true;
}

bool DecodeCursorImage(std::span<const uint8_t> data, DibImage& out, uint16_t& hotX, uint16_t& hotY)
{
    CByteCursor in(data);
    if (!in.U16(hotX) || !in.U16(hotY)) return false;
    return DecodeIconImage(data.subspan(4), out);
}

void KeyOutColour(DibImage& image, uint8_t r, uint8_t g, uint8_t b)
{
    // Writing the bound as i + 3 keeps an empty buffer from underflowing the unsigned size.
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        if (image.rgba[i] == r && image.rgba[i + 1] == g && image.rgba[i + 2] == b) image.rgba[i + 3] = 0;
    image.hasAlpha = true;
}
