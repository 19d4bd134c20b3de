// An animated GIF saved again repeats as often as the file said: its own count, or once where it had no
// repeat block. ImageMagick writes the files and gifsicle reads what we wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <string>

#include "TestPictures.h"
#include "imaging/MetadataSegments.h"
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

// A comment and an XMP packet of every length around the blocks' 255 bytes come back as they went, also in an
// animation, and a file cut anywhere inside them fails cleanly.
TEST(GifLoopCount, CommentsAndXmpComeBackWholeAndACutInThemFails) {
  for (const size_t length : {size_t(1), size_t(254), size_t(255), size_t(256), size_t(600)}) {
    SCOPED_TRACE(length);
    std::string packet = "<x:xmpmeta>";
    while (packet.size() + 12 < length + 11) packet += char('a' + packet.size() % 26);
    packet += "</x:xmpmeta>";
    const std::vector<uint8_t> text(length, '>');
    CPicture picture;
    ASSERT_TRUE(picture.Create(6, 4, 8));
    picture.RawSegments() = {RawSegment{0xFE, text},
                             MakeXmpSegment(reinterpret_cast<const uint8_t*>(packet.data()), packet.size())};
    CPicture animation = picture;
    animation.Frames() = {picture, picture};
    for (const CPicture* source : {&picture, &animation}) {
      std::vector<uint8_t> gif;
      ASSERT_TRUE(EncodePicture(*source, kFormatGif, gif)) << GetPictureError();
      CPicture back;
      ASSERT_TRUE(DecodePicture(kFormatGif, gif.data(), gif.size(), back)) << GetPictureError();
      std::vector<RawSegment> found = back.RawSegments();
      std::erase_if(found, [](const RawSegment& s) { return s.marker == 0; });  // an animation's repeat block
      EXPECT_EQ(found, picture.RawSegments());
    }
    std::vector<uint8_t> gif;
    ASSERT_TRUE(EncodePicture(picture, kFormatGif, gif));
    const size_t images = std::string(gif.begin(), gif.end()).rfind(',');
    for (size_t cut = 13; cut < images; cut += 7) {
      CPicture damaged;
      EXPECT_FALSE(DecodePicture(kFormatGif, gif.data(), cut, damaged)) << cut;
    }
  }
}
