/*
 * Feeds synthetic pictures to the colour quantizer and compares its leaf count and colour table
 * with values computed in the tests. A test builds a picture, runs ProcessImage, checks
 * GetLeafCount and, in all but the palette test, reads the table through Table. Entries come out
 * in octree order, so the expected colours are sorted by TreeKey or listed in ascending order from
 * the start. The cases cover exact colours, averaging when entries are scarce, rounding, large
 * pixel counts, node folding and palettes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/Quantizer.h"

namespace {

// The octree's leaf order: the bits of red, green and blue interleaved from the most significant one.
uint32_t TreeKey(const RgbQuad& c) {
  // Each pass appends one octal digit, with red worth 4, green 2 and blue 1, so eight passes use
  // 24 of the 32 bits. Pure red gives octal 44444444 and sorts after any colour whose red is below
  // 128.
  uint32_t key = 0;
  for (int bit = 7; bit >= 0; --bit)
    key = key << 3 | ((c.red >> bit) & 1) << 2 | ((c.green >> bit) & 1) << 1 | ((c.blue >> bit) & 1);
  return key;
}

// One row per colour, `counts[i]` pixels of colour i, 24 bpp.
CPicture Runs(const std::vector<RgbQuad>& colors, const std::vector<uint32_t>& counts) {
  // The largest count sets the width and shorter rows are padded with colour 0, so that colour can
  // have more pixels than counts[0]. Counts of 1, 6 and 4 give rows of 6 pixels and 6 + 0 + 2 = 8
  // pixels of colour 0. An empty `counts` is not allowed, because the result of max_element is
  // dereferenced.
  const uint32_t width = *std::max_element(counts.begin(), counts.end());
  CPicture picture;
  EXPECT_TRUE(picture.Create(width, uint32_t(colors.size()), 24));
  for (uint32_t y = 0; y < colors.size(); ++y)
    for (uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, x < counts[y] ? colors[y] : colors[0]);
  return picture;
}

// SetColorTable receives only a pointer, so `entries` has to cover everything it writes. The
// filler {1, 2, 3, 4} makes an entry that was left alone recognisable.
std::vector<RgbQuad> Table(CQuantizer& quantizer, size_t entries) {
  std::vector<RgbQuad> table(entries, RgbQuad{1, 2, 3, 4});
  quantizer.SetColorTable(table.data());
  return table;
}

}  // namespace

TEST(Quantizer, FewColoursComeBackExactlyInTreeOrder) {
  std::vector<RgbQuad> colors;
  for (uint32_t i = 0; i < 16; ++i) colors.push_back(RgbQuad{uint8_t(i * 37 + 5), uint8_t(250 - i * 13), uint8_t(i * i), 0});
  CPicture picture = Runs(colors, std::vector<uint32_t>(16, 3));
  CQuantizer quantizer(16, 8);
  ASSERT_TRUE(quantizer.ProcessImage(picture));
  EXPECT_EQ(quantizer.GetLeafCount(), 16u);
  std::sort(colors.begin(), colors.end(), [](auto& a, auto& b) { return TreeKey(a) < TreeKey(b); });
  EXPECT_EQ(Table(quantizer, 16), colors);
}

TEST(Quantizer, FewerEntriesThanLeavesAverageEqualRunsByPixelCount) {
  struct Case {
    uint32_t leaves;
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // leaf ranges [first, end) of each entry
  };
  // Entry e of 4 takes the leaves from e * leaves / 4 up to (e + 1) * leaves / 4, rounded down.
  // For 6 leaves the bounds are 0, 1, 3, 4 and 6, which gives runs of 1, 2, 1 and 2 leaves.
  const Case cases[] = {{16, {{0, 4}, {4, 8}, {8, 12}, {12, 16}}}, {6, {{0, 1}, {1, 3}, {3, 4}, {4, 6}}}, {3, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaves);
    std::vector<RgbQuad> colors;
    std::vector<uint32_t> counts;
    for (uint32_t i = 0; i < c.leaves; ++i) colors.push_back(RgbQuad{uint8_t(200 - i * 7), uint8_t(i * 3), uint8_t(i * 16), 0});
    // Sort before the counts are assigned: afterwards index i means the i-th leaf in the tree for
    // colours, counts and pixels alike, and the leaf ranges in `runs` rely on that.
    std::sort(colors.begin(), colors.end(), [](auto& a, auto& b) { return TreeKey(a) < TreeKey(b); });
    for (uint32_t i = 0; i < c.leaves; ++i) counts.push_back(1 + (i * 5) % 7);
    CPicture picture = Runs(colors, counts);
    // The picture repeats colour 0 to fill the rows: count those too.
    std::vector<uint64_t> pixels(c.leaves, 0);
    for (uint32_t i = 0; i < c.leaves; ++i) {
      pixels[i] += counts[i];
      pixels[0] += picture.GetWidth() - counts[i];
    }
    CQuantizer quantizer(4, 8);
    ASSERT_TRUE(quantizer.ProcessImage(picture));
    // All leaves are still expected here although only 4 entries were asked for, so the reduction
    // has to show up in the colour table.
    ASSERT_EQ(quantizer.GetLeafCount(), c.leaves);
    const std::vector<RgbQuad> table = Table(quantizer, 4);
    if (c.runs.empty()) {  // no more leaves than entries: copied unchanged, the rest untouched
      EXPECT_TRUE(std::equal(colors.begin(), colors.end(), table.begin()));
      EXPECT_EQ(table[3], (RgbQuad{1, 2, 3, 4}));
      continue;
    }
    for (size_t e = 0; e < 4; ++e) {
      // The member pointer selects the channel. Leaves weigh by their pixels, not equally, and
      // adding 0.5 before the cast rounds to nearest.
      auto average = [&](uint8_t RgbQuad::*channel) {
        uint64_t sum = 0, total = 0;
        for (uint32_t i = c.runs[e].first; i < c.runs[e].second; ++i) sum += pixels[i] * colors[i].*channel, total += pixels[i];
        return uint8_t(std::min(255.0f, float(sum) / float(total) + 0.5f));
      };
      EXPECT_EQ(table[e], (RgbQuad{average(&RgbQuad::blue), average(&RgbQuad::green), average(&RgbQuad::red), 0})) << e;
    }
  }
}

TEST(Quantizer, AveragesRoundHalfUpAndNeverPass255) {
  // With 7 colour bits 254 and 255 share a leaf: 254.5 and 254.6 both give 255, 254.4 gives 254.
  for (auto [high, low, expected] : {std::tuple{1u, 1u, 255}, {3u, 2u, 255}, {2u, 3u, 254}}) {
    std::vector<RgbQuad> colors{RgbQuad{255, 255, 255, 0}, RgbQuad{254, 254, 254, 0}};
    CPicture picture = Runs(colors, {high, low});
    // Fill with the colour of each row so only the counts matter.
    for (uint32_t x = high; x < picture.GetWidth(); ++x) picture.SetPixelColor(x, 0, RgbQuad{254, 254, 254, 0});
    for (uint32_t x = low; x < picture.GetWidth(); ++x) picture.SetPixelColor(x, 1, RgbQuad{255, 255, 255, 0});
    // Seven bits drop the lowest one, the only bit in which 254 and 255 differ.
    CQuantizer quantizer(256, 7);
    ASSERT_TRUE(quantizer.ProcessImage(picture));
    ASSERT_EQ(quantizer.GetLeafCount(), 1u);
    const uint8_t v = uint8_t(expected);
    EXPECT_EQ(Table(quantizer, 1)[0], (RgbQuad{v, v, v, 0})) << high << "/" << low;
  }
}

TEST(Quantizer, LeafOfMoreThanSixteenMillionWhitePixelsStaysWhite) {
  CPicture picture;
  // 4200 x 4100 is 17,220,000 pixels, past 2^24, where a float counter stops growing when 1 is
  // added. The channel sum of 4,391,100,000 also exceeds 32 bits; wrapped, it would average to
  // about 6 instead of 255.
  ASSERT_TRUE(picture.Create(4200, 4100, 24));
  std::fill(picture.GetBits(), picture.GetBits() + picture.GetBitsSize(), 0xFF);
  CQuantizer quantizer(256, 8);
  ASSERT_TRUE(quantizer.ProcessImage(picture));
  ASSERT_EQ(quantizer.GetLeafCount(), 1u);
  EXPECT_EQ(Table(quantizer, 1)[0], (RgbQuad{255, 255, 255, 0}));
}

TEST(Quantizer, FoldsTheNewestDeepestNodeWhenOneColourTooMany) {
  // 16 greys 0, 16, .. 240 and then 241: the newest level-7 node is the one above 240 and 241, so those two
  // share one entry weighted by their counts and the other 15 stay exact.
  std::vector<RgbQuad> colors;
  std::vector<uint32_t> counts;
  for (uint32_t i = 0; i < 16; ++i) colors.push_back(RgbQuad{uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16), 0}), counts.push_back(4);
  colors.push_back(RgbQuad{241, 241, 241, 0});
  counts.push_back(1);
  CPicture picture;
  ASSERT_TRUE(picture.Create(4 * 16 + 1, 1, 24));
  uint32_t x = 0;
  for (size_t i = 0; i < colors.size(); ++i)
    for (uint32_t n = 0; n < counts[i]; ++n) picture.SetPixelColor(x++, 0, colors[i]);
  CQuantizer quantizer(16, 8);
  ASSERT_TRUE(quantizer.ProcessImage(picture));
  ASSERT_EQ(quantizer.GetLeafCount(), 16u);
  const std::vector<RgbQuad> table = Table(quantizer, 16);
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(table[i], colors[i]) << i;
  // The sum is 4 * 240 + 241 = 1201, and 1201 / 5 + 0.5 = 240.7 is cut to 240. The entry therefore
  // looks like plain 240, and it is the leaf count of 16 that shows the merge.
  const uint8_t merged = uint8_t(std::min(255.0f, float(240 * 4 + 241) / 5 + 0.5f));
  EXPECT_EQ(table[15], (RgbQuad{merged, merged, merged, 0}));
}

TEST(Quantizer, IndexedPicturesCountUsedColoursAndRefuseNothingElse) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(5, 3, 4));
  picture.Palette()[3] = picture.Palette()[0];  // same colour twice
  picture.Palette()[7] = RgbQuad{1, 2, 3, 255};
  // Indices 3 and 0 hold the same colour and index 7 another, so three used indices make two
  // leaves; the unused palette entries must not count.
  for (uint32_t x = 0; x < 5; ++x) picture.SetPixelIndex(x, 0, 3), picture.SetPixelIndex(x, 1, 0), picture.SetPixelIndex(x, 2, 7);
  CQuantizer quantizer(256, 8);
  ASSERT_TRUE(quantizer.ProcessImage(picture));
  EXPECT_EQ(quantizer.GetLeafCount(), 2u);

  // A picture on which Create was not called has no pixels to read: it is refused and leaves no
  // leaf behind.
  CPicture empty;
  CQuantizer refused(256, 8);
  EXPECT_FALSE(refused.ProcessImage(empty));
  EXPECT_EQ(refused.GetLeafCount(), 0u);
}
