/*
 * Runs the built picture_convert program as a process of its own and judges it by its exit code,
 * its error text and the files it writes. The codecs linked into the test make the inputs and
 * decode the outputs. The tests cover conversions between types, failures, equality of row-by-row
 * output with the whole-picture way, and which shared libraries are loaded at start.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "OwnCodecPictures.h"
#include "RectangleMetafile.h"
#include "SensorDng.h"
#include "TestPictures.h"
#include "imaging/PictureFormat.h"

using namespace owncodec;

namespace {

// The arguments go through the shell, so callers quote each path themselves. Each run overwrites
// the errors file, which then holds the messages of the latest run. A process that did not exit by
// itself gives -1, which cannot be mistaken for an exit code.
int RunConvert(const std::string& arguments, const std::string& errors) {
  const std::string command = std::string(COFRIX_BINARY_DIR) + "/bench/picture_convert " + arguments + " 2> '" + errors + "' > /dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(PictureConvert, ConvertsByExtensionAndReportsFailures) {
  const std::string ppm = testpictures::TempPath("convert.ppm"), bmp = testpictures::TempPath("convert.bmp"),
                    errors = testpictures::TempPath("convert.txt"), bad = testpictures::TempPath("bad.tga");
  std::vector<uint8_t> bytes;
  const CPicture picture = MakePicture(24);
  ASSERT_TRUE(EncodePicture(picture, kFormatPnm, bytes));
  testpictures::WriteFile(ppm, bytes);
  // Fatal on failure, because the file read next would not have been written.
  ASSERT_EQ(RunConvert("'" + ppm + "' '" + bmp + "'", errors), 0);
  const std::vector<uint8_t> written = testpictures::ReadFile(bmp);
  CPicture back;
  ASSERT_TRUE(DecodePicture(kFormatBmp, written.data(), written.size(), back));
  EXPECT_TRUE(SamePixels(picture, back));

  // Ten bytes of a PNM under the name .tga: the message speaks of TGA, so the type follows the
  // extension and not the content. Ten bytes are also fewer than the 18 of a TGA header.
  testpictures::WriteFile(bad, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10));
  EXPECT_EQ(RunConvert("'" + bad + "' '" + bmp + "'", errors), 1);
  const std::vector<uint8_t> text = testpictures::ReadFile(errors);
  EXPECT_NE(std::string(text.begin(), text.end()).find("TGA: truncated"), std::string::npos);
  // The input is good here; it is the output's extension, .txt, that makes the run fail.
  EXPECT_EQ(RunConvert("'" + ppm + "' '" + ppm + ".txt'", errors), 1);

  // Through each codec on a packaged library and back. JPEG 2000 is written at the picture's quality of 90 (11:1),
  // which on so small a picture leaves errors of up to about 40 in places; on average they stay small.
  for (const std::string extension : {".gif", ".tif", ".mng", ".jp2"}) {
    SCOPED_TRACE(extension);
    const std::string middle = testpictures::TempPath("convert" + extension), again = testpictures::TempPath("again.ppm");
    ASSERT_EQ(RunConvert("'" + ppm + "' '" + middle + "'", errors), 0);
    ASSERT_EQ(RunConvert("'" + middle + "' '" + again + "'", errors), 0);
    const std::vector<uint8_t> round = testpictures::ReadFile(again);
    ASSERT_TRUE(DecodePicture(kFormatPnm, round.data(), round.size(), back));
    if (extension != ".jp2") {
      EXPECT_TRUE(SamePixels(picture, back));
    } else {
      ASSERT_TRUE(SamePixels(picture, back, 255));
      // Averages the difference over the three channels of all pixels. One pixel off by 9, 6 and 3
      // adds 18, which is 6 per channel and just too much if all were like that.
      double error = 0;
      for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
          const RgbQuad a = picture.GetPixelColor(x, y), b = back.GetPixelColor(x, y);
          error += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
        }
      EXPECT_LT(error / (3.0 * kWidth * kHeight), 6.0);
    }
    std::remove(middle.c_str()), std::remove(again.c_str());
  }
  // The read-only types: a camera RAW file and a metafile become pictures of their size, and cannot be written.
  const std::string dng = testpictures::TempPath("sensor.dng"), wmf = testpictures::TempPath("drawing.wmf");
  testpictures::WriteFile(dng, sensordng::Make(64, 48, 30000, 9000, testpictures::TempPath("sensor.tif")));
  testpictures::WriteFile(wmf, metafile::RectangleMetafile(100, 50, 96));
  for (const auto& [path, width] : {std::pair{dng, 64u}, {wmf, 100u}}) {
    SCOPED_TRACE(path);
    // Each pass leaves a good picture in ppm, which then serves as the input of the attempt to
    // write the read-only type. That attempt can thus fail for its output alone.
    ASSERT_EQ(RunConvert("'" + path + "' '" + ppm + "'", errors), 0);
    const std::vector<uint8_t> written = testpictures::ReadFile(ppm);
    ASSERT_TRUE(DecodePicture(kFormatPnm, written.data(), written.size(), back));
    EXPECT_EQ(back.GetWidth(), width);
    EXPECT_EQ(RunConvert("'" + ppm + "' '" + path + "'", errors), 1);
  }
  for (const std::string& path : {ppm, bmp, errors, bad, dng, wmf}) std::remove(path.c_str());
}

// JPEG and PNG go to PNM row by row: the file is the one the whole picture gives, for colour, grey and palette.
TEST(PictureConvert, RowByRowOutputEqualsTheWholePicture) {
  const std::string errors = testpictures::TempPath("rows.txt"), ppm = testpictures::TempPath("rows.ppm");
  struct Case {
    const char* name;
    int format;
    CPicture picture;
  };
  const Case cases[] = {{"colour.jpg", kFormatJpeg, MakePicture(24)},
                        {"grey.jpg", kFormatJpeg, MakePicture(8, Palette::kGrey)},
                        {"colour.png", kFormatPng, MakePicture(24)},
                        {"alpha.png", kFormatPng, MakePicture(32)},
                        {"palette.png", kFormatPng, MakePicture(4)},
                        {"grey.png", kFormatPng, MakePicture(8, Palette::kGrey)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes, expected;
    ASSERT_TRUE(EncodePicture(c.picture, c.format, bytes));
    const std::string in = testpictures::TempPath(c.name);
    testpictures::WriteFile(in, bytes);
    CPicture decoded;
    // The expected file is made from the decoded picture, not from the original: JPEG changes
    // pixels, and both ways must start from the same decoded ones.
    ASSERT_TRUE(DecodePicture(c.format, bytes.data(), bytes.size(), decoded));
    ASSERT_TRUE(EncodePicture(decoded, kFormatPnm, expected));
    ASSERT_EQ(RunConvert("'" + in + "' '" + ppm + "'", errors), 0);
    // Compares whole files, so the PNM header and the choice between grey and colour output have
    // to agree as well as the pixels.
    EXPECT_EQ(testpictures::ReadFile(ppm), expected);
    std::remove(in.c_str());
  }
  std::remove(ppm.c_str()), std::remove(errors.c_str());
}

// The libraries of the rarely used types are opened when such a file comes, not by every conversion; the
// conversions through them are above.
TEST(PictureConvert, StartsWithoutTheLibrariesOfRarelyUsedTypes) {
  const std::string listing = testpictures::TempPath("libraries.txt");
  // With this variable set, the dynamic loader of Linux prints the libraries a program needs and
  // exits before main runs. That is why no arguments are given and the status is still 0.
  const std::string command = "LD_TRACE_LOADED_OBJECTS=1 " + std::string(COFRIX_BINARY_DIR) +
                              "/bench/picture_convert > '" + listing + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<uint8_t> bytes = testpictures::ReadFile(listing);
  const std::string loaded(bytes.begin(), bytes.end());
  // Proves that the listing is real. An empty or failed one would contain none of the names below
  // and pass those checks without showing anything.
  ASSERT_NE(loaded.find("libjpeg"), std::string::npos) << loaded;
  for (const char* library : {"libtiff", "libraw", "libwmf", "libfontconfig", "libmng"})
    EXPECT_EQ(loaded.find(library), std::string::npos) << library;
  std::remove(listing.c_str());
}
