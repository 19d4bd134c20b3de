// GIF and TIFF through giflib and libtiff: exact round trips of every depth, frames and pages, the TIFF
// compression codes as the library reads them back, and files made by ImageMagick.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>

#include "OwnCodecPictures.h"
#include "TestPictures.h"
#include "imaging/PictureFormat.h"

using namespace owncodec;

namespace {

// A failed decode is recorded with the codec's error text but does not end the test: ASSERT_TRUE
// cannot be used in a function that returns a value. The caller then goes on with whatever the
// picture holds.
CPicture Decoded(int format, const std::vector<uint8_t>& bytes) {
  CPicture picture;
  EXPECT_TRUE(DecodePicture(format, bytes.data(), bytes.size(), picture)) << GetPictureError();
  return picture;
}

// Like Decoded, it notes a failure and returns what there is, so a failed encode usually shows up
// again in the decode that follows.
std::vector<uint8_t> Encoded(const CPicture& picture, int format) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(EncodePicture(picture, format, bytes)) << GetPictureError();
  return bytes;
}

// An animation of three frames whose colours and delays differ.
CPicture Animation(uint32_t bpp) {
  CPicture picture;
  for (uint32_t f = 0; f < 3; ++f) {
    CPicture frame = MakePicture(bpp);
    // Frame f gets its row 10 + f copied over row f, so frame 1 has row 11 in place of row 1. With
    // identical frames a wrong order would go unnoticed.
    for (uint32_t x = 0; x < kWidth; ++x) frame.SetPixelColor(x, f, frame.GetPixelColor(x, 10 + f));
    frame.SetFrameDelay(10 * (f + 1));
    picture.Frames().push_back(std::move(frame));
  }
  // The result carries the first frame's pixels and also lists all three frames, the first
  // included, so the frame count is 3. The copy is needed because picture itself was never given
  // pixels.
  CPicture first = picture.Frames().front();
  first.Frames() = picture.Frames();
  return first;
}

// Asks libtiff for the compression tag instead of trusting the codec under test, which is why the
// bytes go through a temporary file. A file that does not open gives 0, which matches none of the
// expected codes.
uint16_t TiffCompressionOf(const std::vector<uint8_t>& bytes) {
  const std::string path = testpictures::TempPath("compression.tif");
  testpictures::WriteFile(path, bytes);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  uint16_t compression = 0;
  if (tiff != nullptr) {
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tiff);
  }
  std::remove(path.c_str());
  return compression;
}

}  // namespace

// Sends each row of the table through encode and decode and compares the pixels. For TIFF it also
// checks the resolution and the compression code that was really written, since lossless pixels
// alone would not show a wrong code.
TEST(GifTiffCodec, RoundTripsAreExact) {
  struct Case {
    int format;
    uint32_t bpp;
    Palette palette;
    // The code to ask for. With 0 no code is chosen, and a TIFF is then expected to be written
    // with LZW.
    uint32_t tiffCompression;
  };
  const Case cases[] = {
      {kFormatGif, 1, Palette::kBlackWhite, 0}, {kFormatGif, 4, Palette::kColour, 0},
      {kFormatGif, 8, Palette::kColour, 0},     {kFormatGif, 24, Palette::kColour, 0},  // > 256 colours: bands
      {kFormatTiff, 1, Palette::kBlackWhite, COMPRESSION_CCITTFAX4},
      {kFormatTiff, 1, Palette::kBlackWhite, COMPRESSION_CCITTFAX3},
      {kFormatTiff, 1, Palette::kColour, COMPRESSION_CCITTFAX4},  // not black and white: falls back to LZW
      {kFormatTiff, 4, Palette::kColour, COMPRESSION_PACKBITS},
      {kFormatTiff, 8, Palette::kColour, COMPRESSION_LZW},
      {kFormatTiff, 8, Palette::kGrey, COMPRESSION_ADOBE_DEFLATE},
      {kFormatTiff, 24, Palette::kColour, COMPRESSION_NONE},
      {kFormatTiff, 24, Palette::kColour, 0},
      {kFormatTiff, 32, Palette::kColour, COMPRESSION_LZW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " bpp " + std::to_string(c.bpp) + " code " +
                 std::to_string(c.tiffCompression));
    CPicture picture = MakePicture(c.bpp, c.palette);
    picture.SetCodecOption(kFormatTiff, c.tiffCompression);
    // The two values differ so that swapped axes would show.
    picture.SetResolution(300, 150);
    const std::vector<uint8_t> bytes = Encoded(picture, c.format);
    const CPicture back = Decoded(c.format, bytes);
    EXPECT_TRUE(SamePixels(picture, back));
    if (c.format == kFormatTiff) {
      EXPECT_EQ(back.GetXDpi(), 300u);
      EXPECT_EQ(back.GetYDpi(), 150u);
      // Group 4 fax stores black and white only, so the coloured 1-bit row is expected to come
      // back as LZW. The fax rows with a black and white palette keep the code they asked for.
      const bool faxFallback = c.palette == Palette::kColour && c.tiffCompression == COMPRESSION_CCITTFAX4;
      EXPECT_EQ(TiffCompressionOf(bytes), c.tiffCompression == 0 || faxFallback ? COMPRESSION_LZW
                                                                                : c.tiffCompression);
    }
  }
}

// JPEG is lossy, so the comparison allows a difference of 40. The tag is checked as well, because
// a silent change to a lossless code would pass the colour comparison.
TEST(GifTiffCodec, JpegInTiffKeepsTheColoursClose) {
  CPicture picture = MakePicture(24);
  picture.SetCodecOption(kFormatTiff, COMPRESSION_JPEG);
  const std::vector<uint8_t> bytes = Encoded(picture, kFormatTiff);
  EXPECT_EQ(TiffCompressionOf(bytes), COMPRESSION_JPEG);
  EXPECT_TRUE(SamePixels(picture, Decoded(kFormatTiff, bytes), 40));
}

// GIF is tried with 8-bit frames and TIFF with 24-bit pages. The delays of 10, 20 and 30 are
// compared only for GIF. The count is asserted first because the loop indexes the decoded frames.
TEST(GifTiffCodec, FramesAndPagesKeepOrderAndDelays) {
  for (const int format : {kFormatGif, kFormatTiff}) {
    SCOPED_TRACE(format);
    const CPicture animation = Animation(format == kFormatGif ? 8 : 24);
    const CPicture back = Decoded(format, Encoded(animation, format));
    ASSERT_EQ(back.GetFrameCount(), 3u);
    for (uint32_t f = 0; f < 3; ++f) {
      EXPECT_TRUE(SamePixels(animation.Frames()[f], back.Frames()[f])) << "frame " << f;
      if (format == kFormatGif) {
        EXPECT_EQ(back.Frames()[f].GetFrameDelay(), 10 * (f + 1));
      }
    }
  }
}

// Transparency is kept in two places, the transparent index and the alpha of its palette entry.
// Both are set before encoding and both must return.
TEST(GifTiffCodec, TransparentIndexSurvivesGif) {
  CPicture picture = MakePicture(8);
  picture.Palette()[5].alpha = 0;
  picture.SetTransparentIndex(5);
  const CPicture back = Decoded(kFormatGif, Encoded(picture, kFormatGif));
  EXPECT_EQ(back.GetTransparentIndex(), 5);
  EXPECT_EQ(back.Palette()[5].alpha, 0);
  EXPECT_TRUE(SamePixels(picture, back));
}

TEST(GifTiffCodec, ImageMagickFilesDecode) {
  // An animation of three frames of 20 hundredths each, and the same with no delay: it opens on its first.
  const std::string pattern = testpictures::WritePattern("rgb");
  const std::string gif = testpictures::TempPath("anim.gif");
  for (const uint32_t delay : {20u, 0u}) {
    SCOPED_TRACE(delay);
    const std::string command = "/usr/bin/convert -delay " + std::to_string(delay) + " '" + pattern + "' \\( '" +
                                pattern + "' -negate \\) \\( '" + pattern + "' -flip \\) '" + gif + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const CPicture animation = Decoded(kFormatGif, testpictures::ReadFile(gif));
    std::remove(gif.c_str());
    ASSERT_EQ(animation.GetFrameCount(), 3u);
    for (const CPicture& frame : animation.Frames()) EXPECT_EQ(frame.GetFrameDelay(), delay);
    // The second image was negated, so each channel must be 255 minus the source's. Together with
    // the check that the picture itself shows the unchanged first image, this proves the frame
    // order.
    const RgbQuad negated = animation.Frames()[1].GetPixelColor(0, 0), source = testpictures::ColorAt(0, 0);
    EXPECT_EQ(negated.red, 255 - source.red);
    EXPECT_EQ(negated.blue, 255 - source.blue);
    EXPECT_EQ(animation.GetPixelColor(0, 0).red, source.red);
    EXPECT_EQ(animation.GetPixelColor(0, 0).blue, source.blue);
  }

  struct Case {
    const char* kind;
    const char* options;
  };
  const Case cases[] = {{"rgb", "-compress lzw TIFF:"},     {"rgba", "-compress zip TIFF:"},
                        {"grey", "-compress none TIFF:"},   {"rgb", "-type palette -compress rle TIFF:"},
                        {"rgb", "-interlace line GIF:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // The output prefix at the end of the options, TIFF: or GIF:, decides which decoder is used.
    const bool isGif = std::string(c.options).find("GIF") != std::string::npos;
    const CPicture picture =
        Decoded(isGif ? kFormatGif : kFormatTiff, testpictures::Convert(c.kind, c.options, "magick.out"));
    ASSERT_EQ(picture.GetWidth(), testpictures::kWidth);
    for (uint32_t y = 0; y < testpictures::kHeight; ++y)
      for (uint32_t x = 0; x < testpictures::kWidth; ++x) {
        const RgbQuad got = picture.GetPixelColor(x, y);
        // The grey pattern has its own expected values, so the colour comparison below is skipped
        // for it.
        if (std::string(c.kind) == "grey") {
          EXPECT_EQ(got.red, testpictures::GreyAt(x, y));
          continue;
        }
        const RgbQuad want = testpictures::ColorAt(x, y);
        if (std::string(c.kind) == "rgba") {
          EXPECT_EQ(got.alpha, testpictures::AlphaAt(x, y)) << x << "," << y;
        }
        if (got.alpha == 0) continue;  // no colour behind a transparent pixel
        EXPECT_EQ(got.red, want.red) << x << "," << y;
        EXPECT_EQ(got.green, want.green) << x << "," << y;
      }
  }
}

// An orientation outside the eight the format knows, from a JPEG's Exif, is not written into a TIFF: libtiff (and
// ImageMagick with it) would refuse the saved file.
TEST(GifTiffCodec, AnOrientationOutOfRangeIsNotCarriedIntoTiff) {
  // Only exiftool can plant these values here, so without it the test is skipped and not failed.
  if (std::system("command -v exiftool > /dev/null") != 0) GTEST_SKIP() << "exiftool is needed";
  // Valid orientations run from 1 to 8, and 0 and 9 lie just outside. 4097 is 0x1001, whose low
  // byte is a valid 1, so a check on one byte would let it through. 65535 is the largest 16-bit
  // value.
  for (const char* orientation : {"0", "9", "4097", "65535"}) {
    SCOPED_TRACE(orientation);
    const std::string file = testpictures::TempPath("orientation.jpg");
    // The # after the tag name makes exiftool store the bare number instead of looking for a
    // matching description.
    const std::string command = "/usr/bin/convert -size 12x8 gradient: '" + file +
                                "' && exiftool -q -overwrite_original -n -Orientation#=" + orientation + " '" + file +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const CPicture picture = Decoded(kFormatJpeg, testpictures::ReadFile(file));
    std::remove(file.c_str());
    const CPicture back = Decoded(kFormatTiff, Encoded(picture, kFormatTiff));
    // An unchanged 12 x 8 also shows that no quarter turn was applied on the way.
    EXPECT_EQ(back.GetWidth(), 12u);
    EXPECT_EQ(back.GetHeight(), 8u);
  }
}
