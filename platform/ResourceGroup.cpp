/*
 * Decodes an icon or cursor group: a 6-byte header, then 14-byte entries whose size fields are
 * laid out differently for the two kinds.
 */
#include "platform/ResourceGroup.h"

#include "platform/ByteCursor.h"

bool ParseResourceGroup(std::span<const uint8_t> data, bool cursor, std::vector<ResourceGroupImage>& images,
                        std::string& error) {
    images.clear();
    CByteCursor in(data);
    uint16_t reserved = 0, type = 0, count = 0;
    if (!in.U16(reserved) || !in.U16(type) || !in.U16(count)) {
        error = "group header is truncated";
        return false;
    }
    if (reserved != 0 || type != (cursor ? 2 : 1)) {
        error = cursor ? "not a cursor group" : "not an icon group";
        return false;
    }
    // Once this holds, the unchecked reads below cannot run short, as both layouts add up to 14
    // bytes. With 30 bytes left, 30 / 14 allows 2 entries.
    if (count > in.Remaining() / 14) {
        error = "group entries run past the data";
        return false;
    }
    // Every refusal comes before this resize, so images is empty on failure.
    images.resize(count);
    for (ResourceGroupImage& image : images) {
        if (cursor) {
            in.U16(image.width);
            in.U16(image.height);
        } else {
            uint8_t width = 0, height = 0, reservedByte = 0;
            in.U8(width);
            in.U8(height);
            in.U8(image.colorCount);
            in.U8(reservedByte);
            image.width = width ? width : 256;
            image.height = height ? height : 256;
        }
        in.U16(image.planes);
        in.U16(image.bitCount);
        in.U32(image.bytes);
        in.U16(image.imageId);
    }
    return true;
}
