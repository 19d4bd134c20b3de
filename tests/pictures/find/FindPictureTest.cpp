// Find Picture on JPEGs that exiftool tags at test time: the fields, the period, a PNG never found by its
// metadata, and only the segments before the image data read.
#include "FindFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace find_test {
namespace {

constexpr size_t kMake = 1, kCaption = 3, kKeywords = 7, kCity = 13;

class FindPictureTest : public FindFixture {
 protected:
  struct Made {
    const char* name;
    std::string bytes;
    uint64_t written;
  };
  // Made once for the suite: ImageMagick and exiftool take their time.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/cofrix-find-pictures-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const struct {
      const char* name;
      const char* picture;  // ImageMagick's arguments
      const char* tags;     // exiftool's
      uint64_t written;
    } pictures[] = {
        {"a.jpg", "-size 64x64 xc:gray", "-Make=Canon -IPTC:CodedCharacterSet=UTF8 '-IPTC:City=K\xc3\xb6ln'",
         kJune10 + 3600},
        {"b.jpg", "-size 64x64 xc:gray", "-Make=NIKON '-IPTC:Caption-Abstract=Summer at the lake with all of us and Bello'",
         kJune10 + 3600},
        {"p.png", "-size 64x64 xc:gray", "-Make=Canon '-IPTC:City=K\xc3\xb6ln'", kJune10 + 3600},
        {"old.jpg", "-size 64x64 xc:gray", "-Make=Canon", kJune10 - 40 * kDay},
        {"k.jpg", "-size 64x64 xc:gray",
         "-Make=Leica -IPTC:Keywords=alpha-long-keyword-one -IPTC:Keywords=beta-long-keyword-two "
         "-IPTC:Keywords=gamma-long-keyword-three",
         kJune10 + 3600},
        // Far larger than what the search may read of it.
        {"big.jpg", "-size 1500x1500 xc: +noise Random -quality 95", "-Make=Canon", kJune10},
    };
    for (const auto& p : pictures) {
      const std::string path = dir + "/" + p.name;
      const std::string make = std::string("convert ") + p.picture + " '" + path + "'";
      ASSERT_EQ(std::system(make.c_str()), 0) << make;
      const std::string tag = std::string("exiftool -q -q -overwrite_original ") + p.tags + " '" + path + "'";
      ASSERT_EQ(std::system(tag.c_str()), 0) << tag;
      std::ifstream in(path, std::ios::binary);
      made_.push_back({p.name, std::string(std::istreambuf_iterator<char>(in), {}), p.written});
    }
    std::filesystem::remove_all(dir);
  }
  static void TearDownTestSuite() { made_.clear(); }

  void SetUp() override {
    FindFixture::SetUp();
    ASSERT_EQ(made_.size(), 6u);
    ASSERT_GT(made_.back().bytes.size(), 256u * 1024);
    ASSERT_TRUE(fs_.CreateFolder(u"\\Cam\\"));
    for (const Made& m : made_) Add(u"\\Cam\\", Utf8ToUtf16(m.name), m.bytes, m.written);
  }

  static inline std::vector<Made> made_;
};

TEST_F(FindPictureTest, CheckedFieldsOfJpegsWithinThePeriodOrTheirPaths) {
  MatchOptions withCase, whole, wildcard;
  withCase.caseSensitive = true;
  whole.wholeWord = whole.caseSensitive = true;
  wildcard.dosWildcard = true;
  const struct {
    const char16_t* text;
    std::vector<size_t> fields;
    bool period;
    std::vector<std::u16string> lines;
    MatchOptions options = {};
  } rows[] = {
      {u"Canon", {kMake}, false, {u"\\Cam\\a.jpg", u"\\Cam\\big.jpg", u"\\Cam\\old.jpg"}},
      {u"canon", {kMake}, false, {u"\\Cam\\a.jpg", u"\\Cam\\big.jpg", u"\\Cam\\old.jpg"}},
      {u"canon", {kMake}, false, {}, withCase},
      {u"Canon", {kMake}, true, {u"\\Cam\\a.jpg", u"\\Cam\\big.jpg"}},
      {u"K\u00f6ln", {kCity}, false, {u"\\Cam\\a.jpg"}},  // never the PNG
      {u"k\u00d6LN", {kCity}, false, {u"\\Cam\\a.jpg"}},
      {u"K\u00f6ln", {kMake}, false, {}},
      {u"Summer", {kMake, kCaption, kCity}, false, {u"\\Cam\\b.jpg"}},
      {u"Bello", {kCaption}, false, {u"\\Cam\\b.jpg"}},  // past the caption's 31st byte
      // Every repeated keyword whole, each one a field of its own for the options.
      {u"gamma-long-keyword-three", {kKeywords}, false, {u"\\Cam\\k.jpg"}},
      {u"beta-long-keyword-two", {kKeywords}, false, {u"\\Cam\\k.jpg"}, whole},
      {u"GAMMA-*", {kKeywords}, false, {u"\\Cam\\k.jpg"}, wildcard},
      // A matching path is a hit whatever the deposit is, also outside the period.
      {u"\\Cam\\", {}, true,
       {u"\\Cam\\a.jpg", u"\\Cam\\b.jpg", u"\\Cam\\big.jpg", u"\\Cam\\k.jpg", u"\\Cam\\old.jpg",
        u"\\Cam\\p.png"}},
  };
  for (const auto& row : rows) {
    FindQuery query;
    query.text = row.text;
    query.options = row.options;
    for (size_t field : row.fields) query.pictureFields[field] = true;
    if (row.period) query.period = WholeLocalDays({2021, 6, 10}, {2021, 6, 12});
    EXPECT_EQ(ShownLines(CollectPictureHits(fs_, query, cancel_)), row.lines) << Utf16ToUtf8(row.text);
  }
}

TEST_F(FindPictureTest, ReadsOnlyTheSegmentsBeforeTheImageData) {
  FindQuery query;
  query.text = u"nothing like it";
  query.pictureFields.fill(true);
  const FindOutcome outcome = CollectPictureHits(fs_, query, cancel_);
  EXPECT_TRUE(outcome.hits.empty());
  EXPECT_GT(outcome.largestRead, 0u);
  EXPECT_LT(outcome.largestRead, 256u * 1024);
  // The fixture's ".jpg" deposits that hold no JPEG were read whole: they are no JPEGs, not unreadable ones.
  EXPECT_EQ(outcome.unreadable, 0u);
}

}  // namespace
}  // namespace find_test

namespace find_test {
namespace {
// More pictures than one batch of decodes: the hits still come in the archive's path order.
TEST_F(FindPictureTest, HitsAcrossBatchesKeepThePathOrder) {
  ASSERT_TRUE(fs_.CreateFolder(u"\\Many\\"));
  std::vector<std::u16string> expected = {u"\\Cam\\a.jpg", u"\\Cam\\big.jpg", u"\\Cam\\old.jpg"};
  for (int i = 0; i < 700; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%03d.jpg", i);
    const bool canon = i % 3 != 1;
    Add(u"\\Many\\", Utf8ToUtf16(name), made_[canon ? 0 : 1].bytes, made_[0].written);
    if (canon) expected.push_back(u"\\Many\\" + Utf8ToUtf16(name));
  }
  FindQuery query;
  query.text = u"Canon";
  query.pictureFields[kMake] = true;
  const FindOutcome outcome = CollectPictureHits(fs_, query, cancel_);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(ShownLines(outcome), expected);
}
}  // namespace
}  // namespace find_test

namespace find_test {
namespace {
// Metadata behind large segments, in a picture smaller than the first read and in one larger: both found.
TEST_F(FindPictureTest, ExifBehindLargeSegmentsIsFoundInSmallAndLargePictures) {
  const std::string& tagged = made_[0].bytes;  // exiftool's EXIF with Make "Canon"
  const auto behind = [&tagged](int segments) {
    std::string bytes = tagged.substr(0, 2);
    for (int i = 0; i < segments; ++i) bytes.append("\xFF\xEF\x9C\x40", 4).append(0x9C40 - 2, 'x');
    return bytes + tagged.substr(2);
  };
  ASSERT_LT(behind(1).size(), 64u * 1024);
  ASSERT_GT(behind(3).size(), 64u * 1024);
  ASSERT_TRUE(fs_.CreateFolder(u"\\Late\\"));
  Add(u"\\Late\\", u"one.jpg", behind(1), made_[0].written);
  Add(u"\\Late\\", u"three.jpg", behind(3), made_[0].written);
  FindQuery query;
  query.text = u"Canon";
  query.pictureFields[kMake] = true;
  EXPECT_EQ(ShownLines(CollectPictureHits(fs_, query, cancel_)),
            (std::vector<std::u16string>{u"\\Cam\\a.jpg", u"\\Cam\\big.jpg", u"\\Cam\\old.jpg", u"\\Late\\one.jpg",
                                         u"\\Late\\three.jpg"}));
}
}  // namespace
}  // namespace find_test
