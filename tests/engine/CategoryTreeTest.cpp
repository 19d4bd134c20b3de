/*
 * Checks a tree of categories and deposit references held in global state: its byte form, damaged
 * input, adding and removing, subtree queries, renames and unique names. Calls find nodes by
 * backslash paths and match keys without regard to case. The tree hangs from g_categoryRoot and
 * g_categoryModified tells whether it changed, so the fixture resets both around each test. The
 * byte-level tests feed DepositBytes output to DeserializeCategories, while the others grow the
 * tree with AddCategory first and AddCategoryDeposit second, because a reference needs an existing
 * category.
 */
#include "engine/labels/CategoryTree.h"

#include <gtest/gtest.h>

#include <map>

#include "DepositBytes.h"

namespace {

// The root holding the category "Trip", which holds a reference to \Photos\a.jpg.
std::vector<uint8_t> TripExample() {
  // A child is written as key, kind byte and name; kind 0 continues with a child count, kind 1
  // with a folder path. The root has no key. A string takes 8 bytes of length plus 2 per
  // character, so the root is 1 + 10 + 8 = 19 bytes, Trip 16 + 1 + 16 + 8 = 41 and a.jpg 18 + 1 +
  // 18 + 24 = 61, together 121.
  return DepositBytes()
      .Byte(0).Str(u"\\").U64(1)
      .Str(u"Trip").Byte(0).Str(u"Trip").U64(1)
      .Str(u"a.jpg").Byte(1).Str(u"a.jpg").Str(u"\\Photos\\")
      .bytes;
}

CategoryDeposit Reference(std::u16string name, std::u16string folder) {
  CategoryDeposit reference;
  reference.name = std::move(name);
  reference.folderPath = std::move(folder);
  return reference;
}

class CategoryTreeTest : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ClearCategories();
    // Lowered after the tree is emptied, so a test starts unmodified whatever the clearing did to
    // the flag.
    g_categoryModified = false;
  }
  // A failed ASSERT returns from this helper alone; the calling test runs on with whatever tree is
  // then in place.
  static void Load(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(DeserializeCategories(bytes.data(), bytes.size())); }
  // A failed lookup gives a marker that is no folder path, so a missing reference shows as a plain
  // mismatch.
  static std::u16string FolderOf(std::u16string_view path) {
    CategoryDeposit out;
    return GetCategoryDeposit(path, out) ? out.folderPath : u"(none)";
  }
};

}  // namespace

TEST_F(CategoryTreeTest, DepositRoundTripsByteForByte) {
  const std::vector<uint8_t> rootOnly = SerializeCategories();
  EXPECT_EQ(rootOnly, DepositBytes().Byte(0).Str(u"\\").U64(0).bytes);
  EXPECT_EQ(rootOnly.size(), 19u);
  Load(rootOnly);
  EXPECT_TRUE(g_categoryRoot->children.empty());

  std::vector<uint8_t> example = TripExample();
  ASSERT_EQ(example.size(), 121u);
  std::vector<uint8_t> withTail = example;
  // Reading ends with the root's last child: the extra byte is accepted, and saving does not write
  // it back.
  withTail.push_back(7);
  Load(withTail);
  EXPECT_TRUE(CategoryExists(u"\\Trip"));
  EXPECT_EQ(FolderOf(u"\\Trip\\a.jpg"), u"\\Photos\\");
  EXPECT_EQ(SerializeCategories(), example);
  EXPECT_EQ(CountCategoryDeposits(u"\\Trip"), 1);
  EXPECT_EQ(CountSubcategories(u"\\"), 1);

  // A folder gets its one trailing separator, a name stops at U+0000, a repeated key keeps the last node.
  Load(DepositBytes()
           .Byte(0).Str(u"\\").U64(3)
           .Str(u"a").Byte(1).Str(std::u16string(u"a\0junk", 6)).Str(u"\\P//")
           .Str(u"b").Byte(0).Str(u"b").U64(1).Str(u"x").Byte(1).Str(u"x").Str(u"")
           .Str(u"B").Byte(1).Str(u"B").Str(u"\\Q\\")
           .bytes);
  CategoryDeposit a;
  ASSERT_TRUE(GetCategoryDeposit(u"\\a", a));
  EXPECT_EQ(a.name, u"a");
  EXPECT_EQ(a.folderPath, u"\\P\\");
  // "b" and "B" are one key, so the later reference replaces the category together with its child
  // x.
  EXPECT_EQ(FolderOf(u"\\b"), u"\\Q\\");
  EXPECT_FALSE(CategoryExists(u"\\b"));
}

TEST_F(CategoryTreeTest, DamagedDepositFailsEmptyAndUnmodified) {
  const std::vector<uint8_t> example = TripExample();
  // Prefixes of 1 to 120 bytes must all fail. The tree and the flag are set again in each pass, so
  // the failure itself has to clear both.
  for (size_t cut = 1; cut < example.size(); ++cut) {
    Load(example);
    g_categoryModified = true;
    EXPECT_FALSE(DeserializeCategories(example.data(), cut)) << cut;
    EXPECT_TRUE(g_categoryRoot->children.empty()) << cut;
    EXPECT_FALSE(g_categoryModified) << "closing must not overwrite the stored deposit, cut " << cut;
  }
  Load(example);
  EXPECT_FALSE(DeserializeCategories(example.data(), 0));
  EXPECT_FALSE(DeserializeCategories(nullptr, 10));
  EXPECT_TRUE(CategoryExists(u"\\Trip")) << "an empty buffer changes nothing";

  std::vector<uint8_t> badKind = example;
  // The root takes 19 bytes and the key "Trip" 8 + 4 * 2 = 16, which puts the kind at offset 35.
  badKind[19 + 16] = 2;  // the kind byte of "Trip"
  EXPECT_FALSE(DeserializeCategories(badKind.data(), badKind.size()));

  // Counts far beyond the data: children of the root, the length of its name, and the length of a
  // folder path. The second one, doubled to bytes in 64 bits, wraps round to 2, so a check made
  // after the multiplication would let it pass.
  const std::vector<std::vector<uint8_t>> hostile = {
      DepositBytes().Byte(0).Str(u"\\").U64(UINT64_MAX).bytes,
      DepositBytes().Byte(0).U64((uint64_t(1) << 63) + 1).U64(0).bytes,
      DepositBytes().Byte(0).Str(u"\\").U64(1).Str(u"k").Byte(1).Str(u"k").U64(UINT64_MAX).bytes,
  };
  for (const auto& bytes : hostile) EXPECT_FALSE(DeserializeCategories(bytes.data(), bytes.size()));
}

TEST_F(CategoryTreeTest, DeepNestingIsRefused) {
  constexpr size_t kLevels = 100000;
  DepositBytes deep;
  deep.Byte(0).Str(u"\\").U64(1);
  // Each level announces one child and the last announces none, so the bytes are well formed and
  // the depth is what gets them refused.
  for (size_t i = 0; i < kLevels; ++i) deep.Str(u"c").Byte(0).Str(u"c").U64(i + 1 < kLevels ? 1 : 0);
  EXPECT_FALSE(DeserializeCategories(deep.bytes.data(), deep.bytes.size()));
  EXPECT_TRUE(g_categoryRoot->children.empty());

  // The deepest tree that can be made also reads back.
  std::u16string path;
  for (size_t i = 0; i < kMaxCategoryDepth; ++i) path += u"\\c";
  // One level past kMaxCategoryDepth is refused when adding, which keeps a tree from being saved
  // that could not be loaded again.
  EXPECT_FALSE(AddCategory(path + u"\\c"));
  ASSERT_TRUE(AddCategory(path));
  const std::vector<uint8_t> saved = SerializeCategories();
  Load(saved);
  EXPECT_TRUE(CategoryExists(path));
}

TEST_F(CategoryTreeTest, AddAndRemove) {
  EXPECT_TRUE(AddCategory(u"\\Trip\\Beach"));
  EXPECT_TRUE(CategoryExists(u"\\Trip") && CategoryExists(u"\\Trip\\Beach\\"));
  EXPECT_TRUE(g_categoryModified);
  g_categoryModified = false;
  // An existing category, here in another case, counts as success but is no change, so the flag
  // stays down.
  EXPECT_TRUE(AddCategory(u"\\trip"));
  EXPECT_FALSE(g_categoryModified);
  EXPECT_EQ(g_categoryRoot->children.size(), 1u);

  EXPECT_TRUE(AddCategoryDeposit(u"\\Trip", u"a.jpg", Reference(u"a.jpg", u"\\Photos\\")));
  EXPECT_FALSE(AddCategoryDeposit(u"\\Trip", u"A.JPG", Reference(u"A.JPG", u"\\Other\\")));
  EXPECT_FALSE(AddCategoryDeposit(u"\\None", u"b.jpg", Reference(u"b.jpg", u"\\")));
  EXPECT_FALSE(AddCategory(u"\\Trip\\a.jpg\\x")) << "a reference on the way";
  EXPECT_TRUE(CategoryDepositExists(u"\\Trip\\A.jpg"));
  EXPECT_FALSE(CategoryDepositExists(u"\\"));
  EXPECT_TRUE(CategoryPathExists(u"\\"));

  Category copy;
  EXPECT_FALSE(GetCategory(u"\\", copy));
  ASSERT_TRUE(GetCategory(u"\\trip", copy));
  EXPECT_EQ(copy.children.size(), 2u);
  copy.children.clear();  // the copy never owns the children

  // Both lists hold bare pointers to nodes, so they are read before the removals below.
  std::vector<CategoryItemNode*> children;
  std::vector<Category*> subcategories;
  EXPECT_TRUE(ListCategoryChildren(u"\\Trip", children));
  EXPECT_TRUE(ListSubcategories(u"\\Trip", subcategories));
  EXPECT_EQ(children.size(), 2u);
  ASSERT_EQ(subcategories.size(), 1u);
  EXPECT_EQ(subcategories[0]->name, u"Beach");

  EXPECT_FALSE(RemoveCategory(u"\\"));
  EXPECT_FALSE(RemoveCategoryItem(u"\\"));
  EXPECT_FALSE(RemoveCategory(u"\\Trip\\a.jpg"));
  // RemoveCategoryItem takes either kind of node, where RemoveCategory has just refused the
  // reference. Removing Trip next also takes Beach, which is still inside it.
  EXPECT_TRUE(RemoveCategoryItem(u"\\Trip\\a.jpg"));
  EXPECT_FALSE(CategoryPathExists(u"\\Trip\\a.jpg"));
  EXPECT_TRUE(RemoveCategoryItem(u"\\Trip"));
  EXPECT_TRUE(g_categoryRoot->children.empty());
}

TEST_F(CategoryTreeTest, QueriesWalkTheWholeSubtree) {
  ASSERT_TRUE(AddCategory(u"\\A\\B"));
  ASSERT_TRUE(AddCategory(u"\\A\\C"));
  ASSERT_TRUE(AddCategoryDeposit(u"\\A", u"x.jpg", Reference(u"x.jpg", u"\\F\\")));
  ASSERT_TRUE(AddCategoryDeposit(u"\\A\\C", u"gone.jpg", Reference(u"gone.jpg", u"\\F\\")));
  // A, B and C: the count goes below the direct children.
  EXPECT_EQ(CountSubcategories(u"\\"), 3);
  EXPECT_EQ(CountCategoryDeposits(u"\\A"), 2);
  EXPECT_EQ(CountCategoryDeposits(u"\\Missing"), -1);
  const std::map<std::u16string, uint64_t> sizes = {{u"\\F\\x.jpg", 1000}};
  // Asked with folder path plus name, as in \F\x.jpg. A path missing from the map counts 0, so
  // gone.jpg adds nothing to the 1000.
  auto sizeOf = [&](const std::u16string& path) {
    auto found = sizes.find(path);
    return found == sizes.end() ? uint64_t(0) : found->second;
  };
  EXPECT_EQ(CategoryTotalSize(u"\\", sizeOf), 1000);
  EXPECT_EQ(CategoryTotalSize(u"\\A\\x.jpg", sizeOf), -1);

  CategoryChildren subtree;
  // The copy is flat, keyed by full path without a trailing separator, and includes the category
  // it starts from.
  ASSERT_TRUE(CopyCategorySubtree(u"\\A\\", subtree));
  std::vector<std::u16string> keys;
  for (const auto& [key, node] : subtree) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"\\A", u"\\A\\B", u"\\A\\C", u"\\A\\C\\gone.jpg", u"\\A\\x.jpg"}));
  // Emptied so that the keys counted next can come from the second copy alone.
  subtree.clear();
  ASSERT_TRUE(CopyCategorySubtree(u"\\", subtree));
  EXPECT_EQ(subtree.count(u"\\"), 1u);
  EXPECT_EQ(subtree.count(u"\\A"), 1u);
}

TEST_F(CategoryTreeTest, RenamesFollowDepositsAndFolders) {
  ASSERT_TRUE(AddCategory(u"\\T\\Sub"));
  ASSERT_TRUE(AddCategoryDeposit(u"\\T", u"a.jpg", Reference(u"a.jpg", u"\\Photos\\")));
  ASSERT_TRUE(AddCategoryDeposit(u"\\T", u"taken.jpg", Reference(u"taken.jpg", u"\\Photos\\")));
  // "Sub" sorts after "a.jpg": the walk must still reach it.
  ASSERT_TRUE(AddCategoryDeposit(u"\\T\\Sub", u"a.jpg", Reference(u"a.jpg", u"\\Photos\\")));
  ASSERT_TRUE(AddCategoryDeposit(u"\\T\\Sub", u"y.jpg", Reference(u"y.jpg", u"\\Photos\\2024\\")));
  ASSERT_TRUE(AddCategoryDeposit(u"\\T\\Sub", u"z.jpg", Reference(u"z.jpg", u"\\Photos2\\")));

  EXPECT_TRUE(IsDepositInCategories(u"\\PHOTOS\\A.JPG"));
  g_categoryModified = false;
  // The path is matched without regard to case, and both references to it, in T and in Sub, change
  // their key along with their name.
  EXPECT_TRUE(RenameDepositInCategories(u"\\photos\\A.jpg", u"b.jpg"));
  EXPECT_TRUE(g_categoryModified);
  EXPECT_TRUE(CategoryDepositExists(u"\\T\\b.jpg"));
  EXPECT_TRUE(CategoryDepositExists(u"\\T\\Sub\\b.jpg"));
  EXPECT_FALSE(IsDepositInCategories(u"\\Photos\\a.jpg"));

  // In T the key taken.jpg already exists, so b.jpg stays; in Sub it is free and b.jpg becomes
  // Taken.jpg. One reference renamed is enough for true.
  EXPECT_TRUE(RenameDepositInCategories(u"\\Photos\\b.jpg", u"Taken.jpg"));
  CategoryDeposit kept;
  ASSERT_TRUE(GetCategoryDeposit(u"\\T\\b.jpg", kept)) << "a taken key leaves the reference as it was";
  EXPECT_EQ(kept.name, u"b.jpg");
  EXPECT_TRUE(CategoryDepositExists(u"\\T\\Sub\\Taken.jpg"));

  EXPECT_TRUE(RenameFolderInCategories(u"\\Photos", u"Pics"));
  EXPECT_EQ(FolderOf(u"\\T\\Sub\\y.jpg"), u"\\Pics\\2024\\");
  EXPECT_EQ(FolderOf(u"\\T\\b.jpg"), u"\\Pics\\");
  EXPECT_EQ(FolderOf(u"\\T\\Sub\\z.jpg"), u"\\Photos2\\");
}

TEST_F(CategoryTreeTest, UniqueNamesAccumulateNumbers) {
  ASSERT_TRUE(AddCategory(u"\\P\\New"));
  ASSERT_TRUE(AddCategory(u"\\P\\new (1)"));
  ASSERT_TRUE(AddCategoryDeposit(u"\\P", u"pic.jpg", Reference(u"pic.jpg", u"\\")));
  // "New" is taken, then "New (1)" is taken by "new (1)", and the next number is appended to that
  // last attempt instead of replacing the 1.
  EXPECT_EQ(MakeUniqueCategoryName(u"\\P", u"New"), u"New (1) (2)");
  EXPECT_EQ(MakeUniqueCategoryName(u"\\P\\", u"pic.jpg"), u"pic.jpg (1)") << "a reference takes the key too";
  // A parent that does not exist has no keys to collide with, so the name comes back unchanged.
  EXPECT_EQ(MakeUniqueCategoryName(u"\\Q", u"New"), u"New");
}
