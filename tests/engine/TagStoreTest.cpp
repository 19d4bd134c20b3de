/*
 * Tests the tag list in memory, with no archive behind it: its stored byte form, the refusal of
 * damaged input, and lookup, renaming and removal by path. A path names the tag in its first part
 * and an item in the next. Much of the checking concerns the modified flag, which real changes
 * must set and refused or matchless calls must leave alone, because it decides whether the stored
 * deposit is overwritten.
 */
#include "engine/labels/TagStore.h"

#include <gtest/gtest.h>

#include "DepositBytes.h"

namespace {

// One tag "Trip" holding (\Photos\, a.jpg).
std::vector<uint8_t> TripExample() {
  return DepositBytes().U64(1).Str(u"Trip").U64(1).Str(u"\\Photos\\").Str(u"a.jpg").bytes;
}

// Fills the list directly, past the methods that set the modified flag, so a test starts with the
// flag clear.
TagStore StoreWith(std::initializer_list<Tag> tags) {
  TagStore store;
  store.tags = tags;
  return store;
}

}  // namespace

TEST(TagStore, DepositRoundTripsByteForByte) {
  const std::vector<uint8_t> example = TripExample();
  // The count of tags takes 8 bytes, "Trip" 8 + 8, the count of items 8, "\Photos\" 8 + 16 and
  // "a.jpg" 8 + 10: a 64-bit length before each string and two bytes per character, 74 in all.
  ASSERT_EQ(example.size(), 74u);
  std::vector<uint8_t> withTail = example;
  // Bytes after the last tag are accepted and dropped: writing the store again gives the 74 bytes
  // without them.
  withTail.insert(withTail.end(), {1, 2, 3});
  TagStore store;
  ASSERT_TRUE(store.Deserialize(withTail.data(), withTail.size()));
  ASSERT_EQ(store.tags.size(), 1u);
  EXPECT_EQ(store.tags[0].name, u"Trip");
  ASSERT_EQ(store.tags[0].items.size(), 1u);
  EXPECT_TRUE(store.tags[0].items[0].Equals(TagItem{u"\\Photos\\", u"a.jpg"}));
  EXPECT_EQ(store.Serialize(), example);
  EXPECT_FALSE(store.modified);

  TagStore empty;
  // A store without tags is just its count, eight zero bytes.
  const std::vector<uint8_t> zero = empty.Serialize();
  EXPECT_EQ(zero, std::vector<uint8_t>(8, 0));
  store.modified = true;
  EXPECT_TRUE(store.Deserialize(zero.data(), zero.size()));
  EXPECT_TRUE(store.tags.empty());
  EXPECT_TRUE(store.modified) << "a whole read leaves the flag alone";
}

TEST(TagStore, DamagedDepositFailsEmptyAndUnmodified) {
  const std::vector<uint8_t> example = TripExample();
  // Every proper prefix, from no bytes to 73, must be refused. The old tag and the set flag are
  // there to show that a failed read clears both, rather than leaving them as they were.
  for (size_t cut = 0; cut < example.size(); ++cut) {
    TagStore store = StoreWith({{u"Old", {}}});
    store.modified = true;
    EXPECT_FALSE(store.Deserialize(example.data(), cut)) << cut;
    EXPECT_TRUE(store.tags.empty()) << cut;
    EXPECT_FALSE(store.modified) << "closing must not overwrite the stored deposit, cut " << cut;
  }
  // Lengths and counts beyond the buffer, including ones whose byte size overflows 64 bits.
  const std::vector<std::vector<uint8_t>> hostile = {
      DepositBytes().U64(UINT64_MAX).bytes,
      DepositBytes().U64(1).U64(uint64_t(1) << 63).bytes,
      DepositBytes().U64(1).U64((uint64_t(1) << 63) + 2).Str(u"ab").bytes,
      DepositBytes().U64(1).Str(u"T").U64(UINT64_MAX / 16).Str(u"\\").Str(u"x").bytes,
  };
  // Lengths count characters of two bytes, so 2^63 doubles to 0 in 64 bits and 2^63 + 2 to 4, just
  // the size of "ab". A check of the doubled length alone would let both through.
  for (const auto& bytes : hostile) {
    TagStore store;
    EXPECT_FALSE(store.Deserialize(bytes.data(), bytes.size()));
    EXPECT_TRUE(store.tags.empty());
  }
}

TEST(TagStore, FindRenameRemoveByExactName) {
  TagStore store = StoreWith({{u"Trip", {{u"\\A\\", u"a.jpg"}, {u"\\B\\", u"a.jpg"}}}, {u"Work", {}}});
  EXPECT_EQ(store.FindTag(u"\\Trip\\"), &store.tags[0]);
  EXPECT_EQ(store.FindTag(u"\\Trip\\whatever"), &store.tags[0]);
  EXPECT_EQ(store.FindTag(u"\\trip"), nullptr);
  // Refused in turn: the name it already has, a name in use and a tag that does not exist.
  EXPECT_FALSE(store.RenameTag(u"\\Trip", u"\\Trip"));
  EXPECT_FALSE(store.RenameTag(u"\\Trip", u"\\Work"));
  EXPECT_FALSE(store.RenameTag(u"\\None", u"\\Other"));
  EXPECT_FALSE(store.modified);
  // A change of letter case alone counts as a new name, and the closing backslash does not become
  // part of it.
  EXPECT_TRUE(store.RenameTag(u"\\Trip", u"\\trip\\"));
  EXPECT_EQ(store.tags[0].name, u"trip");
  EXPECT_TRUE(store.modified);

  TagItem item{u"untouched", u""};
  EXPECT_FALSE(store.GetItem(u"\\trip\\zzz.jpg", item));
  EXPECT_EQ(item.folderPath, u"untouched");
  EXPECT_TRUE(store.GetItem(u"\\trip\\a.jpg\\", item));
  EXPECT_EQ(item.folderPath, u"\\A\\") << "the first item of that name, whatever its folder";

  // Removal compares the folder as well as the name, unlike GetItem, which goes by name.
  EXPECT_FALSE(store.RemoveItem(u"\\trip", TagItem{u"\\C\\", u"a.jpg"}));
  EXPECT_TRUE(store.RemoveItem(u"\\trip", TagItem{u"\\B\\", u"a.jpg"}));
  EXPECT_EQ(store.tags[0].items.size(), 1u);
  EXPECT_FALSE(store.RemoveTag(u"\\Trip"));
  EXPECT_TRUE(store.RemoveTag(u"\\trip"));
  ASSERT_EQ(store.tags.size(), 1u);

  store.InsertTag(0, Tag{u"First", {}});
  // Index 99 lies past the two tags held by then, so the tag goes to the end.
  store.InsertTag(99, Tag{u"Last", {}});
  EXPECT_EQ(store.tags.front().name, u"First");
  EXPECT_EQ(store.tags.back().name, u"Last");
}

TEST(TagStore, RenamesFollowDepositsAndFolders) {
  TagStore store = StoreWith({
      {u"One", {{u"\\Photos\\", u"a.jpg"}, {u"\\Photos\\", u"a.jpg"}, {u"\\Other\\", u"a.jpg"}}},
      {u"Two", {{u"\\Photos\\2020\\sub\\", u"x.jpg"}, {u"\\Photos\\2020\\", u"y.jpg"},
                {u"\\Photos\\20201\\", u"z.jpg"}, {u"\\photos\\2020\\", u"w.jpg"}}},
  });
  // Finding nothing to rename is still success, and it does not set the flag.
  EXPECT_TRUE(store.RenameDeposit(u"\\Nowhere\\a.jpg", u"b.jpg"));
  EXPECT_FALSE(store.modified);
  store.modified = true;
  EXPECT_TRUE(store.RenameDeposit(u"\\Nowhere\\a.jpg", u"b.jpg"));
  EXPECT_TRUE(store.modified) << "no match leaves a set flag set";

  store.modified = false;
  EXPECT_TRUE(store.RenameDeposit(u"\\Photos\\a.jpg", u"b.jpg"));
  EXPECT_TRUE(store.modified);
  EXPECT_EQ(store.tags[0].items[0].depositName, u"b.jpg");
  EXPECT_EQ(store.tags[0].items[1].depositName, u"b.jpg");
  EXPECT_EQ(store.tags[0].items[2].depositName, u"a.jpg");

  EXPECT_TRUE(store.RenameFolder(u"\\Photos\\2020", u"2021"));
  const std::vector<TagItem>& items = store.tags[1].items;
  EXPECT_EQ(items[0].folderPath, u"\\Photos\\2021\\sub\\");
  EXPECT_EQ(items[1].folderPath, u"\\Photos\\2021\\") << "every matching item of a tag is carried along";
  EXPECT_EQ(items[2].folderPath, u"\\Photos\\20201\\");
  EXPECT_EQ(items[3].folderPath, u"\\photos\\2020\\") << "letter case is significant";
  EXPECT_EQ(items[0].depositName, u"x.jpg");
}

TEST(TagStore, UniqueNamesAccumulateNumbers) {
  TagStore store = StoreWith({{u"New", {}}, {u"New (1)", {}}, {u"Other", {}}});
  // Each number is added to the last name tried and not to the first: "New" is taken, "New (1)" is
  // taken, so the next is "New (1) (2)".
  EXPECT_EQ(MakeUniqueTagName(store, u"New"), u"New (1) (2)");
  EXPECT_EQ(MakeUniqueTagName(store, u"new"), u"new");
  EXPECT_EQ(MakeUniqueTagName(store, u"Other"), u"Other (1)");
}
