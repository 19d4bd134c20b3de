/*
 * Pins down which UTF-16 strings pass as one item name, and that a backslash-separated path is
 * split into its names or refused whole.
 */
#include "engine/fs/ItemName.h"

#include <gtest/gtest.h>

TEST(ItemName, ValidateItemName) {
  EXPECT_TRUE(ValidateItemName(u"a.jpg"));
  EXPECT_TRUE(ValidateItemName(u"..."));
  EXPECT_TRUE(ValidateItemName(std::u16string(1259, u'n')));
  EXPECT_TRUE(ValidateItemName(u"C:"));  // an ordinary name on this system
  // The explicit length 3 keeps the embedded null, where the plain constructor would stop after
  // "a"; 1260 units is one past the 1259 accepted above.
  for (std::u16string bad : {std::u16string(), std::u16string(u"."), std::u16string(u".."), std::u16string(u"a/b"),
                             std::u16string(u"a\\b"), std::u16string(u"x\x01"), std::u16string(u"x\x7F"),
                             std::u16string(u"a\0b", 3), std::u16string(u"PELIO_ITEM_DETAIL.DEPOSIT"),
                             std::u16string(u".Pelio_Tag.Deposit"), std::u16string(u".pelio_category.deposit"),
                             std::u16string(1260, u'n')}) {
    EXPECT_FALSE(ValidateItemName(bad)) << bad.size();
  }
  std::vector<std::u16string> parts;
  ASSERT_TRUE(SplitRelativeName(u"a\\b\\c.jpg", parts));
  EXPECT_EQ(parts, (std::vector<std::u16string>{u"a", u"b", u"c.jpg"}));
  // The vector still holds three names from the split before, so finding it empty shows that a
  // refusal clears earlier results.
  EXPECT_FALSE(SplitRelativeName(u"a\\..\\c.jpg", parts));
  EXPECT_TRUE(parts.empty());
}
