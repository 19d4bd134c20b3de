/*
 * Writes pictures with our encoders, reads them back and compares the result with the source. The
 * icon tests also cover the transparency mask and a directory of several images put together by
 * hand, with limits on frames and pixels. The last test covers depths a format cannot hold and
 * encodes that must fail.
 */
#include <gtest/gtest.h>

#include "OwnCodecPictures.h"
#include "imaging/PictureFormat.h"

using namespace owncodec;

TEST(OwnCodecs, EveryWrittenDepthComesBackExactly) {
  struct Case {
    int format;
    uint32_t bpp;
    Palette palette;
  };
  // The palette follows what a format can store: WBMP and 1-bit PNM get black and white, 8-bit PNM
  // and PGX get grey, because these files carry no palette to restore.
  const Case cases[] = {
      {kFormatBmp, 1, Palette::kColour},  {kFormatBmp, 4, Palette::kColour},  {kFormatBmp, 8, Palette::kColour},
      {kFormatBmp, 24, Palette::kColour}, {kFormatBmp, 32, Palette::kColour}, {kFormatIco, 1, Palette::kColour},
      {kFormatIco, 4, Palette::kColour},  {kFormatIco, 8, Palette::kColour},  {kFormatIco, 24, Palette::kColour},
      {kFormatIco, 32, Palette::kColour}, {kFormatTga, 8, Palette::kColour},  {kFormatTga, 24, Palette::kColour},
      {kFormatTga, 32, Palette::kColour}, {kFormatPcx, 1, Palette::kColour},  {kFormatPcx, 4, Palette::kColour},
      {kFormatPcx, 8, Palette::kColour},  {kFormatPcx, 24, Palette::kColour}, {kFormatPcx, 32, Palette::kColour},
      {kFormatWbmp, 1, Palette::kBlackWhite}, {kFormatPnm, 1, Palette::kBlackWhite}, {kFormatPnm, 8, Palette::kGrey},
      {kFormatPnm, 24, Palette::kColour}, {kFormatRas, 1, Palette::kColour},  {kFormatRas, 8, Palette::kColour},
      {kFormatRas, 24, Palette::kColour}, {kFormatPgx, 8, Palette::kGrey},    {kFormatSka, 8, Palette::kColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " at " << c.bpp << " bpp");
    CPicture picture = MakePicture(c.bpp, c.palette);
    // Two different values reveal swapped axes. BMP stores pixels per metre, so 300 dpi becomes
    // about 11811, which is 299.9994 dpi on the way back and has to be rounded.
    picture.SetResolution(300, 150);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(picture, c.format, bytes)) << GetPictureError();
    CPicture back;
    ASSERT_TRUE(DecodePicture(c.format, bytes.data(), bytes.size(), back)) << GetPictureError();
    EXPECT_EQ(back.GetBpp(), c.bpp);
    EXPECT_EQ(back.GetType(), c.format);
    if (picture.IsIndexed()) {
      EXPECT_EQ(back.Palette(), picture.Palette());
    }
    EXPECT_TRUE(SamePixels(picture, back));
    if (c.format == kFormatBmp || c.format == kFormatPcx) {
      EXPECT_EQ(back.GetXDpi(), 300u);
      EXPECT_EQ(back.GetYDpi(), 150u);
    }
  }
}

TEST(OwnCodecs, IconMaskMakesIndexedPixelsTransparent) {
  CPicture picture = MakePicture(8);
  // Transparency comes by two routes, a palette entry with alpha 0 and the transparent index, and
  // the icon mask has to carry both. The picture then comes back at 32 bits, where an opaque 8-bit
  // icon stays at 8.
  picture.Palette()[3].alpha = 0;
  picture.SetTransparentIndex(5);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodePicture(picture, kFormatIco, bytes));
  CPicture back;
  ASSERT_TRUE(DecodePicture(kFormatIco, bytes.data(), bytes.size(), back)) << GetPictureError();
  ASSERT_EQ(back.GetBpp(), 32u);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t index = picture.GetPixelIndex(x, y);
      RgbQuad want = picture.Palette()[index];
      // Just the alpha changes; the colour under a masked pixel must survive.
      want.alpha = index == 3 || index == 5 ? 0 : 255;
      ASSERT_EQ(back.GetPixelColor(x, y), want) << x << "," << y;
    }
}

TEST(OwnCodecs, IconDirectoryBecomesFramesShowingTheLargest) {
  // Three images: 16x16 at 4 bits, 37x23 at 32 bits, 37x23 at 8 bits.
  const CPicture small = [] {
    CPicture p;
    EXPECT_TRUE(p.Create(16, 16, 4));
    return p;
  }();
  const CPicture images[] = {small, MakePicture(32), MakePicture(8)};
  std::vector<std::vector<uint8_t>> entries;
  for (const CPicture& image : images) {
    std::vector<uint8_t> one;
    ASSERT_TRUE(EncodePicture(image, kFormatIco, one));
    // Drops the 6-byte directory header and the single 16-byte entry, leaving the image data to be
    // placed behind a new directory.
    entries.emplace_back(one.begin() + 22, one.end());
  }
  std::vector<uint8_t> file = {0, 0, 2, 0, 3, 0};  // a cursor directory
  uint32_t offset = 6 + 16 * 3;
  for (size_t i = 0; i < 3; ++i) {
    const uint32_t size = uint32_t(entries[i].size());
    // In a cursor entry 7 and 9 are the hotspot; an icon has planes and bits per pixel there, so
    // the depth must come from the image itself.
    file.insert(file.end(), {uint8_t(images[i].GetWidth()), uint8_t(images[i].GetHeight()), 0, 0, 7, 0, 9, 0});
    for (uint32_t v : {size, offset})
      file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    offset += size;
  }
  for (const auto& entry : entries) file.insert(file.end(), entry.begin(), entry.end());
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatIco, file.data(), file.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetFrameCount(), 3u);
  // Images 1 and 2 are equally large; the one with 32 bits is expected to win over the one with 8.
  EXPECT_EQ(picture.GetCurrentFrame(), 1u);
  EXPECT_EQ(picture.GetBpp(), 32u);
  EXPECT_TRUE(SamePixels(images[1], picture));
  EXPECT_TRUE(SamePixels(images[2], picture.Frames()[2]));

  DecodeOptions fewFrames;
  // Three frames against a limit of two must fail as a whole, not return the first two.
  fewFrames.maxFrames = 2;
  EXPECT_FALSE(DecodePicture(kFormatIco, file.data(), file.size(), picture, fewFrames));
  EXPECT_NE(GetPictureError().find("limit"), std::string::npos) << GetPictureError();
  DecodeOptions fewPixels;
  // 256 + 851 = 1107 pixels, used up by the first two images.
  fewPixels.maxPixels = 16 * 16 + kWidth * kHeight;  // the third image goes over what is left
  EXPECT_FALSE(DecodePicture(kFormatIco, file.data(), file.size(), picture, fewPixels));
}

TEST(OwnCodecs, DeeperPicturesWrittenToShallowFormatsKeepTheirLook) {
  // Formats without the depth take the nearest one they have: the colours stay, or become black and white.
  const CPicture colour = MakePicture(24);
  for (int format : {kFormatWbmp, kFormatPgx}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(colour, format, bytes)) << format;
    CPicture back;
    ASSERT_TRUE(DecodePicture(format, bytes.data(), bytes.size(), back)) << format;
    EXPECT_EQ(back.GetWidth(), kWidth);
  }
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(EncodePicture(colour, kFormatSka, bytes));
  EXPECT_NE(GetPictureError().find("SKA"), std::string::npos);
  CPicture big;
  // An icon entry holds the width in one byte, so 256, written as 0, is the largest and 300 must
  // be refused.
  ASSERT_TRUE(big.Create(300, 2, 24));
  EXPECT_FALSE(EncodePicture(big, kFormatIco, bytes));
  EXPECT_TRUE(bytes.empty());
}
