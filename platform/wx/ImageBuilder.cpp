/*
 * Turns resources of the current library into wxWidgets images, bitmaps, icons and cursors. The
 * loaders fetch raw bytes, decode them into a DibImage and pass that to DibToImage, where the
 * pixels are copied into a wxImage. Icons and cursors need one step more: the group is read first,
 * Closest picks an entry, and the entry's imageId names the resource that holds the pixels. A
 * failed load or decode gives an empty object, not an error text.
 */
#include "platform/wx/ImageBuilder.h"

#include <cstring>

#include <wx/mstream.h>

#include "platform/LanguageLibrary.h"
#include "platform/ResourceGroup.h"

namespace {

// True only when the group holds at least one image, so callers may use the result of Closest
// without a null check.
bool LoadGroup(uint16_t groupId, bool cursor, std::vector<ResourceGroupImage>& images)
{
    std::vector<uint8_t> bytes;
    std::string error;
    return LoadResourceData(cursor ? kResourceGroupCursor : kResourceGroupIcon, groupId, bytes) &&
           ParseResourceGroup(bytes, cursor, images, error) && !images.empty();
}

// The smallest difference in width wins, then the higher bit count, then the earlier entry. For
// size 40 and widths 32 and 48, both are 8 away, so the deeper one is taken. The result points
// into `images`, which must outlive it, and is null only for an empty list.
const ResourceGroupImage* Closest(const std::vector<ResourceGroupImage>& images, int size)
{
    const ResourceGroupImage* best = nullptr;
    auto distance = [size](const ResourceGroupImage& e) { return std::abs(int(e.width) - size); };
    for (const auto& e : images)
        if (!best || distance(e) < distance(*best) || (distance(e) == distance(*best) && e.bitCount > best->bitCount))
            best = &e;
    return best;
}

wxImage IconImage(uint16_t imageId)
{
    std::vector<uint8_t> bytes;
    DibImage dib;
    if (!LoadResourceData(kResourceIcon, imageId, bytes) || !DecodeIconImage(bytes, dib)) return wxImage();
    return DibToImage(dib);
}

}  // namespace

wxImage DibToImage(const DibImage& dib)
{
    if (dib.IsPng()) {
        wxMemoryInputStream stream(dib.png.data(), dib.png.size());
        wxImage image;
        if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxImage();
        return image;
    }
    if (dib.width == 0 || dib.height == 0) return wxImage();
    wxImage image(int(dib.width), int(dib.height), false);
    unsigned char* rgb = image.GetData();
    size_t pixels = size_t(dib.width) * dib.height;
    // The source has four bytes a pixel, while wxImage keeps three and holds alpha in a separate
    // plane: pixel 2 goes from offset 8 to offset 6.
    for (size_t i = 0; i < pixels; ++i) std::memcpy(rgb + i * 3, dib.rgba.data() + i * 4, 3);
    if (dib.hasAlpha) {
        // This call allocates the alpha plane; before it GetAlpha() would return null.
        image.SetAlpha();
        unsigned char* alpha = image.GetAlpha();
        for (size_t i = 0; i < pixels; ++i) alpha[i] = dib.rgba[i * 4 + 3];
    }
    return image;
}

wxImage LoadResImage(uint16_t bitmapId, bool magentaTransparent)
{
    std::vector<uint8_t> bytes;
    DibImage dib;
    if (!LoadResourceData(kResourceBitmap, bitmapId, bytes) || !DecodeBitmapResource(bytes, dib)) return wxImage();
    if (magentaTransparent) KeyOutColour(dib, 0xFF, 0x00, 0xFF);
    return DibToImage(dib);
}

wxBitmap LoadResBitmap(uint16_t bitmapId, bool magentaTransparent)
{
    wxImage image = LoadResImage(bitmapId, magentaTransparent);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIcon LoadResIcon(uint16_t groupId, int size)
{
    std::vector<ResourceGroupImage> images;
    if (!LoadGroup(groupId, false, images)) return wxIcon();
    wxImage image = IconImage(Closest(images, size)->imageId);
    if (!image.IsOk()) return wxIcon();
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

wxIconBundle LoadResIconBundle(uint16_t groupId)
{
    wxIconBundle bundle;
    std::vector<ResourceGroupImage> images;
    if (!LoadGroup(groupId, false, images)) return bundle;
    // One icon per size: the deepest image at each size.
    for (const auto& e : images) {
        // An entry's own width is at distance 0, so this finds the deepest entry of exactly that
        // width. Of two 32-pixel entries with 8 and 32 bits only the second passes the address
        // test below; equal twins keep the first.
        const ResourceGroupImage* best = Closest(images, int(e.width));
        if (best != &e) continue;
        wxImage image = IconImage(e.imageId);
        if (!image.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        bundle.AddIcon(icon);
    }
    return bundle;
}

wxCursor LoadResCursor(uint16_t groupId)
{
    std::vector<ResourceGroupImage> images;
    if (!LoadGroup(groupId, true, images)) return wxCursor();
    std::vector<uint8_t> bytes;
    DibImage dib;
    uint16_t hotX = 0, hotY = 0;
    if (!LoadResourceData(kResourceCursor, Closest(images, 32)->imageId, bytes) ||
        !DecodeCursorImage(bytes, dib, hotX, hotY))
        return wxCursor();
    wxImage image = DibToImage(dib);
    if (!image.IsOk()) return wxCursor();
    // The wxCursor constructor reads the hotspot from these options, so they must be set before it
    // runs.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotX);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotY);
    return wxCursor(image);
}

std::vector<wxBitmap> SplitImageStrip(const wxBitmap& strip, int width)
{
    std::vector<wxBitmap> out;
    if (!strip.IsOk() || width <= 0) return out;
    // A remainder narrower than `width` is dropped: a 70-pixel strip cut at 16 gives four images
    // and leaves out the last 6 pixels.
    for (int x = 0; x + width <= strip.GetWidth(); x += width)
        out.push_back(strip.GetSubBitmap(wxRect(x, 0, width, strip.GetHeight())));
    return out;
}
