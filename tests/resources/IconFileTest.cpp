// The language libraries' icon and cursor groups, put together as .ico and .cur files the way a user would
// save them, decode with the picture library's icon codec: one frame per image, each of its stated size.
#include "LanguageLibraries.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "platform/ResourceGroup.h"
#include <gtest/gtest.h>

namespace {

// Appends the low bytes of value, lowest first: 0x0102 with bytes = 2 gives 02 01. Higher bytes
// are dropped without notice.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// A file of the group's images; cursor images begin with their hot spot, which the file keeps in its
// directory instead.
std::vector<uint8_t> GroupFile(const CPeResourceReader& library, const ResourceId& group, bool cursor,
                               std::vector<ResourceGroupImage>& images) {
    std::string error;
    EXPECT_TRUE(ParseResourceGroup(library.Bytes(cursor ? kResourceGroupCursor : kResourceGroupIcon, group), cursor,
                                   images, error))
        << error;
    std::vector<uint8_t> file;
    PutLe(file, 0, 2);
    // The type word tells the two formats apart: 1 for icons, 2 for cursors.
    PutLe(file, cursor ? 2 : 1, 2);
    PutLe(file, uint32_t(images.size()), 2);
    // Image bytes gather here while the directory grows in file, since every directory entry must
    // come before the first image.
    std::vector<uint8_t> data;
    for (const ResourceGroupImage& image : images) {
        std::span<const uint8_t> bytes = library.Bytes(cursor ? kResourceCursor : kResourceIcon, image.imageId);
        EXPECT_GT(bytes.size(), 4u);
        // A cursor's group entry counts the colour rows and the mask rows together, so a 32 by 32
        // cursor is listed with height 64.
        const uint16_t height = cursor ? image.height / 2 : image.height;
        file.insert(file.end(), {uint8_t(image.width), uint8_t(height), image.colorCount, 0});
        if (cursor) {
            // The hot spot's two 16-bit words fill the place where an icon has planes and bit
            // count, so both branches add four bytes and each entry stays 16 long.
            file.insert(file.end(), bytes.begin(), bytes.begin() + 4);
            bytes = bytes.subspan(4);
        } else {
            PutLe(file, image.planes, 2);
            PutLe(file, image.bitCount, 2);
        }
        PutLe(file, uint32_t(bytes.size()), 4);
        // Offsets count from the start of the file. With two images the first lies at 6 + 32 = 38
        // and the second at 38 plus the first's size, so this must run before the image joins
        // data.
        PutLe(file, uint32_t(6 + 16 * images.size() + data.size()), 4);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

}  // namespace

TEST(IconFiles, EveryIconAndCursorGroupDecodesWithItsFrames) {
    for (const CPeResourceReader* library : {&EnglishLibrary(), &GermanLibrary()}) {
        for (bool cursor : {false, true}) {
            const auto groups = library->Names(cursor ? kResourceGroupCursor : kResourceGroupIcon);
            // Without this check, a library with no groups would pass with nothing decoded.
            EXPECT_FALSE(groups.empty());
            for (const ResourceId& group : groups) {
                SCOPED_TRACE((cursor ? "cursor " : "icon ") + group.ToString());
                std::vector<ResourceGroupImage> images;
                const std::vector<uint8_t> file = GroupFile(*library, group, cursor, images);
                CPicture picture;
                ASSERT_TRUE(DecodePicture(kFormatIco, file.data(), file.size(), picture)) << GetPictureError();
                const std::vector<CPicture> single{picture};
                // Frames() is consulted only for several images; a lone image is checked through
                // the picture itself.
                const std::vector<CPicture>& frames = images.size() > 1 ? picture.Frames() : single;
                ASSERT_EQ(frames.size(), images.size());
                bool anyClear = false;
                for (size_t i = 0; i < images.size(); ++i) {
                    // A directory width is one byte in the file, so 256 is stored as 0.
                    const uint32_t size = images[i].width == 0 ? 256 : images[i].width;
                    EXPECT_EQ(frames[i].GetWidth(), size) << i;
                    EXPECT_EQ(frames[i].GetHeight(), size) << i;
                    // One fully transparent pixel in any frame is enough for the group; the scan
                    // then stops, while the size checks go on.
                    for (uint32_t y = 0; y < frames[i].GetHeight() && !anyClear; ++y)
                        for (uint32_t x = 0; x < frames[i].GetWidth() && !anyClear; ++x)
                            anyClear = frames[i].GetPixelColor(x, y).alpha == 0;
                }
                EXPECT_TRUE(anyClear) << "the masks hide nothing";
                // The picture shows the largest image.
                for (const CPicture& frame : frames) EXPECT_LE(frame.GetWidth(), picture.GetWidth());
            }
        }
    }
}
