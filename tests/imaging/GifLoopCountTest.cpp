// An animated GIF saved again repeats as often as the file said: its own count, or once where it had no
// repeat block. ImageMagick writes the files and gifsicle reads what we wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestPictures.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

using testpictures::CommandOutput;
using testpictures::ReadFile;
using testpictures::TempPath;
using testpictures::WriteFile;

namespace {

// gifsicle's words for the repeat block, empty without one.
std::string LoopWords(const std::string& path) {
  const std::string info = CommandOutput("gifsicle --info '" + path + "'");
  const size_t at = info.find("loop ");
  return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
}

TEST(GifLoopCount, ASavedAnimationRepeatsAsTheFileSaid) {
  struct Case {
    const char* made;  // how ImageMagick or gifsicle leaves the file
    bool block;  // the file has a repeat block
  } const cases[] = {
      {"-loop 3", true},
      {"-loop 0", true},
      {"", false},  // ImageMagick's default writes the block; gifsicle takes it away below
  };
  const std::string source = TempPath("loop-source.gif"), saved = TempPath("loop-saved.gif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    std::string make = std::string("convert -delay 20 -size 12x8 xc:red xc:blue ") + c.made + " '" + source + "'";
    if (*c.made == '\0') make += " && gifsicle -b --no-loopcount '" + source + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string loop = LoopWords(source);
    ASSERT_EQ(loop.empty(), !c.block) << loop;
    const std::vector<uint8_t> bytes = ReadFile(source);
    CPicture picture;
    ASSERT_TRUE(DecodePicture(kFormatGif, bytes.data(), bytes.size(), picture)) << GetPictureError();
    ASSERT_EQ(picture.GetFrameCount(), 2u);
    std::vector<uint8_t> out;
    ASSERT_TRUE(EncodePicture(picture, kFormatGif, out)) << GetPictureError();
    WriteFile(saved, out);
    EXPECT_EQ(LoopWords(saved), loop);
  }
  std::remove(source.c_str());
  std::remove(saved.c_str());
}

}  // namespace
