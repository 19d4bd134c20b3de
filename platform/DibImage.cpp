#include "platform/DibImage.h"

#include <cstring>

#include "platform/ByteCursor.h"

namespace {

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

struct Header {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    bool core = false;
};

bool ReadHeader(CByteCursor& in, size_t total, Header& h)
{
    if (!in.U32(h.size)) return false;
    uint16_t w16 = 0, h16 = 0, planes = 0;
    if (h.size == 12) {
        h.core = true;
        if (!in.U16(w16) || !in.U16(h16) || !in.U16(planes) || !in.U16(h.bitCount)) return false;
        h.width = w16, h.height = int16_t(h16);
        return true;
    }
    if (h.size < 40 || h.size > total) return false;
    uint32_t w = 0, hh = 0, skip = 0;
    bool ok = in.U32(w) && in.U32(hh) && in.U16(planes) && in.U16(h.bitCount) && in.U32(h.compression) &&
              in.U32(skip) && in.U32(skip) && in.U32(skip) && in.U32(h.colorsUsed) && in.U32(skip);
    if (!ok) return false;
    h.width = int32_t(w), h.height = int32_t(hh);
    size_t read = 40;
    if (h.size >= 52) {
        int masks = h.size >= 56 ? 4 : 3;
        for (int i = 0; i < masks; ++i)
            if (!in.U32(h.masks[i])) return false;
        read += 4 * size_t(masks);
    }
    return in.Skip(h.size - read);
}

int MaskShift(uint32_t m)
{
    int s = 0;
    while (m && !(m & 1)) m >>= 1, ++s;
    return s;
}

uint8_t MaskValue(uint32_t pixel, uint32_t mask)
{
    if (!mask) return 0;
    uint32_t max = mask >> MaskShift(mask);
    uint32_t v = (pixel & mask) >> MaskShift(mask);
    return uint8_t((uint64_t(v) * 255 + max / 2) / max);
}

bool CheckSize(const Header& h, uint32_t rows)
{
    return h.width > 0 && uint32_t(h.width) <= kMaxSide && rows > 0 && rows <= kMaxSide &&
           uint64_t(h.width) * rows <= kMaxPixels;
}

// Decodes `rows` rows of colour data and leaves `in` after them.
bool DecodeRows(CByteCursor& in, const Header& h, uint32_t rows, bool bottomUp, DibImage& out)
{
    uint32_t width = uint32_t(h.width);
    uint16_t bpp = h.bitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    bool fields = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
    if (h.compression != kBiRgb && !(fields && (bpp == 16 || bpp == 32))) return false;

    uint32_t masks[4];
    std::memcpy(masks, h.masks, sizeof masks);
    if (fields && h.size == 40) {
        for (int i = 0; i < 3; ++i)
            if (!in.U32(masks[i])) return false;
        masks[3] = 0;
    } else if (!fields && bpp == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
    }

    uint8_t palette[256 * 4] = {};
    if (bpp <= 8) {
        uint32_t entries = h.colorsUsed ? h.colorsUsed : (1u << bpp);
        if (entries > 256) return false;
        for (uint32_t i = 0; i < entries; ++i) {
            uint8_t pad = 0;
            if (!in.U8(palette[i * 4]) || !in.U8(palette[i * 4 + 1]) || !in.U8(palette[i * 4 + 2]) ||
                (!h.core && !in.U8(pad)))
                return false;
        }
    }

    uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
    std::span<const uint8_t> bits;
    if (stride * rows > in.Remaining() || !in.Bytes(size_t(stride * rows), bits)) return false;

    out.width = width;
    out.height = rows;
    out.bitCount = bpp;
    out.rgba.assign(size_t(width) * rows * 4, 0);
    bool anyAlpha = false;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* src = bits.data() + stride * r;
        uint32_t y = bottomUp ? rows - 1 - r : r;
        uint8_t* dst = out.rgba.data() + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, dst += 4) {
            uint8_t b = 0, g = 0, red = 0, a = 255;
            if (bpp <= 8) {
                uint32_t bit = x * bpp;
                uint32_t index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                b = palette[index * 4], g = palette[index * 4 + 1], red = palette[index * 4 + 2];
            } else if (bpp == 24) {
                b = src[x * 3], g = src[x * 3 + 1], red = src[x * 3 + 2];
            } else {
                uint32_t p = bpp == 16 ? uint32_t(src[x * 2] | (src[x * 2 + 1] << 8))
                                       : uint32_t(src[x * 4] | (src[x * 4 + 1] << 8) | (src[x * 4 + 2] << 16) |
                                                  (uint32_t(src[x * 4 + 3]) << 24));
                if (!fields && bpp == 32) {
                    b = uint8_t(p), g = uint8_t(p >> 8), red = uint8_t(p >> 16), a = uint8_t(p >> 24);
                    anyAlpha |= a != 0;
                } else {
                    red = MaskValue(p, masks[0]), g = MaskValue(p, masks[1]), b = MaskValue(p, masks[2]);
                    if (masks[3]) a = MaskValue(p, masks[3]), anyAlpha |= a != 0;
                }
            }
            dst[0] = red, dst[1] = g, dst[2] = b, dst[3] = a;
        }
    }
    // A 32-bit image whose alpha bytes are all zero is an opaque image without alpha.
    out.hasAlpha = anyAlpha;
    if (bpp == 32 && !anyAlpha)
        for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

}  // namespace

bool DecodeBitmapResource(std::span<const uint8_t> data, DibImage& out)
{
    out = DibImage();
    CByteCursor in(data);
    Header h;
    if (!ReadHeader(in, data.size(), h)) return false;
    bool bottomUp = h.height > 0;
    uint32_t rows = bottomUp ? uint32_t(h.height) : uint32_t(-int64_t(h.height));
    if (!CheckSize(h, rows)) return false;
    return DecodeRows(in, h, rows, bottomUp, out);
}

bool DecodeIconImage(std::span<const uint8_t> data, DibImage& out)
{
    out = DibImage();
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0) {
        out.png.assign(data.begin(), data.end());
        return true;
    }
    CByteCursor in(data);
    Header h;
    if (!ReadHeader(in, data.size(), h) || h.height <= 0 || (h.height & 1)) return false;
    uint32_t rows = uint32_t(h.height) / 2;
    if (!CheckSize(h, rows) || !DecodeRows(in, h, rows, true, out)) return false;
    if (out.hasAlpha) return true;  // the mask only matters for colour depths without alpha
    uint64_t maskStride = ((uint64_t(out.width) + 31) / 32) * 4;
    std::span<const uint8_t> mask;
    if (maskStride * rows > in.Remaining() || !in.Bytes(size_t(maskStride * rows), mask))
        return true;  // no mask: the image stays opaque
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* src = mask.data() + maskStride * r;
        uint8_t* dst = out.rgba.data() + size_t(rows - 1 - r) * out.width * 4;
        for (uint32_t x = 0; x < out.width; ++x)
            if ((src[x / 8] >> (7 - x % 8)) & 1) dst[x * 4 + 3] = 0;
    }
    out.hasAlpha = true;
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
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        if (image.rgba[i] == r && image.rgba[i + 1] == g && image.rgba[i + 2] == b) image.rgba[i + 3] = 0;
    image.hasAlpha = true;
}
