/*
 * Decodes bitmap, icon and cursor resources to RGBA pixels and checks size, colour and alpha at
 * chosen points. The bitmaps come straight from the test library, the icon by way of its group,
 * and the cursor is made from that icon with a hot spot put in front. Later tests cut or alter the
 * stored bytes to see them refused, and make one colour transparent.
 */
#include "FormatFixture.h"
#include "platform/DibImage.h"
#include "platform/ResourceGroup.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// Rows are taken as top-down and unpadded with four bytes a pixel: (3, 1) in a picture 4 wide
// starts at byte (1 * 4 + 3) * 4 = 28. x and y must lie inside the picture, as they are not
// checked.
Rgba PixelAt(const DibImage& image, uint32_t x, uint32_t y)
{
    const uint8_t* p = image.rgba.data() + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The group resource only lists its images; the pixels sit in a resource of their own, found by
// the first entry's imageId. A group that cannot be read gives an empty vector, which callers must
// check for.
std::vector<uint8_t> FixtureIconImage()
{
    auto group = FixtureBytes(kResourceGroupIcon, IDI_FIXTURE);
    std::vector<ResourceGroupImage> images;
    std::string error;
    if (!ParseResourceGroup(group, false, images, error) || images.empty()) return {};
    return FixtureBytes(kResourceIcon, images[0].imageId);
}

TEST(FormatDibImage, BitmapsOfEachDepth)
{
    DibImage image;
    ASSERT_TRUE(DecodeBitmapResource(FixtureBytes(kResourceBitmap, IDB_FIXTURE_24), image));
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_FALSE(image.hasAlpha);
    Rgba p = PixelAt(image, 0, 0);
    EXPECT_EQ(p.b, 255);  // top-left, although the rows are stored bottom-up
    p = PixelAt(image, 3, 1);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.a, 255);

    ASSERT_TRUE(DecodeBitmapResource(FixtureBytes(kResourceBitmap, IDB_FIXTURE_4), image));
    EXPECT_EQ(image.bitCount, 4);
    EXPECT_EQ(PixelAt(image, 0, 0).g, 255);
    EXPECT_EQ(PixelAt(image, 7, 3).r, 255);
    EXPECT_EQ(PixelAt(image, 7, 3).g, 0);

    ASSERT_TRUE(DecodeBitmapResource(FixtureBytes(kResourceBitmap, IDB_FIXTURE_32), image));
    EXPECT_EQ(image.bitCount, 32);
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_EQ(PixelAt(image, 1, 1).a, 255);
    EXPECT_EQ(PixelAt(image, 1, 1).r, 255);
    EXPECT_NEAR(PixelAt(image, 0, 0).a, 128, 2);
}

TEST(FormatDibImage, IconMaskAndCursorHotSpot)
{
    auto icon = FixtureIconImage();
    ASSERT_FALSE(icon.empty());
    DibImage image;
    ASSERT_TRUE(DecodeIconImage(icon, image));
    // GTEST_SKIP returns from the test, so the cursor checks further down are skipped as well.
    if (image.IsPng()) GTEST_SKIP() << "icon stored as PNG";
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 16u);
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_EQ(PixelAt(image, 0, 0).a, 0);
    EXPECT_EQ(PixelAt(image, 8, 8).a, 255);
    EXPECT_EQ(PixelAt(image, 8, 8).b, 255);

    // A cursor resource starts with its hot spot as two little-endian words, here x 5 and y 9,
    // followed by the same picture data as an icon.
    std::vector<uint8_t> cursor = {5, 0, 9, 0};
    cursor.insert(cursor.end(), icon.begin(), icon.end());
    uint16_t hotX = 0, hotY = 0;
    ASSERT_TRUE(DecodeCursorImage(cursor, image, hotX, hotY));
    EXPECT_EQ(hotX, 5);
    EXPECT_EQ(hotY, 9);
}

TEST(FormatDibImage, DamagedPicturesAreRefused)
{
    std::vector<std::vector<uint8_t>> pictures = {FixtureBytes(kResourceBitmap, IDB_FIXTURE_24),
                                                  FixtureBytes(kResourceBitmap, IDB_FIXTURE_4),
                                                  FixtureBytes(kResourceBitmap, IDB_FIXTURE_32)};
    DibImage image;
    for (const auto& bytes : pictures) {
        ASSERT_FALSE(bytes.empty());
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
            // Row padding at the very end is not needed to decode.
            if (DecodeBitmapResource(cut, image)) {
                EXPECT_GE(n + 4, bytes.size()) << n;
            }
        }
    }
    auto icon = FixtureIconImage();
    // A BITMAPINFOHEADER takes 40 bytes, so cuts of 0 to 39 bytes all end inside the header.
    for (size_t n = 0; n < 40 && n < icon.size(); ++n)
        EXPECT_FALSE(DecodeIconImage(std::span<const uint8_t>(icon.data(), n), image)) << n;

    auto huge = pictures[0];
    // Little-endian 0x7FFFFFFF, a positive width whose row size no longer fits in 32 bits.
    huge[4] = 0xFF, huge[5] = 0xFF, huge[6] = 0xFF, huge[7] = 0x7F;  // width
    EXPECT_FALSE(DecodeBitmapResource(huge, image));
    auto rle = pictures[1];
    // The compression field is at byte 16, and 2 is the run-length form for 4-bit pictures. The
    // 4-bit bitmap is used so that depth and compression agree.
    rle[16] = 2;  // run-length compression
    EXPECT_FALSE(DecodeBitmapResource(rle, image));
}

TEST(FormatDibImage, KeyedColourBecomesTransparent)
{
    DibImage image;
    ASSERT_TRUE(DecodeBitmapResource(FixtureBytes(kResourceBitmap, IDB_FIXTURE_24), image));
    // Pixel (3, 1) is pure red and must lose its alpha, while the blue one at (0, 0) stays opaque.
    KeyOutColour(image, 255, 0, 0);
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_EQ(PixelAt(image, 3, 1).a, 0);
    EXPECT_EQ(PixelAt(image, 0, 0).a, 255);
}

}  // namespace
