// JPEG 2000 through OpenJPEG: exact lossless round trips, the quality's rate, files of opj_compress, components
// of other precisions and subsamplings written by the library itself, and reduced decoding for thumbnails.
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "OwnCodecPictures.h"
#include "TestPictures.h"
#include "imaging/PictureFormat.h"

namespace {

using owncodec::MakePicture;
using owncodec::SamePixels;

// The expectation here is not fatal, since gtest's ASSERT macros need a void function. After a
// failed encoding the caller therefore still receives whatever bytes there are, and its own size
// or decode checks have to stop the test.
std::vector<uint8_t> Encoded(const CPicture& picture, int format, float quality) {
  std::vector<uint8_t> bytes;
  EncodeOptions options;
  options.jpegQuality = quality;
  EXPECT_TRUE(EncodePicture(picture, format, bytes, options)) << GetPictureError();
  return bytes;
}

// Averages the squared error over the red, green and blue of each pixel of a; alpha does not
// count. The sizes are not compared, so b must be at least as large as a.
double Psnr(const CPicture& a, const CPicture& b) {
  double sum = 0;
  for (uint32_t y = 0; y < a.GetHeight(); ++y)
    for (uint32_t x = 0; x < a.GetWidth(); ++x) {
      const RgbQuad p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
      // The 8-bit channels are promoted to int before the subtraction, so a negative difference
      // squares correctly instead of wrapping.
      for (const int d : {p.red - q.red, p.green - q.green, p.blue - q.blue}) sum += d * d;
    }
  const double mse = sum / (3.0 * a.GetWidth() * a.GetHeight());
  // Identical pictures have no error to divide by, so 99 stands in for an infinite ratio.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A smooth photo-like picture, so that a lossy rate has something to keep.
CPicture Gradient(uint32_t width, uint32_t height) {
  CPicture picture;
  picture.Create(width, height, 24);
  // No cast wraps into a hard edge: at width 128 red ends at 127 * 255 / 128 = 253, and blue stays
  // within 128 plus or minus 100.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      picture.SetPixelColor(x, y, RgbQuad{uint8_t(x * 255 / width), uint8_t(y * 255 / height),
                                          uint8_t(128 + 100 * std::sin(x * 0.1) * std::cos(y * 0.07)), 255});
  return picture;
}

// The layout of one component: dx and dy are its subsampling steps on the image grid, prec its
// bits per sample, and sgnd centres its range on zero.
struct Component {
  uint32_t dx, dy, prec;
  bool sgnd;
};

// A codestream written by OpenJPEG from components of the given layout; sample (x, y) of component c holds
// Value(c, x, y) in its precision.
int32_t Value(uint32_t c, uint32_t x, uint32_t y, const Component& comp) {
  // Decoding tests recompute the expected samples from this same formula, so it must depend on
  // nothing but its arguments. For 4 signed bits, sample (1, 0) of component 0 is 37 % 16 = 5,
  // less 8, so -3 in the range -8 to 7.
  const int64_t range = int64_t(1) << comp.prec;
  const int64_t v = (int64_t(x) * 37 + y * 101 + c * 1000) % range;
  return int32_t(comp.sgnd ? v - range / 2 : v);
}

std::vector<uint8_t> LibraryCodestream(uint32_t width, uint32_t height, const std::vector<Component>& comps,
                                       OPJ_COLOR_SPACE space) {
  std::vector<opj_image_cmptparm_t> parts(comps.size());
  // Fields not set below have to be zero, among them the component offsets.
  std::memset(parts.data(), 0, parts.size() * sizeof parts[0]);
  for (size_t c = 0; c < comps.size(); ++c) {
    parts[c].dx = comps[c].dx, parts[c].dy = comps[c].dy;
    // Rounded up, so that a partly covered last column or row still has a sample: width 13 at step
    // 2 gives 7 samples, height 7 gives 4.
    parts[c].w = (width + comps[c].dx - 1) / comps[c].dx, parts[c].h = (height + comps[c].dy - 1) / comps[c].dy;
    parts[c].prec = comps[c].prec, parts[c].sgnd = comps[c].sgnd;
  }
  opj_image_t* image = opj_image_create(uint32_t(comps.size()), parts.data(), space);
  // The component parameters do not carry the extent of the whole image, so it is set by hand
  // before encoding.
  image->x1 = width, image->y1 = height;
  for (size_t c = 0; c < comps.size(); ++c)
    for (uint32_t y = 0; y < parts[c].h; ++y)
      for (uint32_t x = 0; x < parts[c].w; ++x)
        image->comps[c].data[y * parts[c].w + x] = Value(uint32_t(c), x, y, comps[c]);
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  // Three resolutions are two halvings, which suits the tiny test pictures: 13 x 7 becomes 7 x 4,
  // then 4 x 2.
  parameters.numresolution = 3;
  // A bare codestream has no JP2 boxes, so the colour space given to the image is not recorded in
  // the bytes.
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  const std::string path = testpictures::TempPath("library.j2k");
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  // The chain stops at the first step that fails; the result is reported only after the library
  // objects are freed.
  const bool ok = opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  // Destroying the stream closes the file, which must happen before it is read back below.
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  EXPECT_TRUE(ok);
  std::vector<uint8_t> bytes = testpictures::ReadFile(path);
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

TEST(Jpeg2000Codec, LosslessRoundTripsAreExactInBothForms) {
  for (const int format : {kFormatJp2, kFormatJpc})
    for (const auto& [bpp, palette] : {std::pair{8u, owncodec::Palette::kGrey}, {8u, owncodec::Palette::kColour},
                                       {24u, owncodec::Palette::kColour}, {32u, owncodec::Palette::kColour}}) {
      SCOPED_TRACE(std::to_string(format) + " bpp " + std::to_string(bpp));
      const CPicture picture = MakePicture(bpp, palette);
      const std::vector<uint8_t> bytes = Encoded(picture, format, 100);
      // The check below reads the fifth byte, so a short result has to stop here. A JP2 file opens
      // with a signature box, length first and then its type, whereas a bare codestream starts
      // with 0xFF.
      ASSERT_GT(bytes.size(), 12u);
      // The bytes name their form; either id reads both.
      EXPECT_EQ(bytes[0] == 0 && bytes[4] == 'j', format == kFormatJp2);
      CPicture back;
      // The sum of both ids less the one used for encoding is the other id, so each form is
      // decoded under the wrong name.
      ASSERT_TRUE(DecodePicture(kFormatJp2 + kFormatJpc - format, bytes.data(), bytes.size(), back))
          << GetPictureError();
      EXPECT_TRUE(SamePixels(picture, back));
      // Palettes are not kept: a grey one comes back as 8 bits, a coloured one as 24-bit pixels,
      // which is why the comparison above goes by pixel.
      EXPECT_EQ(back.GetBpp(), palette == owncodec::Palette::kGrey ? 8u : bpp == 32 ? 32u : 24u);
    }
}

TEST(Jpeg2000Codec, QualityMapsToTheRate) {
  const CPicture picture = Gradient(128, 96);
  const size_t lossless = Encoded(picture, kFormatJp2, 100).size();
  size_t previous = lossless;
  // The qualities must descend, as each result has to be smaller than the one before, starting
  // from the lossless size. The 36864 bytes of pixels allow 36864 / 11 + 400, about 3751 bytes, at
  // quality 90 and about 805 at quality 10.
  for (const float quality : {90.f, 60.f, 10.f}) {
    SCOPED_TRACE(quality);
    const std::vector<uint8_t> bytes = Encoded(picture, kFormatJp2, quality);
    EXPECT_LT(bytes.size(), previous);
    // The ratio is (101 - quality) : 1 of the 24-bit pixels, within the box overhead.
    EXPECT_LT(bytes.size(), 128 * 96 * 3 / (101 - quality) + 400);
    previous = bytes.size();
    CPicture back;
    ASSERT_TRUE(DecodePicture(kFormatJp2, bytes.data(), bytes.size(), back)) << GetPictureError();
    if (quality == 90.f) {
      // 35 dB is a mean squared error of about 20.6, or roughly 4.5 levels per channel.
      EXPECT_GE(Psnr(picture, back), 35.0);
    }
  }
}

TEST(Jpeg2000Codec, ReadsFilesOfOpjCompressExactly) {
  for (const char* kind : {"rgb", "grey"}) {
    for (const char* extension : {".jp2", ".j2k"}) {
      SCOPED_TRACE(std::string(kind) + extension);
      // opj_compress wants the netpbm header on separate lines, as ImageMagick writes it.
      const bool grey = std::string(kind) == "grey";
      const std::string in = testpictures::TempPath(grey ? "opj_in.pgm" : "opj_in.ppm");
      testpictures::WriteFile(in, testpictures::Convert(kind, grey ? "PGM:" : "PPM:", "opj_in.pnm"));
      const std::string out = testpictures::TempPath(std::string("opj") + extension);
      // No rate is given, so opj_compress codes losslessly and the pixels can be compared exactly.
      // The tool must be on the path; without it the test fails rather than being skipped.
      const std::string command = "opj_compress -i '" + in + "' -o '" + out + "' -n 2 >/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      const std::vector<uint8_t> bytes = testpictures::ReadFile(out);
      std::remove(in.c_str()), std::remove(out.c_str());
      CPicture picture;
      // The .jp2 file is also read under the codestream's id.
      ASSERT_TRUE(DecodePicture(kFormatJpc, bytes.data(), bytes.size(), picture)) << GetPictureError();
      ASSERT_EQ(picture.GetWidth(), testpictures::kWidth);
      ASSERT_EQ(picture.GetHeight(), testpictures::kHeight);
      for (uint32_t y = 0; y < testpictures::kHeight; ++y)
        for (uint32_t x = 0; x < testpictures::kWidth; ++x) {
          const RgbQuad want = grey ? RgbQuad{testpictures::GreyAt(x, y), testpictures::GreyAt(x, y),
                                                                     testpictures::GreyAt(x, y), 255}
                                                           : testpictures::ColorAt(x, y);
          ASSERT_EQ(picture.GetPixelColor(x, y), want) << x << "," << y;
        }
    }
  }
}

TEST(Jpeg2000Codec, PrecisionsAndSubsamplingAreNormalised) {
  struct Case {
    const char* name;
    std::vector<Component> comps;
    OPJ_COLOR_SPACE space;
  };
  const Case cases[] = {
      {"grey 12 bits", {{1, 1, 12, false}}, OPJ_CLRSPC_GRAY},
      {"grey 4 bits signed", {{1, 1, 4, true}}, OPJ_CLRSPC_GRAY},
      {"rgb 16 bits", {{1, 1, 16, false}, {1, 1, 16, false}, {1, 1, 16, false}}, OPJ_CLRSPC_SRGB},
      {"rgb, chroma halved", {{1, 1, 8, false}, {2, 2, 8, false}, {2, 1, 8, false}}, OPJ_CLRSPC_SRGB},
      {"rgba", {{1, 1, 8, false}, {1, 1, 8, false}, {1, 1, 8, false}, {1, 1, 8, false}}, OPJ_CLRSPC_SRGB},
  };
  // Odd sizes make the halved components end in a partly covered column and row.
  const uint32_t width = 13, height = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = LibraryCodestream(width, height, c.comps, c.space);
    CPicture picture;
    ASSERT_TRUE(DecodePicture(kFormatJpc, bytes.data(), bytes.size(), picture)) << GetPictureError();
    ASSERT_EQ(picture.GetWidth(), width);
    ASSERT_EQ(picture.GetHeight(), height);
    EXPECT_EQ(picture.GetBpp(), c.comps.size() == 1 ? 8u : c.comps.size() == 4 ? 32u : 24u);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t want[4];
        for (size_t k = 0; k < c.comps.size(); ++k) {
          const Component& comp = c.comps[k];
          // A subsampled component is expected to repeat its samples without interpolation: at
          // step 2, columns 4 and 5 both show sample 2, and the last column, 12, shows sample 6.
          int64_t v = Value(uint32_t(k), x / comp.dx, y / comp.dy, comp);
          // Signed samples are moved up by half their range so that the lowest becomes 0; the -3
          // of a 4-bit component becomes 5.
          if (comp.sgnd) v += int64_t(1) << (comp.prec - 1);
          const int64_t max = (int64_t(1) << comp.prec) - 1;
          // Scales to 0..255 with rounding to nearest: 5 of 15 gives (1275 + 7) / 15 = 85, and
          // 8-bit samples stay as they are.
          want[k] = uint8_t((v * 255 + max / 2) / max);
        }
        const RgbQuad got = picture.GetPixelColor(x, y);
        ASSERT_EQ(got.red, want[0]) << x << "," << y;
        // A grey case fills only want[0], so the other entries must not be read.
        if (c.comps.size() >= 3) {
          ASSERT_EQ(got.green, want[1]) << x << "," << y;
          ASSERT_EQ(got.blue, want[2]) << x << "," << y;
        }
        if (c.comps.size() == 4) {
          ASSERT_EQ(got.alpha, want[3]) << x << "," << y;
        }
      }
  }
}

TEST(Jpeg2000Codec, ThumbnailRequestsDecodeAReducedLevel) {
  const std::vector<uint8_t> bytes = Encoded(Gradient(256, 192), kFormatJpc, 100);
  struct Case {
    uint32_t minWidth, minHeight, width, height;
  };
  // The smallest halving that still covers both minimums is expected. For 100 x 10 that is 128 x
  // 96, since 64 columns would be too few; zero minimums, or ones beyond the picture, give the
  // full size.
  for (const Case& c : {Case{0, 0, 256, 192}, {64, 48, 64, 48}, {100, 10, 128, 96}, {300, 300, 256, 192}}) {
    SCOPED_TRACE(std::to_string(c.minWidth) + "x" + std::to_string(c.minHeight));
    DecodeOptions options;
    options.minWidth = c.minWidth, options.minHeight = c.minHeight;
    CPicture picture;
    PictureSize stored;
    ASSERT_TRUE(DecodePicture(kFormatJpc, bytes.data(), bytes.size(), picture, options, &stored)) << GetPictureError();
    EXPECT_EQ(picture.GetWidth(), c.width);
    EXPECT_EQ(picture.GetHeight(), c.height);
    // The stored size stays that of the file, however far the decoding was reduced.
    EXPECT_EQ(stored.width, 256u);
    EXPECT_EQ(stored.height, 192u);
  }
  // The library's samples count against the limit, component by component: three of them need three times
  // the pixels; the reduced level needs a quarter of that.
  DecodeOptions tight;
  // The limit is 98304 samples: the full picture needs 49152 * 3 = 147456 and is refused, while
  // 128 x 96 needs 36864 and passes.
  tight.maxPixels = 256 * 192 * 2;
  CPicture picture;
  EXPECT_FALSE(DecodePicture(kFormatJpc, bytes.data(), bytes.size(), picture, tight));
  EXPECT_NE(GetPictureError().find("exceeds the memory limit"), std::string::npos) << GetPictureError();
  tight.minWidth = 128, tight.minHeight = 96;
  EXPECT_TRUE(DecodePicture(kFormatJpc, bytes.data(), bytes.size(), picture, tight)) << GetPictureError();
}
