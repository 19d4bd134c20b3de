// A JPEG decoded row by row from an open file gives what the same bytes give from memory: the rows, the
// warning of a cut file and the refusal of what is not a JPEG.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OwnCodecPictures.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureRows.h"

using namespace owncodec;

namespace {

// Every row as it came, after the size and depth.
class CollectedRows : public CPictureRowSink {
 public:
  bool Begin(uint32_t width, uint32_t height, uint32_t bpp, const std::vector<RgbQuad>&) override {
    m_row.assign(PictureStride(width, bpp), 0);
    m_all = {width, height, bpp};
    return true;
  }
  uint8_t* Row(uint32_t) override { return m_row.data(); }
  bool RowDone(uint32_t y) override {
    m_all.push_back(y);
    m_all.insert(m_all.end(), m_row.begin(), m_row.end());
    return true;
  }
  std::vector<uint32_t> m_all;

 private:
  std::vector<uint8_t> m_row;
};

}  // namespace

TEST(PictureRowsFromFile, GivesWhatTheBytesInMemoryGive) {
  std::vector<uint8_t> jpeg, png;
  ASSERT_TRUE(EncodePicture(MakePicture(24), kFormatJpeg, jpeg));
  ASSERT_TRUE(EncodePicture(MakePicture(24), kFormatPng, png));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool decodes;
  };
  const Case cases[] = {{"whole", jpeg, true},
                        {"cut", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3), true},
                        {"a PNG", png, false},
                        {"one byte", {0xFF}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollectedRows fromMemory, fromFile;
    const bool inMemory = DecodePictureRows(kFormatJpeg, c.bytes.data(), c.bytes.size(), fromMemory);
    const std::string memoryError = GetPictureError();
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), file), c.bytes.size());
    std::rewind(file);
    EXPECT_EQ(DecodePictureRows(kFormatJpeg, file, fromFile), c.decodes);
    std::fclose(file);
    EXPECT_EQ(inMemory, c.decodes);
    EXPECT_EQ(GetPictureError(), memoryError);
    EXPECT_EQ(fromFile.m_all, fromMemory.m_all);
  }
  EXPECT_FALSE(CanDecodeRowsFromFile(kFormatPng));
}
