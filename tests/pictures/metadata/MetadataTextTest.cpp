// Decoding and cutting the byte texts of picture metadata.
#include <gtest/gtest.h>

#include "pictures/metadata/MetadataText.h"

TEST(MetadataTextTest, IptcTextFollowsItsCodedCharacterSetElseUtf8ValidityElseCp1252) {
  struct Case {
    const char* bytes;
    const char* charset;
    const char* expected;
  };
  const Case cases[] = {
      {"K\xc3\xb6ln", "\x1b%G", "K\xc3\xb6ln"},         // declared UTF-8
      {"K\xc3\xb6ln", "", "K\xc3\xb6ln"},               // undeclared, valid UTF-8
      {"K\xf6ln", "", "K\xc3\xb6ln"},                   // undeclared, not UTF-8: Windows-1252
      {"\x80 \x93x\x94", "", "\xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d"},  // the 1252 range 0x80-0x9F
      {"K\xf6ln", "\x1b-A", "K\xc3\xb6ln"},             // ISO 8859-1
      {"\x80", "\x1b.A", "\xc2\x80"},                   // ISO 8859-1 has no euro sign
      {"K\xf6ln", "\x1b%G", "K\xc3\xb6ln"},             // declared UTF-8 but not: not passed on broken
      {"\xed\xa0\x80", "", "\xc3\xad\xc2\xa0\xe2\x82\xac"},  // an encoded surrogate is no UTF-8
      {"\xc0\xaf", "", "\xc3\x80\xc2\xaf"},             // neither is an overlong form
      {"plain", "\x1b%5", "plain"},                     // unknown set: by validity
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeIptcText(c.bytes, c.charset), c.expected) << c.bytes;
}

TEST(MetadataTextTest, CutsNeverSplitACharacter) {
  const std::string text = "Stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80";  // 5+1+1+3+1+4 bytes
  EXPECT_EQ(CutUtf8(text, 100), text);
  EXPECT_EQ(CutUtf8(text, 5), "Stra");
  EXPECT_EQ(CutUtf8(text, 6), "Stra\xc3\x9f");
  EXPECT_EQ(CutUtf8(text, 9), "Stra\xc3\x9f" "e ");
  EXPECT_EQ(CutUtf8(text, 15), "Stra\xc3\x9f" "e \xe2\x82\xac ");
  EXPECT_EQ(CutUtf8(text, 0), "");
  for (size_t n = 0; n <= text.size(); ++n) EXPECT_TRUE(IsValidUtf8(CutUtf8(text, n))) << n;
}

TEST(MetadataTextTest, Utf16LittleEndianDecodesWholeTexts) {
  using namespace std::string_literals;
  EXPECT_EQ(Utf16LeToUtf8("H\0i\0 \0\xe4\0\0\0x\0"s), "Hi \xc3\xa4");        // up to the zero unit
  EXPECT_EQ(Utf16LeToUtf8("\x3d\xd8\x00\xde"s), "\xf0\x9f\x98\x80");       // a surrogate pair
  EXPECT_EQ(Utf16LeToUtf8("\x3d\xd8" "A\0"s), "\xef\xbf\xbd" "A");        // an unpaired one
  EXPECT_EQ(Utf16LeToUtf8("A\0B"s), "A");                                  // an odd last byte
}
