/*
 * Fixes the edge cases of the string helpers that paths, sizes and error texts rely on. Most tests
 * are plain input and output pairs. The path segment checks instead pass one position from call to
 * call, and the error id checks set state on the running thread, so the order of their lines
 * matters.
 */
#include "engine/base/LastError.h"
#include "engine/base/WideString.h"

#include <gtest/gtest.h>

#include <thread>

TEST(LastError, IsPerThread) {
  SetLastErrorId(467);
  uint32_t seen = 1;
  // `seen` starts at 1, so the 0 must come from the new thread: it neither inherits 467 nor passes
  // its 549 back. The join comes before `seen` is read.
  std::thread([&] { seen = GetLastErrorId(); SetLastErrorId(549); }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastErrorId(), 467u);
  SetLastErrorId(0);
}

TEST(WideString, CompareNoCaseOrder) {
  struct Case { const char16_t* a; const char16_t* b; int expected; };
  const Case cases[] = {
      {u"Photo.JPG", u"photo.jpg", 0}, {u"a", u"B", -1}, {u"ab", u"a", 1}, {u"", u"", 0}, {u"", u"a", -1},
      {u"\u00C4pfel", u"\u00E4PFEL", 0},  // beyond ASCII too
      {u"Z", u"_", 1},                    // lower-cased first: 'z' (0x7A) > '_' (0x5F)
      {u"\U0001F600", u"\U0001F600", 0},  // surrogates compare as units
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << std::u16string_view(c.a).size();
    // Swapping the arguments must flip the sign, so each pair tests both directions.
    EXPECT_EQ(CompareNoCase(c.b, c.a), -c.expected);
  }
  EXPECT_EQ(CompareNoCaseZ(u"README", u"readme"), 0);
  EXPECT_EQ(ToLower(std::u16string{u'A', u'\u00C9', char16_t(0xD83D)}),
            (std::u16string{u'a', u'\u00E9', char16_t(0xD83D)}));
}

TEST(WideString, TrimAndSeparators) {
  std::u16string s = u"C:\\dir\\\\";
  TrimRight(s, u"\\");
  EXPECT_EQ(s, u"C:\\dir");
  s = u"\\";
  TrimRight(s, u"\\");
  EXPECT_EQ(s, u"\\");
  // The first character survives even when the whole text is separators; otherwise a root path
  // would become empty.
  s = u"\\\\\\";
  TrimRight(s, u"\\");
  EXPECT_EQ(s, u"\\");
  s = u"abc";
  TrimRight(s, u"");
  EXPECT_EQ(s, u"abc");

  EXPECT_EQ(StripTrailingSeparators(u""), u"");
  EXPECT_EQ(StripTrailingSeparators(u"a/b\\/"), u"a/b");
  EXPECT_EQ(StripTrailingSeparators(u"//"), u"/");
  EXPECT_EQ(WithTrailingSeparator(u"C:\\data//"), u"C:\\data\\");
  EXPECT_EQ(WithTrailingSeparator(u""), u"\\");
  EXPECT_EQ(WithTrailingSeparator(u"/\\"), u"\\");
}

TEST(WideString, PathParts) {
  EXPECT_EQ(FileExtension(u"archive.tar.gz"), u".gz");
  EXPECT_EQ(FileExtension(u"README"), u"");
  // The search takes the last dot anywhere in the path, so a dot in a folder name counts too.
  EXPECT_EQ(FileExtension(u"C:\\my.dir\\file"), u".dir\\file");
  EXPECT_EQ(FileNamePart(u"C:/a\\b/c.txt"), u"c.txt");
  EXPECT_EQ(FileNamePart(u"plain"), u"plain");
  EXPECT_EQ(DirectoryPart(u"C:/a\\b/c.txt"), u"C:/a\\b/");
  EXPECT_EQ(DirectoryPart(u"plain"), u"");

  size_t pos = 0;
  EXPECT_EQ(PathSegment(u"\\a\\\\b\\", pos), u"a");
  // The segment ends at 2 and both separators are skipped, so the position is 4, the index of `b`.
  // After `b` only a separator is left, which gives kNoPosition instead of one more empty segment.
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(PathSegment(u"\\a\\\\b\\", pos), u"b");
  EXPECT_EQ(pos, kNoPosition);
  EXPECT_EQ(PathSegment(u"\\a\\\\b\\", pos), u"");
  EXPECT_EQ(pos, kNoPosition);
  pos = 0;
  EXPECT_EQ(PathSegment(u"//", pos), u"");
  EXPECT_EQ(pos, kNoPosition);
  pos = 99;
  EXPECT_EQ(PathSegment(u"abc", pos), u"");
  EXPECT_EQ(pos, kNoPosition);
}

TEST(WideString, ByteSizeTexts) {
  struct Case { uint64_t bytes; uint32_t decimals; const char16_t* expected; };
  const Case cases[] = {
      {0, 2, u"0 B"},
      {1023, 2, u"1023 B"},
      {1024, 1, u"1.0 KB (1,024 Bytes)"},
      {1536, 2, u"1.50 KB (1,536 Bytes)"},
      {1048576, 0, u"1 MB (1,048,576 Bytes)"},
      {4294951684ull, 0, u"4 GB (4,294,951,684 Bytes)"},
      {1ull << 40, 0, u"1 TB (1,099,511,627,776 Bytes)"},
      {1ull << 50, 2, u"1.00 PB (1,125,899,906,842,624 Bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.bytes, c.decimals), c.expected) << c.bytes;
  EXPECT_EQ(GroupThousands(1000000), u"1,000,000");
  EXPECT_EQ(GroupThousands(1005), u"1,005");
  EXPECT_EQ(GroupThousands(999), u"999");
}

TEST(WideString, Utf8RoundTripAndRepair) {
  const std::u16string text = u"P\u00E4sswort \u20AC \U0001F600";
  EXPECT_EQ(Utf16ToUtf8(text), "P\xC3\xA4sswort \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  // The literal is split because `\xBD` would otherwise take the `b` as a further hex digit.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
  // truncated, overlong and stray continuation bytes
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
  // Each byte of the overlong form gets its own U+FFFD; it is not decoded to a slash.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\x80x"), u"\uFFFDx");
}
