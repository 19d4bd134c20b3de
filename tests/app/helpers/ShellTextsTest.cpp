/*
 * Tests the text helpers for digests, UTF-8 conversion, web addresses, extension lists and file
 * dialog filters, then the strings and pictures taken from a language library. The plain tests
 * need no setup. Those that read resources use a fixture that loads the English library first,
 * because the lookups go through one library set for the whole process.
 */
#include "app/helpers/BrowserAddress.h"
#include "app/helpers/FileFilters.h"
#include "app/helpers/PlaceholderItem.h"
#include "app/helpers/ResourceStrings.h"
#include "app/helpers/TextDigest.h"

#include <gtest/gtest.h>

#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "platform/LanguageLibrary.h"

namespace {

// If loading fails, the test body is skipped but TearDown still runs, so later tests do not
// inherit this library.
class WithEnglishLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
  }
  void TearDown() override { SetResourceLibrary(nullptr); }
};

// The UTF-8 form of abc is three bytes; hashing its UTF-16 units would take in six and give
// another digest.
TEST(ShellTextsTest, Md5OfTheUtf8Form) {
  EXPECT_EQ(Md5HexOfText(u""), u"d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5HexOfText(u"abc"), u"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5HexOfText(u"\u00e9"), Md5HexOfText(u"\u00e9"));
  EXPECT_NE(Md5HexOfText(u"\u00e9"), Md5HexOfText(u"e"));
}

// One bad byte empties the whole result instead of keeping the valid start, so a caller cannot
// tell bad input from empty input. The valid sample's seven bytes become four UTF-16 units, the
// last two a surrogate pair.
TEST(ShellTextsTest, Utf8ToCStringIsStrict) {
  EXPECT_EQ(Utf8ToCString("a\xc3\xa9\xf0\x9f\x98\x80"), u"a\u00e9\U0001F600");
  EXPECT_EQ(Utf8ToCString(""), u"");
  EXPECT_EQ(Utf8ToCString("ab\xff"), u"");
  EXPECT_EQ(Utf8ToCString("\xed\xa0\x80"), u"");  // an encoded surrogate
}

// Only https passes, in either case, and it needs a host; spaces and line breaks are refused, even
// in front.
TEST(ShellTextsTest, BrowsableAddresses) {
  for (const char16_t* url : {u"https://example.org/", u"HTTPS://example.org/a?b=c"})
    EXPECT_TRUE(IsBrowsableAddress(url));
  for (const char16_t* url : {u"http://example.org/", u"file:///etc/passwd", u"javascript:alert(1)", u"https://",
                              u"https:///x", u"https://a b", u"https://a\nb", u" https://a", u"httpsx://a"})
    EXPECT_FALSE(IsBrowsableAddress(url));
}

// Entries are split at semicolons, empty ones and surrounding spaces are ignored, and case does
// not matter. The entry all matches any name, while an empty list matches none.
TEST(ShellTextsTest, ExtensionLists) {
  EXPECT_TRUE(MatchExtensionList(u"\\a\\B.JPG", u"*.jpg;*.jpeg"));
  EXPECT_TRUE(MatchExtensionList(u"b.jpeg", u";;*.jpg; *.jpeg "));
  EXPECT_FALSE(MatchExtensionList(u"b.png", u"*.jpg;*.jpeg"));
  EXPECT_TRUE(MatchExtensionList(u"anything", u"*.jpg;all"));
  EXPECT_FALSE(MatchExtensionList(u"b.jpg", u""));
}

TEST(ShellTextsTest, DocumentFilterListsPictureTypesInWxForm) {
  // The two flags of a row decide whether it is listed for opening and for saving, so the RAW row
  // appears only in the open filter.
  const FileFilterRow rows[] = {{u"", u"", false, false},
                                {u"BMP files", u"*.bmp", true, true},
                                {u"JPG files", u"*.jpg;*.jpeg", true, true},
                                {u"RAW files", u"*.nef;*.crw", true, false}};
  FileDialogFilter open;
  BuildDocTemplateFilter(open, u"Cofrix.Document", rows, true);
  EXPECT_EQ(open.filter, u"BMP files|*.bmp|JPG files|*.jpg;*.jpeg|RAW files|*.nef;*.crw");
  EXPECT_EQ(open.entries, 3u);
  EXPECT_EQ(open.filterIndex, 0);
  EXPECT_EQ(open.defaultExtension, u"bmp");

  FileDialogFilter save;
  save.filter = u"Archives|*.cxa";
  save.entries = 1;
  // New rows are added after the existing archive entry, so the index moves to 1, the first added
  // row, whose first pattern gives the extension jpg.
  BuildDocTemplateFilter(save, u"Cofrix.Document", std::span(rows).subspan(2), false);
  EXPECT_EQ(save.filter, u"Archives|*.cxa|JPG files|*.jpg;*.jpeg");
  EXPECT_EQ(save.filterIndex, 1);
  EXPECT_EQ(save.defaultExtension, u"jpg");

  FileDialogFilter other;
  BuildDocTemplateFilter(other, u"Other.Document", rows, true);
  EXPECT_TRUE(other.filter.empty());
}

TEST_F(WithEnglishLibrary, StringsWithFallback) {
  EXPECT_EQ(LoadStringOrDefault(206), u"variety");
  EXPECT_EQ(LoadStringOrDefault(206, u"x"), u"variety");
  // The fallback is used only when the id is not found; 206 above ignores the one it is given.
  EXPECT_EQ(LoadStringOrDefault(65000, u"fallback"), u"fallback");
  EXPECT_EQ(LoadStringOrDefault(65000), u"");
}

TEST_F(WithEnglishLibrary, PlaceholderRecordCarriesTheLibrarysPictures) {
  for (int32_t format : {1, 2}) {
    auto record = MakePlaceholderItemRecord(format, u"gone.jpg");
    EXPECT_EQ(record->Name(), u"gone.jpg");
    EXPECT_EQ(record->Attributes(), 0x40);
    EXPECT_EQ(record->Size(), 0u);
    EXPECT_EQ(record->CreationTime(), 0u);
    EXPECT_EQ(record->Marker(), 0xFF07);
    ASSERT_GT(record->ThumbnailLength(), 0u);
    ASSERT_GT(record->IconLength(), 0u);
    EXPECT_EQ(record->ThumbnailLength(), record->thumbnail.size());
    CPicture thumbnail, icon;
    // Format 1 must carry JPEG pictures and format 2 PNG ones, so each is decoded with its own
    // codec.
    const int codec = format == 1 ? kFormatJpeg : kFormatPng;
    ASSERT_TRUE(DecodePicture(codec, record->thumbnail.data(), record->thumbnail.size(), thumbnail));
    EXPECT_EQ(thumbnail.GetWidth(), 320u);
    EXPECT_EQ(thumbnail.GetHeight(), 240u);
    ASSERT_TRUE(DecodePicture(codec, record->icon.data(), record->icon.size(), icon));
    EXPECT_EQ(icon.GetWidth(), 16u);
  }
  // With no library set, a record is still made, but both picture lengths are 0.
  SetResourceLibrary(nullptr);
  auto bare = MakePlaceholderItemRecord(2, u"x");
  EXPECT_EQ(bare->ThumbnailLength(), 0u);
  EXPECT_EQ(bare->IconLength(), 0u);
}

}  // namespace
