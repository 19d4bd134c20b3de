// MNG and JNG through libmng: the frames and delays of ImageMagick's animations, JNG, and our files of one frame and of
// every frame of an animation read back exactly, by ourselves and by ImageMagick.
#include <gtest/gtest.h>

#include "OwnCodecPictures.h"
#include "TestPictures.h"
#include "imaging/PictureFormat.h"

namespace {

using owncodec::MakePicture;
using owncodec::SamePixels;

// ImageMagick's file of the given solid frames of 6 x 4 pixels; `options` (such as "-delay 20") come first.
std::vector<uint8_t> MagickFile(const std::vector<std::string>& colours, const std::string& options,
                                const std::string& output) {
  const std::string out = testpictures::TempPath(output);
  std::string command = "/usr/bin/convert " + options + " -size 6x4";
  for (const std::string& colour : colours) command += " xc:" + colour;
  command += " '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<uint8_t> bytes = testpictures::ReadFile(out);
  std::remove(out.c_str());
  return bytes;
}

}  // namespace

TEST(MngCodec, ReadsTheFramesAndDelaysOfAnimations) {
  struct Case {
    const char* name;
    std::string options;
    std::vector<uint32_t> delays;  // the last frame of a file that does not loop shows for good: no delay
  };
  const Case cases[] = {
      {"looping", "-delay 20", {20, 20, 20}},
      {"delays of their own", "-delay 20 -loop 0", {20, 20, 20}},
      {"once", "-delay 50 -loop 1", {50, 50, 0}},  // ImageMagick writes its delays in ticks of the largest fit
  };
  const RgbQuad colours[] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = MagickFile({"red", "lime", "blue"}, c.options, "anim.mng");
    CPicture picture;
    ASSERT_TRUE(DecodePicture(kFormatMng, bytes.data(), bytes.size(), picture)) << GetPictureError();
    ASSERT_EQ(picture.GetFrameCount(), 3u);
    for (uint32_t f = 0; f < 3; ++f) {
      const CPicture& frame = picture.Frames()[f];
      EXPECT_EQ(frame.GetWidth(), 6u);
      EXPECT_EQ(frame.GetBpp(), 24u);
      EXPECT_EQ(frame.GetPixelColor(5, 3), colours[f]) << f;
      EXPECT_EQ(frame.GetFrameDelay(), c.delays[f]) << f;
    }
    EXPECT_EQ(picture.GetPixelColor(0, 0), colours[0]);
  }
}

TEST(MngCodec, ReadsJng) {
  const std::vector<uint8_t> bytes = MagickFile({"'rgb(200,100,50)'"}, "-quality 95", "one.jng");
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatMng, bytes.data(), bytes.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetWidth(), 6u);
  EXPECT_EQ(picture.GetHeight(), 4u);
  EXPECT_EQ(picture.GetFrameCount(), 0u);
  CPicture solid;
  solid.Create(6, 4, 24);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 6; ++x) solid.SetPixelColor(x, y, RgbQuad{50, 100, 200, 255});
  EXPECT_TRUE(SamePixels(solid, picture, 4));
}

TEST(MngCodec, WritesOneFrameThatReadsBackExactly) {
  for (const uint32_t bpp : {8u, 24u, 32u}) {
    SCOPED_TRACE(bpp);
    const CPicture picture = MakePicture(bpp);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(picture, kFormatMng, bytes)) << GetPictureError();
    CPicture back;
    ASSERT_TRUE(DecodePicture(kFormatMng, bytes.data(), bytes.size(), back)) << GetPictureError();
    // libmng composes the image onto a clear canvas, so a pixel of no opacity keeps no colour.
    CPicture shown = picture;
    for (uint32_t y = 0; y < shown.GetHeight(); ++y)
      for (uint32_t x = 0; x < shown.GetWidth(); ++x)
        if (shown.GetPixelColor(x, y).alpha == 0) shown.SetPixelColor(x, y, RgbQuad{0, 0, 0, 0});
    EXPECT_TRUE(SamePixels(shown, back));
    EXPECT_EQ(back.GetBpp(), bpp == 32 ? 32u : 24u);
    // ImageMagick reads the same pixels.
    const std::string mng = testpictures::TempPath("ours.mng"), png = testpictures::TempPath("ours.png");
    testpictures::WriteFile(mng, bytes);
    const std::string command = "/usr/bin/convert '" + mng + "' 'PNG32:" + png + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> magick = testpictures::ReadFile(png);
    std::remove(mng.c_str()), std::remove(png.c_str());
    CPicture theirs;
    ASSERT_TRUE(DecodePicture(kFormatPng, magick.data(), magick.size(), theirs)) << GetPictureError();
    EXPECT_TRUE(SamePixels(picture, theirs));
  }
}

TEST(MngCodec, WritesEveryFrameOfAnAnimationWithItsDelay) {
  for (const uint32_t bpp : {24u, 32u}) {
    SCOPED_TRACE(bpp);
    CPicture animation = MakePicture(bpp);
    const uint32_t delays[] = {20, 30, 40};
    for (uint32_t f = 0; f < 3; ++f) {
      CPicture frame = MakePicture(bpp);
      for (uint32_t x = 0; x < frame.GetWidth(); ++x) frame.SetPixelColor(x, f, RgbQuad{0, uint8_t(80 * f), 255, 255});
      frame.SetFrameDelay(delays[f]);
      animation.Frames().push_back(frame);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(animation, kFormatMng, bytes)) << GetPictureError();
    CPicture back;
    ASSERT_TRUE(DecodePicture(kFormatMng, bytes.data(), bytes.size(), back)) << GetPictureError();
    ASSERT_EQ(back.GetFrameCount(), 3u);
    // ImageMagick reads the frames (its reader takes no delay from the frame chunks, not even from its own files).
    const std::string mng = testpictures::TempPath("frames.mng"), count = mng + ".txt";
    testpictures::WriteFile(mng, bytes);
    const std::string identify = "/usr/bin/identify -format '%w ' '" + mng + "' > '" + count + "'";
    ASSERT_EQ(std::system(identify.c_str()), 0);
    const std::vector<uint8_t> widths = testpictures::ReadFile(count);
    EXPECT_EQ(std::string(widths.begin(), widths.end()), "37 37 37 ");
    for (uint32_t f = 0; f < 3; ++f) {
      SCOPED_TRACE(f);
      CPicture shown = animation.Frames()[f];
      for (uint32_t y = 0; y < shown.GetHeight(); ++y)
        for (uint32_t x = 0; x < shown.GetWidth(); ++x)
          if (shown.GetPixelColor(x, y).alpha == 0) shown.SetPixelColor(x, y, RgbQuad{0, 0, 0, 0});
      EXPECT_TRUE(SamePixels(shown, back.Frames()[f]));
      EXPECT_EQ(back.Frames()[f].GetFrameDelay(), delays[f]);
      // ImageMagick shows the same frame; behind one with alpha it puts a background of its own.
      if (bpp == 32) continue;
      const std::string png = testpictures::TempPath("frame.png");
      const std::string command = "/usr/bin/convert '" + mng + "[" + std::to_string(f) + "]' 'PNG32:" + png + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      const std::vector<uint8_t> magick = testpictures::ReadFile(png);
      std::remove(png.c_str());
      CPicture theirs;
      ASSERT_TRUE(DecodePicture(kFormatPng, magick.data(), magick.size(), theirs)) << GetPictureError();
      EXPECT_TRUE(SamePixels(animation.Frames()[f], theirs));
    }
    std::remove(mng.c_str()), std::remove(count.c_str());
  }
}
