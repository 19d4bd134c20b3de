// A JPEG cut short (cjpeg's file, cut at test time) decodes in part with a warning that says so, and the
// command-line converter refuses it unless told to write it anyway.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "TestPictures.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

constexpr const char* kWarning = "JPEG: truncated: the picture is incomplete";

// The testpictures namespace has its own kWidth and kHeight for a much smaller pattern, so its
// names are qualified below; a using directive for it would make these two ambiguous.
constexpr uint32_t kWidth = 320, kHeight = 240;

// Detail in every block, so that most of the file is coded rows and a cut lands in them.
std::vector<uint8_t> PackagedJpeg() {
  CPicture pattern;
  EXPECT_TRUE(pattern.Create(kWidth, kHeight, 24));
  // The casts keep only the low 8 bits, so the products wrap many times across the picture: 319 *
  // 239 = 76241 becomes 209. Smooth colours would compress to far fewer bytes.
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      pattern.SetPixelColor(x, y, RgbQuad{uint8_t(x * y), uint8_t(x * 13 + y), uint8_t((x ^ y) * 7), 255});
  std::vector<uint8_t> pnm;
  EXPECT_TRUE(EncodePicture(pattern, kFormatPnm, pnm));
  const std::string ppm = testpictures::TempPath("cut.ppm"), jpeg = testpictures::TempPath("cut.jpg");
  testpictures::WriteFile(ppm, pnm);
  // The shell creates the output file even when cjpeg cannot run, so the exit status is what
  // reveals a failure. It is checked with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  const std::string command = "cjpeg -quality 90 '" + ppm + "' > '" + jpeg + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<uint8_t> bytes = testpictures::ReadFile(jpeg);
  std::remove(ppm.c_str()), std::remove(jpeg.c_str());
  return bytes;
}

// The arguments reach the shell as they are, so callers quote their paths. The result is the exit
// code, or -1 when the shell did not exit normally, which matches neither 0 nor 1 expected below.
int RunConvert(const std::string& arguments) {
  std::string command = COFRIX_BINARY_DIR;
  command += "/bench/picture_convert " + arguments + " 2> /dev/null > /dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TruncatedPicture, CutJpegDecodesInPartWithAWarning) {
  const std::vector<uint8_t> whole = PackagedJpeg();
  // Stops the test when cjpeg produced too little, and keeps half of the file well beyond the 100
  // bytes of the header case.
  ASSERT_GT(whole.size(), 20000u);
  struct Case {
    const char* name;
    size_t size;
    bool decodes;
    const char* error;
  };
  // The end marker of a JPEG is its last two bytes, so size - 2 removes nothing but that. The
  // cases that decode compare the whole message, the failing one only its prefix.
  const Case cases[] = {
      {"whole", whole.size(), true, ""},
      {"without its end marker", whole.size() - 2, true, kWarning},
      {"cut in the middle", whole.size() / 2, true, kWarning},
      {"cut in the header", 100, false, "JPEG: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPicture picture;
    EXPECT_EQ(DecodePicture(kFormatJpeg, whole.data(), c.size, picture), c.decodes);
    EXPECT_EQ(picture.IsValid(), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(GetPictureError(), c.error);
      EXPECT_EQ(picture.GetWidth(), kWidth);
    } else {
      EXPECT_EQ(GetPictureError().rfind(c.error, 0), 0u) << GetPictureError();
    }
  }
  // The next decode of a whole file clears the warning.
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatJpeg, whole.data(), whole.size() / 2, picture));
  ASSERT_TRUE(DecodePicture(kFormatJpeg, whole.data(), whole.size(), picture));
  EXPECT_EQ(GetPictureError(), "");
}

TEST(TruncatedPicture, TheConverterWritesACutPictureOnlyWhenAllowed) {
  const std::vector<uint8_t> whole = PackagedJpeg();
  const std::string cut = testpictures::TempPath("half.jpg"), out = testpictures::TempPath("half.ppm");
  testpictures::WriteFile(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)));
  // A file left at this path by an earlier run would make the check for no output fail.
  std::remove(out.c_str());
  EXPECT_EQ(RunConvert("'" + cut + "' '" + out + "'"), 1);
  // ReadFile gives an empty vector for a missing file as well as for an empty one, so either
  // outcome passes.
  EXPECT_TRUE(testpictures::ReadFile(out).empty());
  EXPECT_EQ(RunConvert("--allow-truncated '" + cut + "' '" + out + "'"), 0);
  const std::vector<uint8_t> written = testpictures::ReadFile(out);
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatPnm, written.data(), written.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetWidth(), kWidth);
  std::remove(cut.c_str()), std::remove(out.c_str());
}
