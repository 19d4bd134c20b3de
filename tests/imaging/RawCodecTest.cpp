// Camera RAW through LibRaw: a DNG of a Bayer sensor written by libtiff at test time develops to its size, at half
// size for thumbnails, with its colours in the right channels; damaged files fail with a reason.
#include <gtest/gtest.h>

#include "SensorDng.h"
#include "TestPictures.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

constexpr uint32_t kWidth = 64, kHeight = 48;
// Developing runs in a child against a time limit; on a busy machine it only guards against a hang.
constexpr uint32_t kUnhurriedSeconds = 600;

std::vector<uint8_t> MakeDng(uint16_t red, uint16_t other) {
  const std::vector<uint8_t> bytes = sensordng::Make(kWidth, kHeight, red, other, testpictures::TempPath("sensor.dng"));
  EXPECT_FALSE(bytes.empty());
  return bytes;
}

}  // namespace

TEST(RawCodec, DevelopsADngAtFullAndHalfSize) {
  const std::vector<uint8_t> dng = MakeDng(50000, 6000);
  struct Case {
    uint32_t minWidth, minHeight, interpolation, width, height;
  };
  for (const Case& c : {Case{0, 0, 0, kWidth, kHeight}, {0, 0, 3, kWidth, kHeight}, {32, 24, 0, 32, 24},
                        {40, 10, 1, kWidth, kHeight}}) {
    SCOPED_TRACE(std::to_string(c.minWidth) + "x" + std::to_string(c.minHeight) + " q" +
                 std::to_string(c.interpolation));
    DecodeOptions options;
    options.childSeconds = kUnhurriedSeconds;
    options.minWidth = c.minWidth, options.minHeight = c.minHeight, options.rawInterpolation = c.interpolation;
    CPicture picture;
    PictureSize stored;
    ASSERT_TRUE(DecodePicture(kFormatRaw, dng.data(), dng.size(), picture, options, &stored)) << GetPictureError();
    EXPECT_EQ(picture.GetWidth(), c.width);
    EXPECT_EQ(picture.GetHeight(), c.height);
    EXPECT_EQ(picture.GetBpp(), 24u);
    EXPECT_EQ(stored.width, kWidth);
    EXPECT_EQ(stored.height, kHeight);
    const RgbQuad middle = picture.GetPixelColor(c.width / 2, c.height / 2);
    EXPECT_GT(middle.red, middle.green + 40);
    EXPECT_GT(middle.red, middle.blue + 40);
  }
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(EncodePicture(CPicture(), kFormatRaw, bytes));
  EXPECT_FALSE(CanEncodeFormat(kFormatRaw));
}

TEST(RawCodec, DamagedFilesFailWithAReason) {
  const std::vector<uint8_t> dng = MakeDng(30000, 30000);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"text", std::vector<uint8_t>(300, 'x'), "not a camera RAW file"},
      {"sensor data cut", std::vector<uint8_t>(dng.begin(), dng.begin() + long(dng.size() / 2)), ""},
      {"header only", std::vector<uint8_t>(dng.begin(), dng.begin() + 16), ""},
      // Found by fuzzing: the packaged LibRaw follows a null pointer in its TIFF parser on these bytes.
      {"crashes the library",
       {0x49, 0x49, 0x2a, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x0e, 0x00, 0x00, 0x00, 0x9a, 0x02, 0x00, 0x00, 0x05,
        0xc6, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0xc6, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8e, 0x82, 0x01, 0x00, 0x24, 0x00, 0x00, 0x00, 0x01,
        0x02, 0x12, 0xc6, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPicture picture;
    DecodeOptions options;
    options.childSeconds = kUnhurriedSeconds;
    EXPECT_FALSE(DecodePicture(kFormatRaw, c.bytes.data(), c.bytes.size(), picture, options));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_NE(GetPictureError().find(c.reason), std::string::npos) << GetPictureError();
    EXPECT_EQ(GetPictureError().rfind("RAW: ", 0), 0u) << GetPictureError();
  }
}
