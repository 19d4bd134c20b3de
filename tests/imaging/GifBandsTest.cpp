// A frame of more than 256 colours goes into a GIF as bands, and other programs read it as written: every band
// has its control block, the bands before the last pass at once and stay, the last carries the frame's delay
// and disposal. ImageMagick's identify and -coalesce and gifsicle read the files back; so do we.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "OwnCodecPictures.h"
#include "TestPictures.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

constexpr uint32_t kSide = 64;

// Every pixel of its own colour: 4096 colours, so every frame needs many bands.
CPicture TrueColourFrame(uint32_t k) {
  CPicture frame;
  EXPECT_TRUE(frame.Create(kSide, kSide, 24));
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x)
      frame.SetPixelColor(x, y, RgbQuad{uint8_t(x * 4 + k * 50), uint8_t(y * 4), uint8_t((x ^ y) * 4 + k), 255});
  return frame;
}


// ImageMagick's delay and disposal of each image, in file order.
struct Shown {
  int delay;
  std::string disposal;
};
std::vector<Shown> Identify(const std::string& path) {
  std::istringstream lines(testpictures::CommandOutput("/usr/bin/identify -format '%T %D\\n' '" + path + "'"));
  std::vector<Shown> shown;
  for (Shown s; lines >> s.delay >> s.disposal;) shown.push_back(s);
  return shown;
}

// The canvas ImageMagick composes after image `index` of the file.
CPicture Coalesced(const std::string& path, size_t index) {
  const std::string out = path + ".ppm";
  testpictures::CommandOutput("/usr/bin/convert '" + path + "[0-" + std::to_string(index) + "]' -coalesce -delete 0--2 '" + out + "'");
  const std::vector<uint8_t> bytes = testpictures::ReadFile(out);
  std::remove(out.c_str());
  CPicture picture;
  EXPECT_TRUE(DecodePicture(kFormatPnm, bytes.data(), bytes.size(), picture)) << GetPictureError();
  return picture;
}

}  // namespace

TEST(GifBands, OtherProgramsShowTrueColourFramesAsWritten) {
  CPicture animation = TrueColourFrame(0);
  const uint32_t delays[] = {20, 30, 40};
  for (uint32_t k = 0; k < 3; ++k) {
    animation.Frames().push_back(TrueColourFrame(k));
    animation.Frames().back().SetFrameDelay(delays[k]);
  }
  const CPicture still = TrueColourFrame(1);
  for (const CPicture* picture : {&still, static_cast<const CPicture*>(&animation)}) {
    const bool animated = picture == &animation;
    SCOPED_TRACE(animated ? "animation" : "still");
    std::vector<uint8_t> gif;
    ASSERT_TRUE(EncodePicture(*picture, kFormatGif, gif)) << GetPictureError();
    const std::string path = testpictures::TempPath(animated ? "bands-animated.gif" : "bands-still.gif");
    testpictures::WriteFile(path, gif);

    // The bands of a frame before its last pass at once and stay; the last one ends the frame.
    const std::vector<Shown> shown = Identify(path);
    const size_t frames = animated ? 3 : 1;
    ASSERT_GT(shown.size(), 2 * frames);
    std::vector<size_t> lastBands;
    for (size_t i = 0; i < shown.size(); ++i) {
      const bool last = i + 1 == shown.size() || shown[i].delay != 0;
      if (last) {
        lastBands.push_back(i);
        EXPECT_EQ(shown[i].disposal, animated ? "Background" : "Undefined") << i;
      } else {
        EXPECT_EQ(shown[i].disposal, "None") << i;
      }
    }
    ASSERT_EQ(lastBands.size(), frames);
    const std::string info = testpictures::CommandOutput("gifsicle --info '" + path + "'");
    EXPECT_NE(info.find(std::to_string(shown.size()) + " images"), std::string::npos) << info;

    CPicture back;
    ASSERT_TRUE(DecodePicture(kFormatGif, gif.data(), gif.size(), back)) << GetPictureError();
    EXPECT_EQ(back.GetFrameCount(), animated ? 3u : 0u);
    for (size_t f = 0; f < frames; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      const CPicture& expected = animated ? picture->Frames()[f] : *picture;
      EXPECT_TRUE(owncodec::SamePixels(expected, Coalesced(path, lastBands[f])));
      if (animated) {
        EXPECT_EQ(shown[lastBands[f]].delay, int(delays[f]));
        EXPECT_EQ(back.Frames()[f].GetFrameDelay(), delays[f]);
        EXPECT_TRUE(owncodec::SamePixels(expected, back.Frames()[f]));
      } else {
        EXPECT_TRUE(owncodec::SamePixels(expected, back));
      }
    }
    std::remove(path.c_str());
  }
}
