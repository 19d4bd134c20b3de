// What a file holds beyond what the picture keeps (a GIF's comment and XMP, the bytes after a JPEG's end, 16
// bits a sample) is kept by a save where the target can hold it, and named before the save where it cannot.
// The files are made by ImageMagick and exiftool at test time and the saved ones read by them.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "DocTestHost.h"
#include "imaging/MetadataSegments.h"
#include "resources/resource.h"

namespace {

class SaveNamesWhatItDropsTest : public DocFixture {
 protected:
  // A file ImageMagick makes with `arguments`, then tagged by exiftool when `tags` are given.
  std::vector<uint8_t> Made(const std::string& name, const std::string& arguments, const std::string& tags = "") {
    const std::string file = dir_ + "/" + name;
    const std::string make = "convert " + arguments + " '" + file + "'";
    EXPECT_EQ(std::system(make.c_str()), 0) << make;
    if (!tags.empty()) {
      const std::string tagging = "exiftool -q -q -overwrite_original " + tags + " '" + file + "'";
      EXPECT_EQ(std::system(tagging.c_str()), 0) << tagging;
    }
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(SaveNamesWhatItDropsTest, AGifsCommentAndXmpAreKeptWhereTheTargetHoldsThemAndNamedWhereNot) {
  Store(u"\\a.gif", Made("a.gif", "-size 40x30 gradient:red-blue -colors 64 -set comment 'From the tower'",
                         "'-XMP-dc:Title=Marienplatz'"));
  const struct {
    const char* target;
    bool comment, title;  // kept in the saved file
    const char16_t* named;  // in the message before the save; null for none
  } cases[] = {
      {"gif", true, true, nullptr},
      {"png", true, true, nullptr},
      {"jpg", true, true, nullptr},
      {"tif", false, true, u"JPEG COM"},
      {"bmp", false, false, u"XMP, JPEG COM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    host.messages.clear();
    CPelioDoc doc(host);
    ASSERT_TRUE(doc.OnOpenDocument(u"\\a.gif"));
    const std::u16string target = u"\\saved." + Utf8ToUtf16(c.target);
    ASSERT_TRUE(doc.OnSaveDocument(target));
    const std::string saved = Extract(target, std::string("saved.") + c.target);
    std::map<std::string, std::string> tags = ExiftoolTags(saved, "-Comment -XMP-dc:Title");
    EXPECT_EQ(tags["Comment"], c.comment ? "From the tower" : "");
    EXPECT_EQ(tags["Title"], c.title ? "Marienplatz" : "");
    if (c.comment) {
      EXPECT_EQ(CommandOutput("identify -format %c '" + saved + "'"), "From the tower");
    }
    if (c.named) {
      ASSERT_EQ(host.MessageIds(), std::vector<uint32_t>{IDS_PICTURE_METADATA_LOST});
      EXPECT_EQ(host.messages[0].inserts, (std::vector<std::u16string>{FileNamePart(target), c.named}));
    } else {
      EXPECT_TRUE(host.messages.empty());
    }
  }
  // Saved as a GIF and read again, the XMP packet is whole.
  CPelioDoc doc(host);
  ASSERT_TRUE(doc.OnOpenDocument(u"\\saved.gif"));
  const std::vector<RawSegment>& segments = doc.GetPicture()->RawSegments();
  const auto xmp = std::find_if(segments.begin(), segments.end(),
                                [](const RawSegment& s) { return KindOfSegment(s) == SegmentKind::kXmp; });
  ASSERT_NE(xmp, segments.end());
  const std::vector<uint8_t> packet = SegmentPayload(*xmp);
  const std::string text(packet.begin(), packet.end());
  EXPECT_NE(text.find("Marienplatz"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "?>") << text;
}

TEST_F(SaveNamesWhatItDropsTest, BytesAfterAJpegsEndAreNamedBeforeEverySaveUntilOneReplacesTheFile) {
  const std::string trailer = "SEFHcamera trailer: a second picture, a video, depth";
  for (const char* kind : {"baseline", "progressive"}) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> plain = Made(std::string(kind) + ".jpg",
                                      std::string("-size 64x48 gradient:red-blue -quality 90 ") +
                                          (kind == std::string("progressive") ? "-interlace JPEG" : ""));
    ASSERT_GT(plain.size(), 2u);
    ASSERT_EQ(plain[plain.size() - 2], 0xFF);
    ASSERT_EQ(plain.back(), 0xD9);
    std::vector<uint8_t> tailed = plain, padded = plain;
    // A segment between the image data and its end: the decoder stops at it, before the end of image.
    std::vector<uint8_t> late(plain.begin(), plain.end() - 2);
    late.insert(late.end(), {0xFF, 0xFE, 0, 6, 'n', 'o', 't', 'e', 0xFF, 0xD9});
    std::vector<uint8_t> lateTailed = late;
    lateTailed.insert(lateTailed.end(), trailer.begin(), trailer.end());
    Store(u"\\late.jpg", late);
    Store(u"\\late-tailed.jpg", lateTailed);
    // A camera's trailer, with a preview picture of its own (and so an end-of-image marker) in it.
    tailed.insert(tailed.end(), trailer.begin(), trailer.end());
    tailed.insert(tailed.end(), plain.begin(), plain.end());
    padded.insert(padded.end(), 300, 0);
    Store(u"\\plain.jpg", plain);
    Store(u"\\padded.jpg", padded);
    Store(u"\\tailed.jpg", tailed);
    for (const char16_t* quiet : {u"\\plain.jpg", u"\\padded.jpg", u"\\late.jpg"}) {
      host.messages.clear();
      CPelioDoc doc(host);
      ASSERT_TRUE(doc.OnOpenDocument(quiet));
      ASSERT_TRUE(doc.OnSaveDocument(u"\\saved.png"));
      EXPECT_TRUE(host.messages.empty()) << Utf16ToUtf8(quiet);
    }
    host.messages.clear();
    {
      CPelioDoc doc(host);
      ASSERT_TRUE(doc.OnOpenDocument(u"\\late-tailed.jpg"));
      ASSERT_TRUE(doc.OnSaveDocument(u"\\saved.png"));
      ASSERT_EQ(host.MessageIds(), std::vector<uint32_t>{IDS_PICTURE_METADATA_LOST});
      EXPECT_EQ(host.messages[0].inserts, (std::vector<std::u16string>{u"saved.png", u"JPEG trailer"}));
    }
    host.messages.clear();
    CPelioDoc doc(host);
    ASSERT_TRUE(doc.OnOpenDocument(u"\\tailed.jpg"));
    // A copy leaves the file with its trailer: the next save still loses it.
    host.answers = {u"\\copy.jpg"};
    ASSERT_TRUE(doc.OnFileSaveCopy());
    ASSERT_TRUE(doc.DoFileSave());
    ASSERT_TRUE(doc.DoFileSave());
    ASSERT_EQ(host.MessageIds(), (std::vector<uint32_t>{IDS_PICTURE_METADATA_LOST, IDS_PICTURE_METADATA_LOST}));
    EXPECT_EQ(host.messages[0].inserts, (std::vector<std::u16string>{u"copy.jpg", u"JPEG trailer"}));
    EXPECT_EQ(host.messages[1].inserts, (std::vector<std::u16string>{u"tailed.jpg", u"JPEG trailer"}));
    const std::vector<uint8_t> saved = Read(u"\\tailed.jpg");
    ASSERT_GT(saved.size(), 2u);
    EXPECT_EQ(saved[saved.size() - 2], 0xFF);
    EXPECT_EQ(saved.back(), 0xD9);
  }
}

TEST_F(SaveNamesWhatItDropsTest, SixteenBitsASampleCutToEightAreSaidOnceBeforeTheSave) {
  const struct {
    const char* name;
    const char* arguments;
    const char16_t* bits;  // in the message; null for none
  } cases[] = {
      {"deep.png", "-size 40x30 gradient:red-blue -depth 16", u"16"},
      {"grey.png", "-size 40x30 gradient:white-black -colorspace Gray -depth 16", u"16"},
      {"deep.tif", "-size 40x30 gradient:red-blue -depth 16 -compress zip", u"16"},
      {"plain.png", "-size 40x30 gradient:red-blue -depth 8", nullptr},
      {"plain.tif", "-size 40x30 gradient:red-blue -depth 8", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = u"\\" + Utf8ToUtf16(c.name);
    Store(path, Made(c.name, c.arguments));
    ASSERT_EQ(CommandOutput(std::string("identify -format %z '") + dir_ + "/" + c.name + "'"), c.bits ? "16" : "8");
    host.messages.clear();
    CPelioDoc doc(host);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.DoFileSave());
    ASSERT_TRUE(doc.DoFileSave());  // the file has 8 bits now: nothing more is lost
    if (c.bits) {
      ASSERT_EQ(host.MessageIds(), std::vector<uint32_t>{IDS_PICTURE_SAMPLES_CUT});
      EXPECT_EQ(host.messages[0].inserts, (std::vector<std::u16string>{FileNamePart(path), c.bits}));
    } else {
      EXPECT_TRUE(host.messages.empty());
    }
    EXPECT_EQ(CommandOutput("identify -format %z '" + Extract(path, std::string("saved-") + c.name) + "'"), "8");
  }
}

}  // namespace
