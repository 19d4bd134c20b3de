/*
 * Tests how pictures become thumbnails and how a deposit's name selects the decoder. Sources are
 * mostly encoded in memory from one solid colour, turned into a thumbnail, decoded again and
 * checked by size and by single pixels. A thumbnail is a frame of 320 x 240 with the picture
 * centred on a light grey background, so a pixel's colour tells whether it lies in the picture or
 * beside it. Failures must give no bytes at all.
 */
#include "engine/details/Thumbnail.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/details/DepositImage.h"
#include "engine/details/PictureTypes.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "tests/imaging/RectangleMetafile.h"
#include "tests/imaging/SensorDng.h"

namespace {

// The fields run blue, green, red, so the 255 in third place is red, and {255, 0, 0, 255} further
// down is blue.
constexpr RgbQuad kRed{0, 0, 255, 255};
constexpr RgbQuad kBackground{240, 240, 240, 255};

std::vector<uint8_t> SolidPicture(uint32_t width, uint32_t height, int format, RgbQuad color = kRed) {
  CPicture picture;
  EXPECT_TRUE(picture.Create(width, height, 24));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, color);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(EncodePicture(picture, format, bytes));
  return bytes;
}

// Compares the three colours and leaves out the fourth field. It is for JPEG, which does not keep
// colours exactly, and for shrunk rows.
bool Near(RgbQuad a, RgbQuad b, int tolerance) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

// The thumbnail of a picture in `format`, made as `thumbnailFormat` (1 JPEG, 2 PNG) and decoded; empty when
// there is none.
CPicture ThumbnailOf(const std::vector<uint8_t>& bytes, int format, uint32_t thumbnailFormat) {
  std::vector<uint8_t> thumbnail;
  CPicture result;
  // The picture returned here was never created; callers tell it apart with IsValid.
  if (!MakeThumbnail(bytes.data(), bytes.size(), format, thumbnailFormat, thumbnail)) return result;
  EXPECT_TRUE(DecodePicture(thumbnailFormat == 1 ? kFormatJpeg : kFormatPng, thumbnail.data(), thumbnail.size(), result));
  EXPECT_EQ(result.GetWidth(), 320u);
  EXPECT_EQ(result.GetHeight(), 240u);
  return result;
}

}  // namespace

// Letter case does not matter and the last extension decides. A dot in a folder name, as in
// C:\my.png\file, is no extension, and 0 means no picture type.
TEST(PictureTypes, WholeExtensionsOnly) {
  const std::pair<const char16_t*, int> cases[] = {
      {u"Photo.JPG", kFormatJpeg}, {u"a.b.JPEG", kFormatJpeg}, {u"\\dir.d\\pic.Png", kFormatPng},
      {u"x.CR2", kFormatRaw},      {u"icon.cur", kFormatIco},  {u"scan.tiff", kFormatTiff},
      {u"archive.tar.gz", 0},      {u"README", 0},             {u"a.c", 0},
      {u"trailing.", 0},           {u"x.pbm", 0},              {u"C:\\my.png\\file", 0},
      {u"x.jp", 0},                {u"x.jpgx", 0},             {u"", 0},
  };
  // A failure prints the length of the name to identify the case.
  for (const auto& [name, type] : cases) EXPECT_EQ(ImageTypeFromExtension(name), type) << std::u16string_view(name).size();
}

TEST(Thumbnail, FitsAndCentresOnTheBackground) {
  struct Case {
    uint32_t width, height;
    uint32_t left, top, contentWidth, contentHeight;
  };
  // 1000 x 200 shrinks by 0.32 to 320 x 64, with (240 - 64) / 2 = 88 rows above. 100 x 50 is not
  // enlarged and sits at 110, 95. 5000 x 2 would come out less than one row high and is kept at
  // one, at row (240 - 1) / 2 = 119.
  const Case cases[] = {
      {640, 480, 0, 0, 320, 240},  {1000, 200, 0, 88, 320, 64}, {200, 1000, 136, 0, 48, 240},
      {100, 50, 110, 95, 100, 50}, {5000, 2, 0, 119, 320, 1},   {3, 4000, 159, 0, 1, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const std::vector<uint8_t> png = SolidPicture(c.width, c.height, kFormatPng);
    std::vector<uint8_t> thumbnail;
    ASSERT_TRUE(MakeThumbnail(png.data(), png.size(), kFormatPng, 2, thumbnail));
    CPicture result;
    ASSERT_TRUE(DecodePicture(kFormatPng, thumbnail.data(), thumbnail.size(), result));
    ASSERT_EQ(result.GetWidth(), 320u);
    ASSERT_EQ(result.GetHeight(), 240u);
    for (uint32_t y = 0; y < 240; ++y) {
      // Looks at the frame's outer columns, the first and last column of the picture and the one
      // just after it, over all rows. Where the picture fills the width that last one is 320,
      // outside the frame, and is skipped.
      for (uint32_t x : {0u, c.left, c.left + c.contentWidth - 1, c.left + c.contentWidth, 319u}) {
        if (x >= 320) continue;
        const bool inside = x >= c.left && x < c.left + c.contentWidth && y >= c.top && y < c.top + c.contentHeight;
        ASSERT_EQ(result.GetPixelColor(x, y), inside ? kRed : kBackground) << x << "," << y;
      }
    }
  }
}

// A 4000 x 6000 PNG of ImageMagick's, red above blue, needs more than the thumbnails' memory ceiling to hold
// whole: its rows are shrunk as they come, and the thumbnail shows both halves in place.
TEST(Thumbnail, APngTooLargeToHoldWholeGetsOne) {
  // The process id keeps test programs running at the same time from sharing the file.
  const std::string path = testing::TempDir() + "/cofrix-large-" + std::to_string(::getpid()) + ".png";
  ASSERT_EQ(std::system(("convert -size 4000x3000 xc:red -size 4000x3000 xc:blue -append -depth 8 PNG24:'" + path +
                         "'").c_str()),
            0);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  // Makes sure of the premise: 72,000,000 bytes must exceed the ceiling, or the test would pass by
  // the ordinary way of decoding.
  ASSERT_GT(uint64_t(4000) * 6000 * 3, kPreviewMaxBytes);
  const CPicture result = ThumbnailOf(png, kFormatPng, 2);
  ASSERT_TRUE(result.IsValid()) << "no thumbnail";
  // 160 x 240 in the middle: red rows 0..119, blue below, the background beside.
  EXPECT_TRUE(Near(result.GetPixelColor(160, 40), kRed, 2));
  EXPECT_TRUE(Near(result.GetPixelColor(160, 200), RgbQuad{255, 0, 0, 255}, 2));
  EXPECT_EQ(result.GetPixelColor(40, 120), kBackground);
  // The picture covers columns 80 to 239, so 81 and 238 lie one column inside its edges.
  EXPECT_TRUE(Near(result.GetPixelColor(81, 10), kRed, 2));
  EXPECT_TRUE(Near(result.GetPixelColor(238, 230), RgbQuad{255, 0, 0, 255}, 2));
}

TEST(Thumbnail, JpegFormatAndFailures) {
  // A large JPEG goes through the shrinking decoder and still fills the frame exactly.
  const std::vector<uint8_t> jpeg = SolidPicture(1600, 1200, kFormatJpeg);
  CPicture result = ThumbnailOf(jpeg, kFormatJpeg, 1);
  ASSERT_TRUE(result.IsValid());
  std::vector<uint8_t> thumbnail;
  // 1600 x 1200 has the frame's own proportions, so even the corner must show the picture and not
  // the background.
  EXPECT_TRUE(Near(result.GetPixelColor(160, 120), kRed, 8));
  EXPECT_TRUE(Near(result.GetPixelColor(0, 0), kRed, 8));

  const std::vector<uint8_t> small = SolidPicture(20, 10, kFormatJpeg);
  ASSERT_TRUE(MakeThumbnail(small.data(), small.size(), kFormatJpeg, 1, thumbnail));
  ASSERT_TRUE(DecodePicture(kFormatJpeg, thumbnail.data(), thumbnail.size(), result));
  // 20 x 10 stays at its size in the middle, columns 150 to 169 and rows 115 to 124, which leaves
  // 5, 5 in the background.
  EXPECT_TRUE(Near(result.GetPixelColor(5, 5), kBackground, 4));

  const std::vector<uint8_t> garbage(1000, 0x55);
  // In turn: JPEG bytes given as PNG, type 0, thumbnail format 3, which is neither JPEG nor PNG,
  // and bytes that are no picture.
  const std::tuple<const std::vector<uint8_t>*, int, uint32_t> failures[] = {
      {&jpeg, kFormatPng, 2}, {&jpeg, 0, 2}, {&jpeg, kFormatJpeg, 3}, {&garbage, kFormatJpeg, 1}};
  for (const auto& [bytes, type, format] : failures) {
    // Bytes put in beforehand show that a failure empties the output and does not just leave it
    // alone.
    thumbnail.assign(5, 1);
    EXPECT_FALSE(MakeThumbnail(bytes->data(), bytes->size(), type, format, thumbnail));
    EXPECT_TRUE(thumbnail.empty());
  }
}

// The types of the packaged libraries besides JPEG and PNG: each gives a thumbnail of its picture; an enhanced
// metafile has no renderer and gives none, so the list keeps its type picture.
TEST(Thumbnail, LibraryTypesAndEnhancedMetafiles) {
  // The smallest header of an enhanced metafile: record type 1, its size of 88 bytes and the
  // signature " EMF" at offset 40. That is enough to be recognised, with nothing in it to draw.
  std::vector<uint8_t> emf(88, 0);
  emf[0] = 1, emf[4] = 88;
  std::memcpy(emf.data() + 40, " EMF", 4);
  const struct {
    int type;
    std::vector<uint8_t> bytes;
    bool thumbnail;
  } cases[] = {
      {kFormatJp2, SolidPicture(1600, 1200, kFormatJp2), true},
      {kFormatMng, SolidPicture(640, 480, kFormatMng), true},
      {kFormatRaw, sensordng::Make(128, 96, 40000, 4000, testing::TempDir() + "/thumbnail_sensor.dng"), true},
      {kFormatWmf, metafile::RectangleMetafile(100, 50, 96), true},
      {kFormatWmf, emf, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<uint8_t> thumbnail;
    ASSERT_EQ(MakeThumbnail(c.bytes.data(), c.bytes.size(), c.type, 2, thumbnail), c.thumbnail);
    // An enhanced metafile ends here, since it leaves no thumbnail to decode.
    if (!c.thumbnail) continue;
    CPicture result;
    ASSERT_TRUE(DecodePicture(kFormatPng, thumbnail.data(), thumbnail.size(), result));
    EXPECT_EQ(result.GetWidth(), kThumbnailWidth);
    EXPECT_EQ(result.GetHeight(), kThumbnailHeight);
    EXPECT_GT(result.GetPixelColor(kThumbnailWidth / 2, kThumbnailHeight / 2).red, 200);
  }
}

// The extension alone chooses the decoder, in either letter case. The same PNG bytes give no
// picture under .txt, which is no picture type, nor under .jpg, where the JPEG decoder refuses
// them; an empty deposit gives none either.
TEST(DepositImage, DecodesByTheDepositsExtension) {
  const std::vector<uint8_t> png = SolidPicture(7, 3, kFormatPng);
  std::unique_ptr<CPicture> picture = DecodeDepositImage(u"\\Photos\\shot.PNG", png.data(), png.size());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 7u);
  EXPECT_EQ(picture->GetType(), kFormatPng);
  EXPECT_EQ(DecodeDepositImage(u"\\notes.txt", png.data(), png.size()), nullptr);
  EXPECT_EQ(DecodeDepositImage(u"\\shot.jpg", png.data(), png.size()), nullptr);
  EXPECT_EQ(DecodeDepositImage(u"\\shot.png", png.data(), 0), nullptr);
}
