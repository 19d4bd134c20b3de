/*
 * Checks the building, parsing, saving and loading of colour palettes in RIFF and JASC form, and
 * the hit test of a palette grid. The caller hands the reader a palette that already has its size;
 * the reader fills as many entries as both sides have, and a failed parse leaves the values as
 * they were. Message number 0 means nothing to report, while a differing count is reported
 * although the colours load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPictures.h"
#include "imaging/PaletteFile.h"
#include "resources/resource.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<RgbQuad> Sample(size_t n) {
  std::vector<RgbQuad> palette;
  // Blue equals i, so up to 256 entries differ, and the varying alpha shows whether the fourth
  // byte is kept.
  for (size_t i = 0; i < n; ++i) palette.push_back(RgbQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(i * 3)});
  return palette;
}

}  // namespace

TEST(PaletteFile, RiffLayoutOfTwoEntries) {
  const std::vector<uint8_t> data = BuildRiffPalette({RgbQuad{3, 2, 1, 4}, RgbQuad{7, 6, 5, 8}});
  // 28 is the file's 36 bytes less the first 8. The data size 16 is 2 for the version, 2 for the
  // count, 8 for two entries and 4 closing zeros. Entries go out red first, where RgbQuad starts
  // with blue.
  const std::vector<uint8_t> expected{'R', 'I', 'F', 'F', 28, 0, 0, 0, 'P', 'A', 'L', ' ', 'd', 'a', 't', 'a', 16, 0, 0, 0,
                                      0, 3, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0};
  EXPECT_EQ(data, expected);
}

TEST(PaletteFile, SaveThenLoadIsIdentical) {
  const std::string path = testpictures::TempPath("palette.pal");
  for (size_t n : {1, 2, 16, 255, 256}) {
    const std::vector<RgbQuad> palette = Sample(n);
    std::string error;
    ASSERT_TRUE(WritePaletteFile(path, palette, error)) << error;
    std::vector<RgbQuad> loaded(n);
    const PaletteReadResult result = ReadPaletteFile(path, loaded);
    EXPECT_TRUE(result.loaded);
    EXPECT_EQ(result.messageId, 0u);
    EXPECT_EQ(loaded, palette) << n;
  }
  std::remove(path.c_str());
}

TEST(PaletteFile, ReaderTable) {
  std::vector<uint8_t> riff16 = BuildRiffPalette(Sample(16));
  std::vector<uint8_t> truncated = riff16;
  // Entries start at 24, so 87 bytes leave the last one a byte short.
  truncated.resize(24 + 4 * 16 - 1);
  std::vector<uint8_t> tooMany = BuildRiffPalette(Sample(256));
  tooMany[22] = 44, tooMany[23] = 1;  // 300
  // The explicit lengths are needed because the literals contain zero bytes, at which a plain
  // string would stop.
  const std::vector<uint8_t> wav = Bytes(std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0", 24) + std::string(40, '\0'));
  const std::vector<uint8_t> header = Bytes(std::string("RIFF\x14\0\0\0PAL data", 16));
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    size_t entries;
    bool loaded;
    uint32_t message;
    std::vector<RgbQuad> firstEntries;  // expected start of the palette afterwards
  };
  // Marks untouched values: JASC text has no alpha, so 9 stays there, and in the short entry blue
  // keeps its 9 too. Out-of-range samples are clamped, 300 to 255 and -5 to 0.
  const RgbQuad keep{9, 9, 9, 9};
  const std::vector<Case> cases = {
      {"RIFF 16 into 256", riff16, 256, true, IDS_COLOR_COUNT_MISMATCH, Sample(16)},
      {"RIFF 16 into 4", riff16, 4, true, IDS_COLOR_COUNT_MISMATCH, Sample(4)},
      {"truncated RIFF", truncated, 16, false, IDS_UNKNOWN_CONTENTS, {keep}},
      {"RIFF header only", header, 16, false, IDS_UNKNOWN_CONTENTS, {keep}},
      {"WAV", wav, 16, false, IDS_UNKNOWN_CONTENTS, {keep}},
      {"RIFF 300", tooMany, 256, false, IDS_TOO_MUCH_COLORS, {keep}},
      {"JASC CRLF", Bytes("JASC-PAL\r\n0100\r\n2\r\n255 0 10\r\n1 2 3\r\n"), 2, true, 0,
       {RgbQuad{10, 0, 255, 9}, RgbQuad{3, 2, 1, 9}}},
      {"JASC LF, clamped", Bytes("JASC-PAL\n0100\n2\n300 -5 7\n1 2 3\n"), 3, true, IDS_COLOR_COUNT_MISMATCH,
       {RgbQuad{7, 0, 255, 9}, RgbQuad{3, 2, 1, 9}, keep}},
      {"JASC short entry", Bytes("JASC-PAL\n0100\n2\n4 5 6\n7 8"), 2, true, 0, {RgbQuad{6, 5, 4, 9}, RgbQuad{9, 8, 7, 9}}},
      {"JASC 257", Bytes("JASC-PAL\n0100\n257\n"), 256, false, IDS_TOO_MUCH_COLORS, {keep}},
      {"JASC negative", Bytes("JASC-PAL\n0100\n-3\n1 2 3\n"), 4, false, IDS_UNKNOWN_CONTENTS, {keep}},
      {"other", Bytes("GIF89a"), 4, false, IDS_UNKNOWN_CONTENTS, {keep}},
      {"empty", {}, 4, false, IDS_UNKNOWN_CONTENTS, {keep}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RgbQuad> palette(c.entries, keep);
    const PaletteReadResult result = ParsePaletteFile(c.data, palette);
    EXPECT_EQ(result.loaded, c.loaded);
    EXPECT_EQ(result.messageId, c.message);
    ASSERT_EQ(palette.size(), c.entries);
    for (size_t i = 0; i < c.firstEntries.size(); ++i) EXPECT_EQ(palette[i], c.firstEntries[i]) << i;
    // A failed parse must not change a single entry, so the whole palette is compared.
    if (!c.loaded) {
      EXPECT_EQ(palette, std::vector<RgbQuad>(c.entries, keep));
    }
  }
}

TEST(PaletteFile, WriteAndReadFailuresAreReported) {
  std::string error;
  EXPECT_FALSE(WritePaletteFile("/nonexistent-dir/x.pal", Sample(2), error));
  EXPECT_NE(error.find("/nonexistent-dir/x.pal"), std::string::npos);
  // On Linux /dev/full accepts the open and fails the write, which a check on opening alone would
  // miss. The error is emptied first so that old text cannot satisfy the check.
  if (std::ifstream("/dev/full").good()) {
    error.clear();
    EXPECT_FALSE(WritePaletteFile("/dev/full", Sample(256), error));
    EXPECT_FALSE(error.empty());
  }
  std::vector<RgbQuad> palette(2);
  const PaletteReadResult result = ReadPaletteFile("/nonexistent-dir/x.pal", palette);
  EXPECT_FALSE(result.loaded);
  EXPECT_FALSE(result.error.empty());
}

TEST(PaletteGrid, CellsAndHitTest) {
  const PaletteGrid grid;
  // Cell 17 is column 1, row 1 of 16 columns: 14 + 12 = 26.
  const PaletteGrid::Rect cell = grid.CellRect(17);
  EXPECT_EQ(cell.left, 26);
  EXPECT_EQ(cell.top, 26);
  EXPECT_EQ(cell.right, 37);
  EXPECT_EQ(cell.bottom, 37);
  // Cells repeat every 12 pixels from 14, so 37 still belongs to cell 17 and 38 starts the next: 2
  // x 16 + 2 = 34. With 34 entries the last index is 33, so the same point gives -1, as do points
  // left of the grid or past column 15.
  for (auto [x, y, entries, expected] : {std::tuple{26, 26, 256, 17}, {36, 36, 256, 17}, {37, 37, 256, 17}, {38, 38, 256, 34},
                                         {14, 14, 256, 0}, {13, 20, 256, -1}, {14 + 16 * 12, 14, 256, -1},
                                         {38, 38, 34, -1}, {14, 14, 0, -1}}) {
    EXPECT_EQ(grid.HitTest(x, y, entries), expected) << x << "," << y << " of " << entries;
  }
}
