/*
 * Checks the operations that change a whole picture in place: resampling, adding margins and
 * raising the depth. Most tests build a small picture with known colours, run one operation and
 * compare the pixels with values worked out by hand. Calls that must be refused are followed, for
 * resampling and margins, by a check that the picture kept its size. One test goes through GIF and
 * PNG files and lets ImageMagick judge the result.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "TestPictures.h"
#include "imaging/Expand.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/IncreaseBpp.h"
#include "imaging/Resample.h"

namespace {

CPicture Filled(uint32_t width, uint32_t height, uint32_t bpp, RgbQuad color) {
  CPicture picture;
  EXPECT_TRUE(picture.Create(width, height, bpp));
  // Gives an indexed picture an exact entry for the colour before the pixels are set, so setting
  // them by colour need not settle for a near match.
  if (picture.IsIndexed()) picture.Palette()[1] = color;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, color);
  return picture;
}

}  // namespace

TEST(Resample, FlatAreasStayExactAndDetailAverages) {
  const RgbQuad color{10, 130, 250, 77};
  // Covers shrinking, enlarging, equal size, and one pixel as target and as source. The heights
  // follow from these: 100 -> 7 turns 51 rows into 3.
  for (auto [from, to] : {std::pair{100u, 7u}, {7u, 100u}, {3u, 3u}, {1000u, 1u}, {1u, 640u}}) {
    SCOPED_TRACE(testing::Message() << from << " -> " << to);
    CPicture picture = Filled(from, from / 2 + 1, 32, color);
    ASSERT_TRUE(ResamplePicture(picture, to, to / 3 + 1));
    EXPECT_EQ(picture.GetWidth(), to);
    EXPECT_EQ(picture.GetHeight(), to / 3 + 1);
    EXPECT_EQ(picture.GetBpp(), 32u);
    for (uint32_t y = 0; y < picture.GetHeight(); ++y)
      for (uint32_t x = 0; x < picture.GetWidth(); ++x) ASSERT_EQ(picture.GetPixelColor(x, y), color);
  }

  // A black and white checkerboard shrunk by 8 is an even grey everywhere, also at the edges.
  CPicture board;
  ASSERT_TRUE(board.Create(64, 64, 1));
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) board.SetPixelIndex(x, y, (x + y) % 2);
  ASSERT_TRUE(ResamplePicture(board, 8, 8));
  // The averages are not in a two-colour palette, so the result has to become 24 bpp. Each target
  // pixel stands for 8 x 8 source pixels, half of them white, which averages 127.5.
  EXPECT_EQ(board.GetBpp(), 24u);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) EXPECT_NEAR(board.GetPixelColor(x, y).green, 128, 20) << x << "," << y;

  EXPECT_FALSE(ResamplePicture(board, 0, 5));
  EXPECT_FALSE(ResamplePicture(board, 100000, 100000));
  // Both refused calls, one with a zero width and one for ten thousand million pixels, must leave
  // the earlier 8 x 8 result in place.
  EXPECT_EQ(board.GetWidth(), 8u);
}

TEST(Expand, MarginsTakeTheColourInEveryDepth) {
  const RgbQuad inner{0, 0, 255, 255};
  const RgbQuad margin{240, 240, 240, 255};
  for (uint32_t bpp : {1u, 4u, 8u, 24u, 32u}) {
    SCOPED_TRACE(bpp);
    CPicture picture = Filled(5, 3, bpp, inner);
    // Set after filling, so the pixels already point to entry 1 and just the margins can use this
    // one. Both colours are then in the palette exactly, even at 1 bpp.
    if (picture.IsIndexed()) picture.Palette()[0] = margin;
    picture.SetResolution(72, 72);
    // The margins are left, top, right and bottom: the width becomes 3 + 5 + 4 = 12 and the height
    // 2 + 3 + 1 = 6, with the old picture at columns 3 to 7 and rows 2 to 4.
    ASSERT_TRUE(ExpandPicture(picture, 3, 2, 4, 1, margin));
    ASSERT_EQ(picture.GetWidth(), 12u);
    ASSERT_EQ(picture.GetHeight(), 6u);
    EXPECT_EQ(picture.GetBpp(), bpp);
    EXPECT_EQ(picture.GetXDpi(), 72u);
    for (uint32_t y = 0; y < 6; ++y) {
      for (uint32_t x = 0; x < 12; ++x) {
        const bool inside = x >= 3 && x < 8 && y >= 2 && y < 5;
        ASSERT_EQ(picture.GetPixelColor(x, y), inside ? inner : margin) << x << "," << y;
      }
    }
  }
  CPicture picture = Filled(2, 2, 24, inner);
  // In 32 bits this width would wrap round to 2 and look harmless, so the sum has to be checked
  // for overflow.
  EXPECT_FALSE(ExpandPicture(picture, UINT32_MAX, 0, 1, 0, margin));
  // Nothing wraps here, but 32770 x 32770 is over a thousand million pixels.
  EXPECT_FALSE(ExpandPicture(picture, 1u << 15, 1u << 15, 0, 0, margin));
  EXPECT_EQ(picture.GetWidth(), 2u);
}

// A red-and-transparent GIF of ImageMagick's widened with white margins: they are white in the PNG written,
// as ImageMagick reads it, not the red of the nearest palette entry.
TEST(Expand, APalettePictureTakesTheColourIntoAFreeEntry) {
  const std::string gif = testpictures::TempPath("red-clear.gif"), png = testpictures::TempPath("red-clear.png");
  ASSERT_EQ(std::system(("convert -size 6x4 xc:none -fill red -draw 'rectangle 1,1 4,2' '" + gif + "'").c_str()), 0);
  const std::vector<uint8_t> bytes = testpictures::ReadFile(gif);
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatGif, bytes.data(), bytes.size(), picture)) << GetPictureError();
  // If the GIF came back as true colour, there would be no palette to find a free entry in and the
  // test would show nothing.
  ASSERT_TRUE(picture.IsIndexed());
  ASSERT_TRUE(ExpandPicture(picture, 2, 0, 0, 0, RgbQuad{255, 255, 255, 255}));
  std::vector<uint8_t> out;
  ASSERT_TRUE(EncodePicture(picture, kFormatPng, out));
  testpictures::WriteFile(png, out);
  // The two columns added on the left move the red from columns 1-4 to 3-6, so in row 1 pixel 0 is
  // margin and pixel 4 is red.
  EXPECT_EQ(testpictures::CommandOutput("convert '" + png + "' -format '%[pixel:p{0,1}] %[pixel:p{4,1}]' info:"),
            "srgba(255,255,255,1) srgba(255,0,0,1)");
  std::remove(gif.c_str());
  std::remove(png.c_str());
}

TEST(IncreaseBpp, KeepsEveryColour) {
  CPicture picture;
  // Nine pixels at 4 bpp end in the middle of a byte, which tests the last, half-used one.
  ASSERT_TRUE(picture.Create(9, 2, 4));
  for (uint32_t x = 0; x < 9; ++x) picture.SetPixelIndex(x, 1, uint8_t(x));
  picture.Palette()[3] = RgbQuad{1, 2, 3, 4};
  for (uint32_t bpp : {8u, 24u, 32u}) {
    CPicture deeper = picture;
    ASSERT_TRUE(IncreaseBpp(deeper, bpp));
    EXPECT_EQ(deeper.GetBpp(), bpp);
    for (uint32_t x = 0; x < 9; ++x) {
      RgbQuad want = picture.GetPixelColor(x, 1);
      // 24 bpp has no room for alpha, so entry 3, set to alpha 4 above, comes back opaque there
      // but keeps its 4 at 8 and 32 bpp.
      if (bpp == 24) want.alpha = 255;
      EXPECT_EQ(deeper.GetPixelColor(x, 1), want) << bpp << " " << x;
    }
  }
  // An equal depth is refused as well as one that is not supported, so callers have to check the
  // depth before asking.
  EXPECT_FALSE(IncreaseBpp(picture, 4));
  EXPECT_FALSE(IncreaseBpp(picture, 16));
}
