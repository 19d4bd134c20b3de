// The memory ceiling of a decode, in bytes: every codec refuses a picture (all frames together) that needs more
// before it composes or allocates, and says so; callers that take a smaller picture get one that fits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

CPicture Pattern(uint32_t width, uint32_t height, uint32_t bpp) {
  CPicture picture;
  EXPECT_TRUE(picture.Create(width, height, bpp));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      picture.SetPixelColor(x, y, RgbQuad{uint8_t(x * 7), uint8_t(y * 5), uint8_t((x ^ y) * 3), 255});
  return picture;
}

std::vector<uint8_t> Encode(const CPicture& picture, int format) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(EncodePicture(picture, format, bytes)) << GetPictureError();
  return bytes;
}

// Eight frames of 64 x 64 in 32 bits: 128 KiB of frames, and the canvas beside them.
CPicture Animation() {
  CPicture picture = Pattern(64, 64, 24);
  for (uint32_t f = 0; f < 8; ++f) {
    CPicture frame = Pattern(64, 64, 24);
    frame.SetPixelColor(f, f, RgbQuad{0, 0, 255, 255});
    frame.SetFrameDelay(10);
    picture.Frames().push_back(frame);
  }
  return picture;
}

}  // namespace

TEST(MemoryCeiling, EveryCodecRefusesWhatExceedsItBeforeAllocating) {
  const CPicture rgb = Pattern(256, 256, 24);  // 192 KiB of pixels
  const std::vector<uint8_t> gif = Encode(Animation(), kFormatGif);
  struct Case {
    const char* name;
    int format;
    std::vector<uint8_t> bytes;
    uint64_t enough, tooLittle;
  };
  constexpr uint64_t kFrame = 64 * 64 * 4, kPixels = 192 << 10;
  const Case cases[] = {
      {"PNG", kFormatPng, Encode(rgb, kFormatPng), kPixels, kPixels - 1},
      {"JPEG", kFormatJpeg, Encode(rgb, kFormatJpeg), kPixels, kPixels - 1},
      {"TIFF", kFormatTiff, Encode(rgb, kFormatTiff), kPixels, kPixels - 1},
      {"PNM", kFormatPnm, Encode(rgb, kFormatPnm), kPixels, kPixels - 1},
      {"BMP", kFormatBmp, Encode(rgb, kFormatBmp), kPixels, kPixels - 1},
      // Eight frames, the canvas, the canvas kept for disposal and the copy handed out.
      {"GIF", kFormatGif, gif, 11 * kFrame + 4096, 10 * kFrame},
      {"MNG", kFormatMng, Encode(Animation(), kFormatMng), 1 << 20, 9 * kFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeOptions options;
    options.maxBytes = c.enough;
    CPicture picture;
    ASSERT_TRUE(DecodePicture(c.format, c.bytes.data(), c.bytes.size(), picture, options)) << GetPictureError();
    options.maxBytes = c.tooLittle;
    EXPECT_FALSE(DecodePicture(c.format, c.bytes.data(), c.bytes.size(), picture, options));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_EQ(GetPictureError().rfind(std::string(c.name) + ": ", 0), 0u) << GetPictureError();
    EXPECT_NE(GetPictureError().find("exceeds the limit"), std::string::npos) << GetPictureError();
  }

  // The frames of a GIF are counted from its blocks, before any image is decoded: a damaged first image is
  // never reached.
  std::vector<uint8_t> damaged = gif;
  ASSERT_EQ(gif[10] & 0x80, 0);  // no global colour table
  size_t at = 13;
  while (at + 1 < damaged.size() && damaged[at] == 0x21) {
    for (at += 2; at < damaged.size() && damaged[at] != 0;) at += damaged[at] + 1u;
    ++at;
  }
  ASSERT_EQ(damaged[at], 0x2C);
  ASSERT_NE(damaged[at + 9] & 0x80, 0);  // its own colour table, then the code size
  damaged[at + 10 + (size_t(3) << ((damaged[at + 9] & 7) + 1))] = 0xFF;
  DecodeOptions tight;
  tight.maxBytes = 64 << 10;
  CPicture picture;
  EXPECT_FALSE(DecodePicture(kFormatGif, damaged.data(), damaged.size(), picture, tight));
  EXPECT_NE(GetPictureError().find("exceeds the limit"), std::string::npos) << GetPictureError();

  // A declared size beyond the pixel ceiling says so for PNG as for the others.
  tight = DecodeOptions{};
  tight.maxPixels = 256 * 255;
  EXPECT_FALSE(DecodePicture(kFormatPng, cases[0].bytes.data(), cases[0].bytes.size(), picture, tight));
  EXPECT_NE(GetPictureError().find("exceeds the limit"), std::string::npos) << GetPictureError();
}

TEST(MemoryCeiling, SmallerPicturesComeWhereTheCodecCanReduce) {
  const CPicture big = Pattern(2048, 1536, 24);
  // What 1024 x 768 takes does not fit: JPEG's 2.25 MiB of pixels, JPEG 2000's 12 MiB of samples and pixels.
  struct Case {
    const char* name;
    int format;
    std::vector<uint8_t> bytes;
    uint64_t ceiling;
  };
  const Case cases[] = {{"JPEG", kFormatJpeg, Encode(big, kFormatJpeg), 2 << 20},
                        {"JP2", kFormatJp2, Encode(big, kFormatJp2), 4 << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeOptions options;
    options.minWidth = 1024, options.minHeight = 768;
    CPicture picture;
    ASSERT_TRUE(DecodePicture(c.format, c.bytes.data(), c.bytes.size(), picture, options)) << GetPictureError();
    EXPECT_EQ(picture.GetWidth(), 1024u);
    options.maxBytes = c.ceiling;
    PictureSize stored;
    ASSERT_TRUE(DecodePicture(c.format, c.bytes.data(), c.bytes.size(), picture, options, &stored)) << GetPictureError();
    EXPECT_EQ(picture.GetWidth(), 512u);
    EXPECT_EQ(picture.GetHeight(), 384u);
    EXPECT_EQ(stored.width, 2048u);
    // The picture window asks for the whole picture: refused, not shrunk.
    options.minWidth = options.minHeight = 0;
    EXPECT_FALSE(DecodePicture(c.format, c.bytes.data(), c.bytes.size(), picture, options));
    EXPECT_NE(GetPictureError().find("exceeds the limit"), std::string::npos) << GetPictureError();
  }
}
