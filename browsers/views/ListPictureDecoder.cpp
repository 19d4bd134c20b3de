/*
 * Turns stored picture bytes into a bitmap that fits a cell, in two steps. DecodeListPixels picks
 * the format, decodes, shrinks and copies the pixels into plain buffers without creating a wx
 * object, and ListPictureBitmap makes the bitmap from them. Failure travels as an empty
 * ListPicture, which becomes an invalid bitmap.
 */
#include "browsers/views/ListPictureDecoder.h"

#include <algorithm>

#include <wx/image.h>

#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureGeometry.h"

namespace {

// Stored pictures are small; a header claiming more is damaged or hostile.
constexpr uint64_t kMaxListPicturePixels = 4096ull * 4096ull;

// Compares only the leading bytes, so a match chooses the decoder but does not prove the data
// valid. Unmatched bytes are taken as JPEG when thumbnailFormat is 1, otherwise as PNG.
int SniffFormat(const std::vector<uint8_t>& b, int32_t thumbnailFormat)
{
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return kFormatJpeg;
    if (b.size() >= 2 && b[0] == 0x89 && b[1] == 0x50) return kFormatPng;
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return kFormatBmp;
    if (b.size() >= 6 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return kFormatGif;
    if (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) return kFormatIco;
    return thumbnailFormat == 1 ? kFormatJpeg : kFormatPng;
}

}  // namespace

ListPicture DecodeListPixels(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat, int cellWidth, int cellHeight)
{
    // Negative cell sizes must stop here, as the unsigned casts below would make them huge.
    if (bytes.empty() || cellWidth <= 0 || cellHeight <= 0) return {};
    CPicture picture;
    DecodeOptions options;
    options.maxPixels = kMaxListPicturePixels;
    options.minWidth = uint32_t(cellWidth);
    options.minHeight = uint32_t(cellHeight);
    if (!DecodePicture(SniffFormat(bytes, thumbnailFormat), bytes.data(), bytes.size(), picture, options)) return {};
    const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
    // Fitted, keeping the aspect ratio; a smaller picture keeps its size.
    const double scale = std::min({1.0, double(cellWidth) / width, double(cellHeight) / height});
    // A 256 x 128 picture in a 64 x 64 cell gets scale 0.25 and becomes 64 x 32. At 256 x 2 the
    // height of 0.5 truncates to 0 and is raised to 1.
    const uint32_t fitWidth = std::max(1u, uint32_t(width * scale)), fitHeight = std::max(1u, uint32_t(height * scale));
    // ResampleNearest runs only when QuickShrink fails.
    if ((fitWidth != width || fitHeight != height) && !QuickShrink(picture, fitWidth, fitHeight) &&
        !ResampleNearest(picture, fitWidth, fitHeight))
        return {};
    // Read again because shrinking changed the size; the buffers must match the actual picture.
    const uint32_t w = picture.GetWidth(), h = picture.GetHeight();
    ListPicture out;
    out.width = int(w);
    out.height = int(h);
    out.rgb.resize(size_t(w) * h * 3);
    if (picture.HasAlpha()) out.alpha.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            RgbQuad c = picture.GetPixelColor(x, y);
            // Row by row: at width 64, x 3, y 2 the index is 131 and the colour starts at
            // rgb[393].
            size_t at = size_t(y) * w + x;
            out.rgb[at * 3] = c.red;
            out.rgb[at * 3 + 1] = c.green;
            out.rgb[at * 3 + 2] = c.blue;
            if (!out.alpha.empty()) out.alpha[at] = c.alpha;
        }
    }
    return out;
}

wxBitmap ListPictureBitmap(const ListPicture& picture)
{
    if (!picture.IsOk()) return {};
    // False skips clearing the pixels, since the copy overwrites them all.
    wxImage image(picture.width, picture.height, false);
    std::copy(picture.rgb.begin(), picture.rgb.end(), image.GetData());
    if (!picture.alpha.empty()) {
        // Without InitAlpha the image has no alpha buffer to copy into.
        image.InitAlpha();
        std::copy(picture.alpha.begin(), picture.alpha.end(), image.GetAlpha());
    }
    return wxBitmap(image);
}

wxBitmap DecodeListPicture(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat, int cellWidth, int cellHeight)
{
    return ListPictureBitmap(DecodeListPixels(bytes, thumbnailFormat, cellWidth, cellHeight));
}
