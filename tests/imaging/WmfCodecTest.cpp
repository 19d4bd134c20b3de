// Windows metafiles through libwmf: a hand-assembled placeable metafile of one filled rectangle renders to the
// expected pixels, hostile frames are capped, and enhanced metafiles fail with their own error.
#include <gtest/gtest.h>

#include <cstring>

#include "RectangleMetafile.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/WmfCodec.h"

namespace {

using metafile::RectangleMetafile;

// Rendering runs in a child against a time limit; a busy machine may take far longer than a real one, so the
// limit here only guards against a hang.
DecodeOptions Unhurried() {
  DecodeOptions options;
  options.childSeconds = 600;
  return options;
}

}  // namespace

TEST(WmfCodec, RendersAPlaceableRectangle) {
  const std::vector<uint8_t> file = RectangleMetafile(100, 50, 96);
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatWmf, file.data(), file.size(), picture, Unhurried())) << GetPictureError();
  ASSERT_EQ(picture.GetWidth(), 100u);
  ASSERT_EQ(picture.GetHeight(), 50u);
  const RgbQuad red{0, 0, 255, 255}, white{255, 255, 255, 255};
  for (uint32_t y = 0; y < 50; ++y)
    for (uint32_t x = 0; x < 100; ++x) {
      if (x == 20 || x == 80 || y == 10 || y == 40) continue;  // the edges belong to the renderer
      const bool inside = x > 20 && x < 80 && y > 10 && y < 40;
      ASSERT_EQ(picture.GetPixelColor(x, y), inside ? red : white) << x << "," << y;
    }
  // At 1440 units an inch (the usual twips) the same frame is 15 times smaller.
  const std::vector<uint8_t> twips = RectangleMetafile(1500, 750, 1440);
  ASSERT_TRUE(DecodePicture(kFormatWmf, twips.data(), twips.size(), picture, Unhurried())) << GetPictureError();
  EXPECT_EQ(picture.GetWidth(), 100u);
  EXPECT_EQ(picture.GetHeight(), 50u);
  // Without the placeable header only the drawing itself has an extent: the rectangle fills the picture.
  const std::vector<uint8_t> bare = RectangleMetafile(100, 50, 0);
  ASSERT_TRUE(DecodePicture(kFormatWmf, bare.data(), bare.size(), picture, Unhurried())) << GetPictureError();
  EXPECT_EQ(picture.GetPixelColor(picture.GetWidth() / 2, picture.GetHeight() / 2), red);
  EXPECT_EQ(picture.GetPixelColor(1, 1), red);
}

TEST(WmfCodec, HugeFramesAreCappedAndOtherFilesRefused) {
  const std::vector<uint8_t> huge = RectangleMetafile(32000, 16000, 96);
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatWmf, huge.data(), huge.size(), picture, Unhurried())) << GetPictureError();
  EXPECT_EQ(picture.GetWidth(), kMaxWmfSide);
  EXPECT_EQ(picture.GetHeight(), kMaxWmfSide / 2);
  DecodeOptions small = Unhurried();
  small.maxPixels = 20000;
  ASSERT_TRUE(DecodePicture(kFormatWmf, huge.data(), huge.size(), picture, small)) << GetPictureError();
  EXPECT_LE(uint64_t(picture.GetWidth()) * picture.GetHeight(), 20000u);
  EXPECT_NEAR(double(picture.GetWidth()) / picture.GetHeight(), 2.0, 0.02);

  std::vector<uint8_t> emf(88, 0);
  emf[0] = 1, emf[4] = 88;
  std::memcpy(emf.data() + 40, " EMF", 4);
  const std::vector<uint8_t> whole = RectangleMetafile(100, 50, 96);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"enhanced metafile", emf, "EMF: "},
      {"text", std::vector<uint8_t>(64, 'x'), "WMF: not a metafile"},
      {"cut in the records", std::vector<uint8_t>(whole.begin(), whole.begin() + 60), "WMF: "},
      {"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 22), "WMF: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodePicture(kFormatWmf, c.bytes.data(), c.bytes.size(), picture, Unhurried()));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_EQ(GetPictureError().rfind(c.error, 0), 0u) << GetPictureError();
  }
}
