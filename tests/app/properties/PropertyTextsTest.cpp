/*
 * Checks the texts of the property view for selected deposits, folders, the root, categories and
 * tags. Each selected item becomes a PropertyEntry, and BuildPropertyTexts folds the entries into
 * one PropertyTexts, where equal values stay and differing ones become "variety". The attribute
 * letters and words and the merge step are also tested alone. The expected words come from the
 * English language library, which the fixture loads first.
 */
#include "app/properties/AttributeTexts.h"
#include "app/properties/PropertyTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/LanguageLibrary.h"

namespace {

// Fixes the two things the texts depend on besides their input, the time zone and the language
// library. TearDown takes the library away again, so no later test in the process relies on it.
class PropertyTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ, so that 86400 prints as 1970-01-02 00:00:00 on
    // every machine.
    tzset();
    std::string error;
    ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
  }
  void TearDown() override { SetResourceLibrary(nullptr); }

  // Builds a deposit entry whose attributes 0x21 combine read only (0x01) and archive (0x20).
  // Modified and accessed times are the same for each deposit, so tests vary only path, type,
  // creation time and size.
  static PropertyEntry Deposit(const char16_t* path, const char16_t* type, uint64_t created, uint64_t size) {
    ItemDetailRecord record;
    record.SetTypeName(type);
    record.SetAttributes(0x21);
    record.SetCreationTime(created);
    record.SetLastWriteTime(86400);
    record.SetLastAccessTime(86400);
    record.SetSize(size);
    return DepositPropertyEntry(path, record);
  }
};

// The letters follow a fixed order that is not the bit order: 0x7F gives RHSPFAE, with F (0x10)
// before A (0x20) but S (0x04) after H (0x02). Bit 0x80 has no letter.
TEST(AttributeTextsTest, LettersForEachBit) {
  const std::pair<uint8_t, const char16_t*> cases[] = {{0x01, u"R"}, {0x02, u"H"}, {0x04, u"S"}, {0x08, u"P"},
                                                       {0x10, u"F"}, {0x20, u"A"}, {0x40, u"E"}, {0x80, u""},
                                                       {0x11, u"RF"}, {0x7F, u"RHSPFAE"}, {0x00, u""}};
  for (const auto& [bits, letters] : cases) EXPECT_EQ(FormatAttributeLetters(bits), letters) << int(bits);
}

// The order of the letters does not matter: "ASR" still gives system, read only, archive. P, F, E
// and H have no word and vanish without leaving a space.
TEST_F(PropertyTextsTest, AttributeWordsInFixedOrder) {
  EXPECT_EQ(FormatAttributeNames(u"RF"), u"Read only");
  EXPECT_EQ(FormatAttributeNames(u"ASR"), u"system Read only archive");
  EXPECT_EQ(FormatAttributeNames(u"PFEH"), u"");
  EXPECT_EQ(FormatAttributeNames(u""), u"");
}

// An empty field means that nothing was merged yet, so it takes over the first text. Once it reads
// "variety" it stays so, even if the next text equals an earlier one. An empty text merged into a
// filled field counts as a difference.
TEST_F(PropertyTextsTest, MergeKeepsEqualAndMarksDifferingValues) {
  struct Case {
    const char16_t* field;
    const char16_t* text;
    const char16_t* result;
  };
  const Case cases[] = {{u"", u"JPG", u"JPG"},          {u"JPG", u"JPG", u"JPG"},
                        {u"JPG", u"PNG", u"variety"},    {u"variety", u"JPG", u"variety"},
                        {u"JPG", u"", u"variety"},       {u"", u"", u""}};
  for (const Case& c : cases) {
    std::u16string field = c.field;
    MergePropertyValue(field, c.text);
    EXPECT_EQ(field, c.result);
  }
}

TEST_F(PropertyTextsTest, TwoDepositsSameTypeDifferentTimes) {
  const PropertyEntry entries[] = {Deposit(u"\\pics\\a.jpg", u"JPG", 0, 1000),
                                   Deposit(u"\\pics\\b.jpg", u"JPG", 3600, 536)};
  PropertyTexts texts;
  ASSERT_TRUE(BuildPropertyTexts(PropertySelection::kDeposits, entries, u"\\pics\\", texts));
  EXPECT_EQ(texts.type, u"JPG");
  EXPECT_EQ(texts.created, u"variety");
  EXPECT_EQ(texts.modified, u"1970-01-02 00:00:00");
  EXPECT_EQ(texts.attributes, u"Read only archive");
  EXPECT_EQ(texts.location, u"\\pics");
  // The sizes are added, not merged: 1000 + 536 = 1536 bytes, which is 1.5 KB.
  EXPECT_EQ(texts.size, u"1.5 KB (1,536 Bytes)");
  EXPECT_EQ(texts.name, u"2 deposits, 0 folders");
  EXPECT_EQ(texts.title, u"Property");
  EXPECT_TRUE(texts.showIcon);
  // With equal types the icon is that of the first entry. Its attributes are 0x20, although the
  // record carries 0x21.
  EXPECT_EQ(texts.iconPath, u"\\pics\\a.jpg");
  EXPECT_EQ(texts.iconAttributes, 0x20u);
}

TEST_F(PropertyTextsTest, SingleEntries) {
  // One object serves all the calls below, so each call must replace what the last one left: the
  // category expects empty attributes after the root's "Read only".
  PropertyTexts texts;
  const PropertyEntry one[] = {Deposit(u"\\pics\\a.jpg", u"JPG", 0, 10)};
  ASSERT_TRUE(BuildPropertyTexts(PropertySelection::kDeposits, one, u"\\pics\\", texts));
  EXPECT_EQ(texts.name, u"a.jpg");
  EXPECT_EQ(texts.title, u"a.jpg Property");

  PropertyEntry folder;
  folder.kind = PropertyEntry::kFolder;
  folder.path = u"\\pics\\sub\\";
  folder.typeName = u"Folder";
  folder.attributes = 0x10;
  folder.deposits = 4;
  folder.folders = 1;
  ASSERT_TRUE(BuildPropertyTexts(PropertySelection::kDeposits, std::span(&folder, 1), u"\\pics", texts));
  // A single folder is named by its contents, while the title takes the last part of its path,
  // "sub", without the closing backslash.
  EXPECT_EQ(texts.name, u"4 deposits, 1 folders");
  EXPECT_EQ(texts.title, u"sub Property");
  EXPECT_EQ(texts.iconAttributes, 0x10u);

  PropertyEntry root;
  root.kind = PropertyEntry::kRoot;
  root.path = u"\\";
  ASSERT_TRUE(BuildPropertyTexts(PropertySelection::kDeposits, std::span(&root, 1), u"\\", texts));
  // The root entry sets neither type nor attributes, so both texts are supplied by
  // BuildPropertyTexts.
  EXPECT_EQ(texts.type, u"folder");
  EXPECT_EQ(texts.attributes, u"Read only");

  PropertyEntry category;
  category.kind = PropertyEntry::kSubcategory;
  category.path = category.name = u"Trips";
  category.deposits = 3;
  category.folders = 2;
  ASSERT_TRUE(BuildPropertyTexts(PropertySelection::kCategoryItems, std::span(&category, 1), u"\\a", texts));
  EXPECT_EQ(texts.created, u"N/A");
  EXPECT_EQ(texts.type, u"Category");
  EXPECT_EQ(texts.attributes, u"");
  // Category and tag locations end in a backslash, whereas the deposit selection above drops it
  // from "\pics\".
  EXPECT_EQ(texts.location, u"\\a\\");
  EXPECT_EQ(texts.name, u"3 deposits, 2 categories");
  EXPECT_EQ(texts.iconAttributes, 0x1000000u);
}

TEST_F(PropertyTextsTest, MixedSelectionsAndTags) {
  PropertyEntry folder;
  folder.kind = PropertyEntry::kFolder;
  folder.path = u"\\f";
  folder.typeName = u"Folder";
  folder.folders = 1;
  const PropertyEntry mixed[] = {Deposit(u"\\a.jpg", u"JPG", 0, 1), folder};
  PropertyTexts texts;
  ASSERT_TRUE(BuildPropertyTexts(PropertySelection::kDeposits, mixed, u"\\", texts));
  // "JPG" and "Folder" differ, and without a common type no icon is shown.
  EXPECT_EQ(texts.type, u"variety");
  EXPECT_FALSE(texts.showIcon);

  PropertyEntry tags[3] = {Deposit(u"\\a.jpg", u"JPG", 0, 1), Deposit(u"\\b.jpg", u"JPG", 0, 1),
                           Deposit(u"\\c.jpg", u"JPG", 0, 1)};
  ASSERT_TRUE(BuildPropertyTexts(PropertySelection::kTagItems, tags, u"\\holiday", texts));
  EXPECT_EQ(texts.name, u"3 deposits, 0 folders");
  EXPECT_EQ(texts.location, u"\\holiday\\");
  // An empty selection has nothing to describe and is refused.
  EXPECT_FALSE(BuildPropertyTexts(PropertySelection::kTagItems, {}, u"\\holiday", texts));
}

}  // namespace
