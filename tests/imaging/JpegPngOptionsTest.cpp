// The JPEG and PNG option words and the picture options: quality with its fraction, progressive and
// subsampling markers, kept metadata segments, interlaced PNG, tRNS, 16-bit and grey-with-alpha files.
#include <gtest/gtest.h>

#include <cmath>

#include "OwnCodecPictures.h"
#include "TestPictures.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureOptions.h"

using namespace owncodec;

namespace {

// Writes pictures with chosen codec options and checks the result in the file's bytes and in the
// pixels decoded from it. Jpeg sets the option word on a copy, so the caller's picture stays
// unchanged, and passes the quality separately through EncodeOptions. Its bytes go to FrameHeader,
// which reads marker and sampling, or through Decoded to a pixel or segment comparison. Files
// converted by ImageMagick cover kinds of input that the encoder here is not asked to write. A
// failed encode or decode in a helper is recorded, but the test runs on with whatever came back.
std::vector<uint8_t> Jpeg(uint32_t options, float quality = 90, const CPicture& picture = MakePicture(24)) {
  CPicture copy = picture;
  copy.SetCodecOption(kFormatJpeg, options);
  EncodeOptions encode;
  encode.jpegQuality = quality;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(EncodePicture(copy, kFormatJpeg, bytes, encode)) << GetPictureError();
  return bytes;
}

CPicture Decoded(int format, const std::vector<uint8_t>& bytes) {
  CPicture picture;
  EXPECT_TRUE(DecodePicture(format, bytes.data(), bytes.size(), picture)) << GetPictureError();
  return picture;
}

// The marker byte of the frame header and the sampling factors of its first component.
std::pair<int, int> FrameHeader(const std::vector<uint8_t>& b) {
  // Starts behind the two-byte start marker and steps from segment to segment; a byte other than
  // 0xFF where a marker belongs ends the walk with {-1, -1}.
  for (size_t i = 2; i + 4 < b.size();) {
    if (b[i] != 0xFF) break;
    const int marker = b[i + 1];
    // From the marker on come 2 bytes of marker, 2 of length, 1 of precision, 4 of size, 1 of
    // component count and the first component's id, which puts its sampling byte at i + 11.
    if (marker >= 0xC0 && marker <= 0xC2) return {marker, i + 11 < b.size() ? b[i + 11] : -1};
    // The length counts its own two bytes but not the marker: a segment of length 16 at 2 is
    // followed by one at 2 + 2 + 16 = 20.
    i += 2 + size_t((b[i + 2] << 8) | b[i + 3]);
  }
  return {-1, -1};
}

// Peak signal-to-noise ratio in decibels over red, green and blue; alpha is left out. The loops
// run over the size of a, so b must be at least as large.
double Psnr(const CPicture& a, const CPicture& b) {
  double sum = 0;
  for (uint32_t y = 0; y < a.GetHeight(); ++y)
    for (uint32_t x = 0; x < a.GetWidth(); ++x) {
      const RgbQuad p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
      sum += std::pow(p.red - q.red, 2) + std::pow(p.green - q.green, 2) + std::pow(p.blue - q.blue, 2);
    }
  const double mse = sum / (3.0 * a.GetWidth() * a.GetHeight());
  // Equal pictures would divide by zero, so they get 99, well above the limit of 40 used below. 40
  // dB corresponds to a mean squared error of about 6.5.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A photo-like picture: smooth, as JPEG is meant for.
CPicture Smooth() {
  CPicture picture;
  EXPECT_TRUE(picture.Create(96, 64, 24));
  // No channel wraps around in a byte: blue reaches 190, red 189, and green stays between 28 and
  // 228. A wrap would put a hard edge into the picture and lower the ratio.
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 96; ++x)
      picture.SetPixelColor(x, y, RgbQuad{uint8_t(x * 2), uint8_t(128 + 100 * std::sin(x / 9.0 + y / 13.0)),
                                          uint8_t(y * 3), 255});
  return picture;
}

}  // namespace

TEST(JpegPngOptions, JpegOptionBitsShowInTheFile) {
  struct Case {
    uint32_t options;
    int marker;
    int sampling;  // of the first component, horizontal << 4 | vertical
  };
  // 0x22 is chroma halved both ways, the result when no subsampling bit is set; 0x21 halves it
  // across only and 0x11 not at all. 0xC0 marks a baseline frame and 0xC2 a progressive one.
  const Case cases[] = {{0, 0xC0, 0x22},
                        {kJpegProgressive, 0xC2, 0x22},
                        {kJpegSubsample422, 0xC0, 0x21},
                        {kJpegSubsample444 | kJpegProgressive, 0xC2, 0x11},
                        {kJpegOptimize, 0xC0, 0x22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::vector<uint8_t> bytes = Jpeg(c.options, 90, Smooth());
    EXPECT_EQ(FrameHeader(bytes), std::make_pair(c.marker, c.sampling));
    EXPECT_GE(Psnr(Smooth(), Decoded(kFormatJpeg, bytes)), 40.0);
  }
  // Optimizing changes neither marker nor sampling, so only the smaller file shows that the bit
  // took effect.
  EXPECT_LT(Jpeg(kJpegOptimize, 90, Smooth()).size(), Jpeg(0, 90, Smooth()).size());
  // The fraction of the quality reaches the tables.
  EXPECT_NE(Jpeg(0, 90.5f), Jpeg(0, 90));
}

TEST(JpegPngOptions, JpegKeepsApp1AndApp13Segments) {
  std::vector<uint8_t> bytes = Jpeg(0);
  const std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
  const std::vector<uint8_t> iptc = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
  std::vector<uint8_t> segments;
  for (const auto& [marker, body] : {std::pair{0xE1, exif}, {0xED, iptc}}) {
    // The stored length includes its own two bytes: the 10 bytes of exif give 12, written as 00
    // 0C.
    const size_t length = body.size() + 2;
    segments.insert(segments.end(), {0xFF, uint8_t(marker), uint8_t(length >> 8), uint8_t(length)});
    segments.insert(segments.end(), body.begin(), body.end());
  }
  // Segments may only follow the two-byte start marker, hence the offset of 2.
  bytes.insert(bytes.begin() + 2, segments.begin(), segments.end());
  const CPicture picture = Decoded(kFormatJpeg, bytes);
  const std::vector<RawSegment> want = {{0xE1, exif}, {0xED, iptc}};
  EXPECT_EQ(picture.RawSegments(), want);
  // A second trip through the encoder shows that the segments are written as well as read, with
  // order and bytes unchanged.
  EXPECT_EQ(Decoded(kFormatJpeg, Jpeg(0, 90, picture)).RawSegments(), want);
}

TEST(JpegPngOptions, JpegGreyAndCmykFromImageMagick) {
  const CPicture grey = Decoded(kFormatJpeg, testpictures::Convert("grey", "-quality 100 JPG:", "grey.jpg"));
  EXPECT_EQ(grey.GetBpp(), 8u);
  EXPECT_TRUE(grey.IsGrayScale());
  const CPicture cmyk =
      Decoded(kFormatJpeg, testpictures::Convert("rgb", "-colorspace CMYK -quality 100 JPG:", "cmyk.jpg"));
  ASSERT_EQ(cmyk.GetWidth(), testpictures::kWidth);
  // Only the first row is compared. The tolerance of 24 leaves room for the conversion to CMYK and
  // back and for the lossy coding.
  for (uint32_t x = 0; x < testpictures::kWidth; ++x) {
    const RgbQuad got = cmyk.GetPixelColor(x, 0), want = testpictures::ColorAt(x, 0);
    EXPECT_NEAR(got.red, want.red, 24) << x;
    EXPECT_NEAR(got.green, want.green, 24) << x;
    EXPECT_NEAR(got.blue, want.blue, 24) << x;
  }
}

TEST(JpegPngOptions, PngInterlacedWritingAndLibraryFiles) {
  for (const uint32_t bpp : {1u, 8u, 24u, 32u}) {
    CPicture picture = MakePicture(bpp);
    picture.SetCodecOption(kFormatPng, kPngInterlaced);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(picture, kFormatPng, bytes));
    // 8 bytes of signature, 4 of length and 4 of chunk type put the IHDR data at 16; the interlace
    // method is the last of its 13 bytes, at 16 + 12 = 28.
    EXPECT_EQ(bytes.at(28), 1) << "interlace method of IHDR, bpp " << bpp;
    EXPECT_TRUE(SamePixels(picture, Decoded(kFormatPng, bytes))) << bpp;
  }
  // A palette with a transparent entry: that entry becomes the transparent index.
  const CPicture palette = Decoded(kFormatPng, testpictures::Convert("rgba", "PNG8:", "p.png"));
  ASSERT_TRUE(palette.IsIndexed());
  // Must stop the test on a negative index, which the cast below would turn into a huge subscript.
  ASSERT_GE(palette.GetTransparentIndex(), 0);
  EXPECT_EQ(palette.Palette()[size_t(palette.GetTransparentIndex())].alpha, 0);
  struct Case {
    const char* kind;
    const char* options;
  };
  const Case cases[] = {{"rgba", "-depth 16 PNG64:"}, {"rgb", "-depth 16 PNG48:"},
                        {"grey", "-depth 16 PNG:"}, {"rgba", "-colorspace Gray -type GrayscaleAlpha PNG:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const CPicture picture = Decoded(kFormatPng, testpictures::Convert(c.kind, c.options, "c.png"));
    ASSERT_EQ(picture.GetWidth(), testpictures::kWidth);
    const bool greyAlpha = std::string(c.options).find("GrayscaleAlpha") != std::string::npos;
    for (uint32_t y = 0; y < testpictures::kHeight; ++y)
      for (uint32_t x = 0; x < testpictures::kWidth; ++x) {
        const RgbQuad got = picture.GetPixelColor(x, y), want = testpictures::ColorAt(x, y);
        if (std::string(c.kind) == "rgba") {
          EXPECT_EQ(got.alpha, testpictures::AlphaAt(x, y));
        }
        if (std::string(c.kind) == "grey") {
          EXPECT_EQ(got.red, testpictures::GreyAt(x, y));
        } else if (greyAlpha) {
          // The grey values come from ImageMagick's own conversion, so the test asks only that red
          // and blue agree, not for a particular value.
          EXPECT_EQ(got.red, got.blue);
        } else if (got.alpha != 0) {
          // Colour is not compared where alpha is 0. RgbQuad lists blue first, and alpha is taken
          // from the result because the rgba cases have checked it above.
          EXPECT_EQ(got, (RgbQuad{want.blue, want.green, want.red, got.alpha}));
        }
      }
  }
  // PNG stores whole pixels per metre: 300 dpi becomes 11811, which converts back to 299.9994, so
  // the reader has to round rather than cut off.
  EXPECT_EQ(Decoded(kFormatPng, testpictures::Convert("rgb", "-units PixelsPerInch -density 300 PNG24:", "d.png"))
                .GetXDpi(),
            300u);
}

TEST(JpegPngOptions, PictureOptionsReachThePicture) {
  PictureOptions options;
  options.jpegQuality = 77.25f;
  options.jpegOptions = int32_t(kJpegProgressive);
  options.tifOptions = 32773, options.gifOptions = 1, options.pngOptions = 1, options.rawOptions = 3;
  options.resolutionX = 0, options.resolutionY = 300;
  CPicture picture = MakePicture(24);
  ApplyPictureOptions(picture, options);
  EXPECT_FLOAT_EQ(picture.GetJpegQuality(), 77.25f);
  EXPECT_EQ(picture.GetCodecOption(kFormatJpeg), kJpegProgressive);
  EXPECT_EQ(picture.GetCodecOption(kFormatTiff), 32773u);
  EXPECT_EQ(picture.GetCodecOption(kFormatGif), 1u);
  EXPECT_EQ(picture.GetCodecOption(kFormatPng), 1u);
  EXPECT_EQ(picture.GetCodecOption(kFormatRaw), 3u);
  EXPECT_EQ(picture.GetXDpi(), 96u);  // below 1 means 96
  EXPECT_EQ(picture.GetYDpi(), 300u);
  // With no quality of its own, the encoder takes the picture's: progressive from the word as well.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodePicture(picture, kFormatJpeg, bytes));
  EXPECT_EQ(FrameHeader(bytes).first, 0xC2);
  // A quality below the range is raised to 0, and applying options again replaces the earlier
  // 77.25.
  options.jpegQuality = -5;
  ApplyPictureOptions(picture, options);
  EXPECT_EQ(picture.GetJpegQuality(), 0.0f);
}
