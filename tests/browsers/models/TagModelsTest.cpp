// The tag and category trees and their item lists' rows, on the engine fixture.
#include "BrowseFixture.h"

#include "browsers/tags/models/CategoryTreeModel.h"
#include "browsers/tags/models/ItemPropertyEntries.h"
#include "engine/base/WideString.h"
#include "platform/LanguageLibrary.h"
#include "browsers/tags/models/ReferenceRows.h"
#include "browsers/tags/models/TagTreeModel.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"

namespace {


// Walks the child indexes stored in the node, so the labels come out in the model's own child
// order and a comparison checks sorting as well as content. It is a template because the tag and
// category trees both offer Node() with children and a label.
template <typename Model>
std::vector<std::u16string> ChildLabels(const Model& model, int node) {
  std::vector<std::u16string> out;
  for (int child : model.Node(node).children) out.push_back(model.Node(child).label);
  return out;
}

// Folder and name are joined with no separator, so a row's folder has to end in a backslash: "\A\"
// and "x.jpg" give "\A\x.jpg".
std::vector<std::u16string> Names(const ReferenceFill& fill) {
  std::vector<std::u16string> out;
  for (const DepositRow& row : fill.rows) out.push_back(row.folder + row.name);
  return out;
}

// Fills in only the two fields that locate a deposit and leaves the rest of the record at its
// defaults.
CategoryDeposit Reference(std::u16string folder, std::u16string name) {
  CategoryDeposit reference;
  reference.folderPath = std::move(folder);
  reference.name = std::move(name);
  return reference;
}

}  // namespace

// The order ignores case first, which puts "alps" before "Beach" although 'B' has the smaller
// code. Two tags that differ in case alone stay separate, the lower-case one first.
TEST(TagTreeModel, RootWithoutPathAndTagsInCollationOrder) {
  TagStore store;
  store.tags = {{u"holiday", {}}, {u"Beach", {}}, {u"Holiday", {}}, {u"alps", {}}};
  TagTreeModel model;
  model.Rebuild(store);
  EXPECT_EQ(model.Node(model.Root()).path, u"");
  EXPECT_EQ(ChildLabels(model, model.Root()),
            (std::vector<std::u16string>{u"alps", u"Beach", u"holiday", u"Holiday"}));
  // Two failed lookups would both be -1 and so equal, so this also proves that at least one of the
  // tags is found.
  EXPECT_NE(model.Find(u"\\Holiday"), model.Find(u"\\holiday\\"));
  // The root cannot be looked up by path, neither as an empty string nor as a lone backslash. Its
  // empty path becomes "\" only through CurrentItemPath.
  EXPECT_EQ(model.Find(u""), -1);
  EXPECT_EQ(model.Find(u"\\"), -1);
  EXPECT_EQ(CurrentItemPath(u""), u"\\");
}

// The categories live in a store shared by the whole process, which is why Rebuild takes no
// argument and the test clears them before it starts and again when it ends.
TEST(CategoryTreeModel, LevelsAndCaseInsensitivePaths) {
  ClearCategories();
  // Nothing adds "\zoo\" by itself; it has to come into being as the parent of "b" and "A".
  ASSERT_TRUE(AddCategory(u"\\zoo\\b\\"));
  ASSERT_TRUE(AddCategory(u"\\zoo\\A\\deep\\"));
  ASSERT_TRUE(AddCategory(u"\\Alps\\"));
  ASSERT_TRUE(AddCategoryDeposit(u"\\zoo\\", u"x.jpg", Reference(u"\\A\\", u"x.jpg")));
  CategoryTreeModel model;
  model.Rebuild();
  EXPECT_EQ(ChildLabels(model, 0), (std::vector<std::u16string>{u"Alps", u"zoo"}));
  // The lookup ignores case and does without the closing backslash. The index is checked before
  // use because a miss is -1, which is no node.
  const int zoo = model.Find(u"\\ZOO");
  ASSERT_GE(zoo, 0);
  EXPECT_EQ(ChildLabels(model, zoo), (std::vector<std::u16string>{u"A", u"b"}));  // references are no nodes
  EXPECT_GE(model.Find(u"\\zoo\\a\\DEEP\\"), 0);
  EXPECT_EQ(model.Find(u"\\zoo\\x.jpg"), -1);
  ClearCategories();
}

TEST_F(BrowseFixture, TagItemRowsSkipAndCountMissingDeposits) {
  // Of the seven items four give rows, in the order of the list, and three are only counted.
  // "p.jpg" appears under two folders to show that the folder takes part in the lookup.
  const std::vector<TagItem> items = {
      {u"\\A\\", u"x.jpg"}, {u"\\", u"y.txt"}, {u"\\A\\", u"gone.jpg"}, {u"\\b\\", u"p.jpg"}, {u"\\A\\", u"p.jpg"},
      {u"\\nowhere\\", u"p.jpg"}, {u"\\A\\", u"C"}};
  const ReferenceFill fill = TagItemRows(fs, items);
  EXPECT_EQ(Names(fill), (std::vector<std::u16string>{u"\\A\\x.jpg", u"\\y.txt", u"\\b\\p.jpg", u"\\A\\p.jpg"}));
  EXPECT_EQ(fill.missing, 3u);  // a gone deposit, a gone folder, and a folder that is no deposit
  // The size is read from the deposit itself: 15 is the length of "x picture bytes".
  EXPECT_EQ(fill.rows[0].size, 15u);
}

TEST_F(BrowseFixture, CategoryItemRowsShowSubcategoriesAndShownKinds) {
  ClearCategories();
  ASSERT_TRUE(AddCategory(u"\\K\\S1\\"));
  ASSERT_TRUE(AddCategory(u"\\K\\S2\\"));
  ASSERT_TRUE(AddCategoryDeposit(u"\\K\\", u"x.jpg", Reference(u"\\A\\", u"x.jpg")));
  ASSERT_TRUE(AddCategoryDeposit(u"\\K\\", u"y.txt", Reference(u"\\", u"y.txt")));
  ASSERT_TRUE(AddCategoryDeposit(u"\\K\\", u"p.jpg", Reference(u"\\b\\", u"p.jpg")));
  ReferenceFill fill;
  // Two sub-categories and three references make the five rows, sub-categories first. The path is
  // accepted without its closing backslash here and with it in the call below.
  ASSERT_TRUE(CategoryItemRows(fs, u"\\K", kDefaultShowKinds, fill));
  ASSERT_EQ(fill.rows.size(), 5u);
  EXPECT_EQ(fill.rows[0].attributes, kSubCategoryRow);
  EXPECT_EQ(fill.rows[0].Path(), u"\\K\\S1");

  ShowKinds noPictures = kDefaultShowKinds;
  noPictures[kKindPicture] = 0;
  // The same fill is passed again while it still holds five rows, so the call must replace them
  // rather than append.
  ASSERT_TRUE(CategoryItemRows(fs, u"\\K\\", noPictures, fill));
  // A reference row carries the folder of the deposit it points to, hence "\y.txt" and not
  // "\K\y.txt", while a sub-category row carries the category's path.
  EXPECT_EQ(Names(fill), (std::vector<std::u16string>{u"\\K\\S1", u"\\K\\S2", u"\\y.txt"}));
  EXPECT_TRUE(CategoryDepositExists(u"\\K\\x.jpg"));  // hidden, not removed
  EXPECT_FALSE(CategoryItemRows(fs, u"\\Nowhere", kDefaultShowKinds, fill));
  ClearCategories();
}

// The language library and the categories are both process-wide state, so the end of the test
// takes both back.
TEST_F(BrowseFixture, ItemPropertySheetsShowSubcategoriesAndTheTagAsLocation) {
  std::string error;
  ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
  ClearCategories();
  ASSERT_TRUE(AddCategory(u"\\K\\S1\\Deep\\"));
  ASSERT_TRUE(AddCategory(u"\\K\\S2\\"));
  ASSERT_TRUE(AddCategoryDeposit(u"\\K\\S1\\", u"x.jpg", Reference(u"\\A\\", u"x.jpg")));
  ASSERT_TRUE(AddCategoryDeposit(u"\\K\\S1\\Deep\\", u"p.jpg", Reference(u"\\b\\", u"p.jpg")));

  // A category holding sub-categories only still has a sheet, with their counts and sizes.
  std::vector<CategoryPropertyNode> nodes;
  // The nodes are the direct children S1 and S2; "Deep" is reached only when the entries are
  // gathered from S1.
  ASSERT_TRUE(CategoryChildNodes(u"\\K", nodes));
  std::vector<PropertyEntry> entries;
  GatherCategoryPropertyEntries(fs, u"\\K", nodes, entries);
  PropertyTexts texts;
  ASSERT_TRUE(BuildPropertyTexts(PropertySelection::kCategoryItems, entries, u"\\K", texts));
  EXPECT_EQ(texts.type, u"Category");
  EXPECT_EQ(texts.created, u"N/A");
  EXPECT_EQ(texts.location, u"\\K\\");
  // The selected S1 and S2 are not counted themselves. What lies below them is: x.jpg in S1, p.jpg
  // in Deep, and Deep as the one category.
  EXPECT_EQ(texts.name, u"2 deposits, 1 categories");
  // The total runs over both levels: 15 bytes from S1 and 9 from Deep make 24.
  EXPECT_EQ(texts.size, FormatByteSize(uint64_t(std::string("x picture bytes").size() + std::string("another p").size()), 1));

  // The lambdas are called on the spot, since the gathering functions fill an output argument and
  // could not initialise a table entry directly.
  const struct {
    const char* what;
    PropertySelection selection;
    std::vector<PropertyEntry> entries;
    std::u16string location, name, type;
  } cases[] = {
      {"one sub-category", PropertySelection::kCategoryItems,
       [&] {
         std::vector<PropertyEntry> out;
         // S1 alone gives the same name as S1 and S2 together, because S2 is empty.
         GatherCategoryPropertyEntries(fs, u"\\K\\", {{true, u"S1", {}}}, out);
         return out;
       }(),
       u"\\K\\", u"2 deposits, 1 categories", u"Category"},
      {"a tag item", PropertySelection::kTagItems,
       [&] {
         std::vector<PropertyEntry> out;
         // For a tag item the location is the tag's path given to BuildPropertyTexts, not the
         // folder "\A\" where the deposit lies.
         GatherTagPropertyEntries(fs, {{u"\\A\\", u"x.jpg"}}, out);
         return out;
       }(),
       u"\\Holiday\\", u"x.jpg", u"JPEG image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The texts still hold the previous result here, so a field left unset would show up as a
    // stale value.
    ASSERT_TRUE(BuildPropertyTexts(c.selection, c.entries, c.location, texts));
    EXPECT_EQ(texts.location, c.location);
    EXPECT_EQ(texts.name, c.name);
    EXPECT_EQ(texts.type, c.type);
  }
  ClearCategories();
  SetResourceLibrary(nullptr);
}
