/*
 * Checks the PNG and JPEG codecs against another implementation and against themselves. Files made
 * by the other encoder are decoded and compared pixel by pixel with the colours the test pattern
 * should have. Pictures of each supported depth are then encoded, decoded again and handed to the
 * convert command. The remaining tests cover decoding a JPEG at reduced size and the handling of
 * cut, altered and oversized input.
 */
#include "imaging/PictureCodec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TestPictures.h"
#include "imaging/PictureFormat.h"

using namespace testpictures;

namespace {

// The largest difference in one colour channel, with alpha left out: (10, 20, 30) against (13, 15,
// 30) gives 5. The subtractions are done as int, so a negative difference reaches std::abs intact.
int Distance(RgbQuad a, RgbQuad b) {
  return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// The CRC-32 that PNG chunks carry, worked out bit by bit: it starts with all bits set and is
// inverted at the end. It is needed to change a header field and still have a valid chunk.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the polynomial
    // is applied just for set bits, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// PNG and JPEG store numbers with the highest byte first: 100000 is 0x000186A0 and becomes 00 01
// 86 A0.
void PutBigEndian(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}

// A failure is recorded but does not end the test, since a fatal assertion cannot be used in a
// function that returns a value. Callers that go on to read pixels therefore check the size with
// ASSERT first.
CPicture Decode(int format, const std::vector<uint8_t>& bytes, const DecodeOptions& options = {}) {
  CPicture picture;
  EXPECT_TRUE(DecodePicture(format, bytes.data(), bytes.size(), picture, options));
  return picture;
}

}  // namespace

TEST(PictureCodec, DecodesPngFromAnotherEncoder) {
  struct Case {
    const char* kind;
    const char* options;
    // The depth expected after decoding, which can differ from the file's: 16-bit samples come
    // down to 8, 2-bit grey is widened to 8 bpp, and grey with alpha becomes 32 bpp.
    uint32_t bpp;
  };
  const Case cases[] = {
      {"rgb", "PNG24:", 24},
      {"rgb", "-interlace PNG PNG24:", 24},
      {"rgb", "PNG48:", 24},
      {"rgb", "PNG8:", 8},
      {"rgba", "PNG32:", 32},
      {"rgba", "PNG8:", 8},
      {"rgba", "-define png:color-type=4 -colorspace Gray PNG:", 32},
      {"grey", "-define png:color-type=0 -define png:bit-depth=2 PNG:", 8},
      {"grey", "-define png:color-type=0 -define png:bit-depth=4 PNG:", 4},
      {"grey", "-define png:color-type=0 -define png:bit-depth=8 PNG:", 8},
      {"grey", "-define png:color-type=0 -define png:bit-depth=16 PNG:", 8},
      {"grey", "-threshold 50% -define png:color-type=0 -define png:bit-depth=1 PNG:", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.options);
    const std::vector<uint8_t> bytes = Convert(c.kind, c.options, "out.png");
    const CPicture picture = Decode(kFormatPng, bytes);
    ASSERT_EQ(picture.GetWidth(), kWidth);
    ASSERT_EQ(picture.GetHeight(), kHeight);
    EXPECT_EQ(picture.GetBpp(), c.bpp);
    EXPECT_EQ(picture.GetType(), kFormatPng);
    // The second test catches the one "rgba" case that is turned into grey on the way; its pixels
    // have equal channels but still carry alpha.
    const bool grey = std::string(c.kind) == "grey" || std::strstr(c.options, "Gray") != nullptr;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const RgbQuad got = picture.GetPixelColor(x, y);
        RgbQuad want = ColorAt(x, y);
        if (grey) {
          // For the colour source turned grey, the level depends on the other program's
          // conversion. It is taken from the decoded red, so that case checks that the three
          // channels agree and that alpha is right, not the level itself.
          const uint8_t level = std::string(c.kind) == "grey" ? GreyAt(x, y) : got.red;
          want = RgbQuad{level, level, level, 255};
          // The 50% threshold splits the levels in the middle: 127 turns black and 128 turns
          // white.
          if (c.bpp == 1) want = level >= 128 ? RgbQuad{255, 255, 255, 255} : RgbQuad{0, 0, 0, 255};
        }
        if (std::string(c.kind) == "rgba") want.alpha = AlphaAt(x, y);
        // Fully transparent pixels may carry any colour.
        if (want.alpha == 0) ASSERT_EQ(got.alpha, 0) << x << "," << y;
        else ASSERT_EQ(got, want) << x << "," << y;
      }
    }
  }
}

TEST(PictureCodec, DecodesJpegFromAnotherEncoder) {
  const struct {
    const char* kind;
    // Sampling 1x1 keeps the colour channels at full resolution. With the usual halving,
    // neighbouring pixels of different colour would blend and the limit below would not hold.
    const char* options;
    uint32_t bpp;
  } cases[] = {
      {"rgb", "-quality 100 -sampling-factor 1x1 JPEG:", 24},
      {"grey", "-quality 100 JPEG:", 8},
      {"rgb", "-quality 100 -sampling-factor 1x1 -colorspace CMYK JPEG:", 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const CPicture picture = Decode(kFormatJpeg, Convert(c.kind, c.options, "out.jpg"));
    ASSERT_EQ(picture.GetWidth(), kWidth);
    ASSERT_EQ(picture.GetHeight(), kHeight);
    EXPECT_EQ(picture.GetBpp(), c.bpp);
    // Keeps the single worst pixel, so one badly wrong pixel fails the case however good the
    // others are.
    int worst = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint8_t g = GreyAt(x, y);
        const RgbQuad want = std::string(c.kind) == "grey" ? RgbQuad{g, g, g, 255} : ColorAt(x, y);
        worst = std::max(worst, Distance(picture.GetPixelColor(x, y), want));
      }
    }
    EXPECT_LE(worst, 40) << "hard colour edges at full quality";
  }
}

TEST(PictureCodec, EncodesEveryDepthAndReadsItBack) {
  for (uint32_t bpp : {1u, 4u, 8u, 24u, 32u}) {
    SCOPED_TRACE(bpp);
    CPicture picture;
    ASSERT_TRUE(picture.Create(kWidth, kHeight, bpp));
    // Different values across and down reveal a swap of the two. PNG stores whole pixels per
    // metre: 300 dpi becomes 11811, which is 299.9994 dpi on the way back, so the reader has to
    // round to return 300.
    picture.SetResolution(300, 150);
    if (picture.IsIndexed()) {
      // Entry 1 is fully transparent and the others are opaque, so the palette comparison below
      // also shows whether transparency survives in indexed files.
      for (size_t i = 0; i < picture.Palette().size(); ++i)
        picture.Palette()[i] = RgbQuad{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3), uint8_t(i == 1 ? 0 : 255)};
    }
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        if (picture.IsIndexed()) {
          // The remainder keeps the index within the palette: at x = 7, y = 4 the sum is 25, which
          // gives index 1 with two entries and 9 with sixteen.
          picture.SetPixelIndex(x, y, uint8_t((x * 3 + y) % picture.Palette().size()));
        } else {
          RgbQuad c = ColorAt(x, y);
          c.alpha = AlphaAt(x, y);
          picture.SetPixelColor(x, y, c);
        }
      }
    }
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePicture(picture, kFormatPng, png));
    const CPicture back = Decode(kFormatPng, png);
    EXPECT_EQ(back.GetBpp(), bpp);
    EXPECT_EQ(back.GetXDpi(), 300u);
    EXPECT_EQ(back.GetYDpi(), 150u);
    EXPECT_EQ(back.Palette(), picture.Palette());
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) ASSERT_EQ(back.GetPixelColor(x, y), picture.GetPixelColor(x, y));

    std::vector<uint8_t> jpeg;
    // JPEG is lossy and has no palette, so for it just the width and the resolution are compared.
    EncodeOptions quality;
    quality.jpegQuality = 100;
    ASSERT_TRUE(EncodePicture(picture, kFormatJpeg, jpeg, quality));
    const CPicture fromJpeg = Decode(kFormatJpeg, jpeg);
    EXPECT_EQ(fromJpeg.GetWidth(), kWidth);
    EXPECT_EQ(fromJpeg.GetXDpi(), 300u);

    // Our output is read by the other implementation too.
    for (const auto& [bytes, name] : {std::pair{&png, "ours.png"}, std::pair{&jpeg, "ours.jpg"}}) {
      const std::string path = TempPath(name);
      WriteFile(path, *bytes);
      // std::system returns a status and no text, so the size is sent to a file and read from
      // there.
      const std::string command = "/usr/bin/convert '" + path + "' -format '%w %h' info:- > '" + path + ".txt'";
      ASSERT_EQ(std::system(command.c_str()), 0);
      const std::vector<uint8_t> size = ReadFile(path + ".txt");
      // The expected text spells out kWidth and kHeight; a change of the test pattern's size has
      // to be made here too.
      EXPECT_EQ(std::string(size.begin(), size.end()), "8 5");
      std::remove(path.c_str());
      std::remove((path + ".txt").c_str());
    }
  }
}

TEST(PictureCodec, JpegShrinksWhileDecodingWhenAsked) {
  CPicture big;
  ASSERT_TRUE(big.Create(1600, 1200, 24));
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(EncodePicture(big, kFormatJpeg, jpeg));
  DecodeOptions options;
  // The decoder may stop at a smaller scale as long as neither side falls below these. A quarter
  // of 1600 x 1200 is 400 x 300 and still suffices, while an eighth, 200 x 150, would not. The
  // stored size is reported separately.
  options.minWidth = 320;
  options.minHeight = 240;
  CPicture picture;
  PictureSize stored;
  ASSERT_TRUE(DecodePicture(kFormatJpeg, jpeg.data(), jpeg.size(), picture, options, &stored));
  EXPECT_EQ(picture.GetWidth(), 400u);
  EXPECT_EQ(picture.GetHeight(), 300u);
  EXPECT_EQ(stored.width, 1600u);
  EXPECT_EQ(stored.height, 1200u);
}

TEST(PictureCodec, DamagedAndOversizedInputFailsCleanly) {
  const std::vector<uint8_t> png = Convert("rgb", "-strip PNG24:", "damaged.png");
  const std::vector<uint8_t> jpeg = Convert("rgb", "JPEG:", "damaged.jpg");
  CPicture picture;
  for (size_t cut = 0; cut < png.size() - 12; ++cut)  // short of the end chunk the pixels are incomplete
    EXPECT_FALSE(DecodePicture(kFormatPng, png.data(), cut, picture)) << cut;
  // The result is ignored here, as in the loop below: a cut JPEG may still give a picture. What
  // counts is that each call returns.
  for (size_t cut = 0; cut < jpeg.size(); ++cut) DecodePicture(kFormatJpeg, jpeg.data(), cut, picture);
  for (size_t i = 0; i < png.size(); ++i) {
    std::vector<uint8_t> flipped = png;
    // Exclusive or with a value other than zero is sure to change the byte.
    flipped[i] ^= 0xA5;
    DecodePicture(kFormatPng, flipped.data(), flipped.size(), picture);
    flipped = jpeg;
    flipped[i % jpeg.size()] ^= 0xA5;
    DecodePicture(kFormatJpeg, flipped.data(), flipped.size(), picture);
  }

  // Declared sizes far beyond the pixel limit are refused before anything is allocated.
  std::vector<uint8_t> hugePng = png;
  // The width follows 8 bytes of signature, 4 of chunk length and 4 of chunk type, hence offset
  // 16, with the height at 20.
  PutBigEndian(&hugePng[16], 100000);
  PutBigEndian(&hugePng[20], 100000);
  // The checksum covers the 4 type bytes and 13 data bytes from offset 12. Without a new one the
  // file could be refused for its checksum, and the size limit would go untested.
  PutBigEndian(&hugePng[29], Crc32(&hugePng[12], 17));
  EXPECT_FALSE(DecodePicture(kFormatPng, hugePng.data(), hugePng.size(), picture));
  std::vector<uint8_t> hugeJpeg = jpeg;
  for (size_t i = 2; i + 9 < hugeJpeg.size(); ++i) {
    // Looks for the frame header, baseline (C0) or progressive (C2). After the marker come two
    // bytes of length and one of precision, so height and width start at i + 5 and are overwritten
    // together.
    if (hugeJpeg[i] == 0xFF && (hugeJpeg[i + 1] == 0xC0 || hugeJpeg[i + 1] == 0xC2)) {
      PutBigEndian(&hugeJpeg[i + 5], 0xEA60EA60);  // 60000 x 60000
      break;
    }
  }
  EXPECT_FALSE(DecodePicture(kFormatJpeg, hugeJpeg.data(), hugeJpeg.size(), picture));
  DecodeOptions tight;
  // One pixel fewer than the picture has: 8 x 5 is 40 and the limit 39, so this tests the exact
  // edge.
  tight.maxPixels = kWidth * kHeight - 1;
  EXPECT_FALSE(DecodePicture(kFormatPng, png.data(), png.size(), picture, tight));
  EXPECT_FALSE(picture.IsValid());

  EXPECT_FALSE(DecodePicture(kFormatGif, png.data(), png.size(), picture));
  // Starts with a byte in it to show that a failed encode empties the output instead of leaving
  // old content.
  std::vector<uint8_t> out{1};
  EXPECT_FALSE(EncodePicture(CPicture(), kFormatPng, out));
  EXPECT_TRUE(out.empty());
}
