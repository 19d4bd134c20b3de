// The folder tree, the deposit rows and their order, stepping, zoom and the enable rules, on an archive made
// by the engine.
#include <unicode/uloc.h>

#include <algorithm>
#include <vector>

#include "BrowseFixture.h"
#include "browsers/models/BrowseCommandRules.h"
#include "browsers/models/ByteBoundedCache.h"
#include "browsers/models/DepositListModel.h"
#include "browsers/models/DepositPropertyEntries.h"
#include "browsers/models/DepositStepping.h"
#include "browsers/models/FolderTreeModel.h"
#include "browsers/models/ThumbnailZoom.h"

namespace {

// The collation of a named locale, whatever the machine's.
const bool g_locale = [] {
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("en_US", &status);
  return U_SUCCESS(status);
}();

std::vector<std::u16string> Labels(const FolderTreeModel& tree, int node) {
  std::vector<std::u16string> labels;
  for (int child : tree.Node(node).children) labels.push_back(tree.Node(child).label);
  return labels;
}

std::vector<std::u16string> Names(const DepositListModel& list) {
  std::vector<std::u16string> names;
  for (size_t i = 0; i < list.Count(); ++i) names.push_back(list.At(i).name);
  return names;
}

}  // namespace

using FolderTreeModelTest = BrowseFixture;
using DepositListModelTest = BrowseFixture;

TEST_F(FolderTreeModelTest, TopLevelInCollationOrderDeeperInArchiveOrder) {
  ASSERT_TRUE(g_locale);
  FolderTreeModel tree;
  tree.Rebuild(&fs);
  ASSERT_EQ(tree.Root(), 0);
  EXPECT_EQ(tree.Node(0).label, u"\\");
  // Collated, "ä" stands between "A" and "b"; the archive's own order puts it last.
  EXPECT_EQ(Labels(tree, 0), (std::vector<std::u16string>{u"A", u"\u00e4", u"b"}));
  const int b = tree.Find(u"\\b\\");
  ASSERT_GE(b, 0);
  EXPECT_EQ(Labels(tree, b), (std::vector<std::u16string>{u"f", u"\u00e9"}));
  EXPECT_EQ(tree.Node(tree.Find(u"\\A\\C")).path, u"\\A\\C\\");
  EXPECT_EQ(tree.Current(), 0);  // the root is current after a fresh open

  ASSERT_TRUE(fs.SetCurrentFolder(u"\\A\\"));
  tree.Rebuild(&fs);
  EXPECT_EQ(tree.Node(tree.Current()).path, u"\\A\\");
  EXPECT_EQ(tree.Find(u"\\a\\"), -1);  // paths are looked up exactly
}

TEST_F(FolderTreeModelTest, EmptyWithoutAnOpenArchive) {
  FolderTreeModel tree;
  tree.Rebuild(&fs);
  ASSERT_FALSE(tree.Empty());
  fs.Close();
  tree.Rebuild(&fs);
  EXPECT_TRUE(tree.Empty());
  EXPECT_EQ(tree.Current(), -1);
  EXPECT_EQ(tree.Find(u"\\"), -1);
  tree.Rebuild(nullptr);
  EXPECT_TRUE(tree.Empty());
}

TEST_F(DepositListModelTest, FolderShowsItsFoldersAndDepositsWithoutSpecialOnes) {
  DepositListModel list;
  ASSERT_TRUE(list.Fill(fs, u"\\A\\", kDefaultShowKinds));
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"C", u"p.jpg", u"x.jpg"}));
  EXPECT_TRUE(list.At(0).IsFolder());
  EXPECT_EQ(list.At(2).Path(), u"\\A\\x.jpg");
  EXPECT_EQ(list.CellText(2, ListColumn::kSize), u"15");
  EXPECT_EQ(list.CellText(2, ListColumn::kType), u"JPEG image");

  // The root holds the folders and y.txt; its item-detail deposit never shows.
  ASSERT_TRUE(list.Fill(fs, u"\\", kDefaultShowKinds));
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"A", u"\u00e4", u"b", u"y.txt"}));

  // A folder that cannot be read keeps the rows; a closed archive's rows go with Clear.
  EXPECT_FALSE(list.Fill(fs, u"\\missing\\", kDefaultShowKinds));
  EXPECT_EQ(list.Count(), 4u);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

TEST_F(DepositListModelTest, RowFilterChoosesAmongTheRowsShown) {
  DepositListModel list;
  // The filter sees each row the hiding rules let through, folders too, and keeps what it takes.
  std::vector<std::u16string> asked;
  ASSERT_TRUE(list.Fill(fs, u"\\A\\", kDefaultShowKinds, [&](const DepositRow& row) {
    asked.push_back(row.name);
    return row.name != u"p.jpg";
  }));
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"C", u"x.jpg"}));
  EXPECT_EQ(list.At(1).Path(), u"\\A\\x.jpg");
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"C", u"p.jpg", u"x.jpg"}));

  // Taking everything, the root's item-detail deposit still never shows.
  ASSERT_TRUE(list.Fill(fs, u"\\", kDefaultShowKinds, [](const DepositRow&) { return true; }));
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"A", u"\u00e4", u"b", u"y.txt"}));
}

TEST_F(DepositListModelTest, HeaderClicksAndSortCommands) {
  AddDeposit(u"\\A\\a.jpg", "p picture", 5);  // as large as p.jpg
  DepositListModel list;
  ASSERT_TRUE(list.Fill(fs, u"\\A\\", kDefaultShowKinds));
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"C", u"a.jpg", u"p.jpg", u"x.jpg"}));
  struct Step {
    ListColumn click;
    bool ascending;
    std::vector<std::u16string> order;
  };
  const Step steps[] = {
      // Descending puts the folder last.
      {ListColumn::kName, false, {u"x.jpg", u"p.jpg", u"a.jpg", u"C"}},
      {ListColumn::kName, true, {u"C", u"a.jpg", u"p.jpg", u"x.jpg"}},
      // Equal sizes fall back to the name.
      {ListColumn::kSize, true, {u"C", u"a.jpg", u"p.jpg", u"x.jpg"}},
      {ListColumn::kSize, false, {u"x.jpg", u"p.jpg", u"a.jpg", u"C"}},
      // Modification times 5, 10, 30.
      {ListColumn::kModified, true, {u"C", u"a.jpg", u"p.jpg", u"x.jpg"}},
  };
  for (const Step& step : steps) {
    list.ClickColumn(step.click);
    EXPECT_EQ(list.Sorting().ascending, step.ascending);
    EXPECT_EQ(Names(list), step.order) << int(step.click);
  }
  // A sort command never toggles.
  list.SortBy(ListColumn::kSize);
  list.SortBy(ListColumn::kSize);
  EXPECT_TRUE(list.Sorting().ascending);
}

TEST_F(DepositListModelTest, TypeAndAttributeColumnsSortByTheirOwnKeys) {
  AddDeposit(u"\\A\\n.txt", "text", 1);
  DepositListModel list;
  ASSERT_TRUE(list.Fill(fs, u"\\A\\", kDefaultShowKinds));
  list.SortBy(ListColumn::kType);
  // "JPEG image" before "text", and by name among equal types.
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"C", u"p.jpg", u"x.jpg", u"n.txt"}));
}

TEST_F(DepositListModelTest, LastOpenedIsFoundByPathAfterRefillsAndSorts) {
  DepositListModel list;
  ASSERT_TRUE(list.Fill(fs, u"\\A\\", kDefaultShowKinds));
  EXPECT_EQ(list.LastOpenedIndex(), -1);
  list.SetLastOpened(u"\\A\\x.jpg");
  EXPECT_EQ(list.LastOpenedIndex(), 2);
  list.ClickColumn(ListColumn::kName);  // descending: x.jpg first
  EXPECT_EQ(list.LastOpenedIndex(), 0);
  AddDeposit(u"\\A\\b.jpg", "b", 1);
  ASSERT_TRUE(list.Fill(fs, u"\\A\\", kDefaultShowKinds));
  EXPECT_EQ(list.At(size_t(list.LastOpenedIndex())).name, u"x.jpg");
  // Another folder does not hold it.
  ASSERT_TRUE(list.Fill(fs, u"\\b\\", kDefaultShowKinds));
  EXPECT_EQ(list.LastOpenedIndex(), -1);
}

TEST_F(DepositListModelTest, PicturesAreReadOnePerRow) {
  const std::vector<uint8_t> thumbnail = {0x89, 'P', 'N', 'G', 1, 2, 3};
  AddDeposit(u"\\A\\t.png", "png", 1, thumbnail);
  DepositListModel list;
  ASSERT_TRUE(list.Fill(fs, u"\\A\\", kDefaultShowKinds));
  const long row = list.Find(u"t.png");
  ASSERT_GE(row, 0);
  EXPECT_EQ(list.At(size_t(row)).thumbnailLength, thumbnail.size());
  std::vector<uint8_t> read;
  EXPECT_TRUE(fs.GetItemPicture(u"\\A\\t.png", false, read));
  EXPECT_EQ(read, thumbnail);
  EXPECT_TRUE(fs.GetItemPicture(u"\\A\\x.jpg", false, read));
  EXPECT_TRUE(read.empty());
  EXPECT_FALSE(fs.GetItemPicture(u"\\A\\none.jpg", false, read));
}

TEST(DepositSteppingTest, StepsOverFoldersAndStaysAtTheEnds) {
  // Rows: folder, folder, d2, d3, d4.
  auto isFolder = [](size_t index) { return index < 2; };
  struct Case {
    long last;
    long previous, next;
  };
  const Case cases[] = {{-1, -1, -1}, {2, 2, 3}, {3, 2, 4}, {4, 3, 4}, {7, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(PreviousDepositIndex(c.last, 5, isFolder), c.previous) << c.last;
    EXPECT_EQ(NextDepositIndex(c.last, 5, isFolder), c.next) << c.last;
  }
  EXPECT_EQ(NextDepositIndex(0, 0, isFolder), -1);
}

TEST(ThumbnailZoomTest, ZoomTable) {
  struct Case {
    int factor;
    ListViewMode mode;
    ZoomAction action;
    bool keepsSetting;
    ZoomOutcome expected;
  };
  const Case cases[] = {
      {2, ListViewMode::kLargeThumb, ZoomAction::kIn, true, {3, true, true}},
      {10, ListViewMode::kLargeThumb, ZoomAction::kIn, true, {10, true, true}},
      {1, ListViewMode::kLargeThumb, ZoomAction::kOut, true, {1, true, true}},
      {5, ListViewMode::kDetail, ZoomAction::kIn, true, {5, false, false}},
      {5, ListViewMode::kSmallIcon, ZoomAction::kOut, true, {5, false, false}},
      {5, ListViewMode::kList, ZoomAction::kIn, true, {5, false, false}},
      // The tag and category item lists keep their own factor out of the setting.
      {4, ListViewMode::kLargeThumb, ZoomAction::kOut, false, {3, false, true}},
      // A stored factor outside 1..10 is brought in first.
      {40, ListViewMode::kLargeThumb, ZoomAction::kOut, true, {9, true, true}},
      {-3, ListViewMode::kLargeThumb, ZoomAction::kIn, true, {2, true, true}},
  };
  for (const Case& c : cases) {
    ZoomOutcome got = ApplyZoom(c.factor, c.mode, c.action, c.keepsSetting);
    EXPECT_EQ(got.factor, c.expected.factor) << c.factor;
    EXPECT_EQ(got.writeSetting, c.expected.writeSetting) << c.factor;
    EXPECT_EQ(got.broadcast, c.expected.broadcast) << c.factor;
  }
  EXPECT_EQ(ClampZoom(0), 1);
  EXPECT_EQ(ClampZoom(1L << 40), 10);
}

TEST(BrowseCommandRulesTest, RulesFollowTheViewState) {
  BrowseState closed;
  BrowseState root{true, true, 0, true, true};
  BrowseState inFolder{true, false, 2, true, false};
  struct Case {
    EnableRule rule;
    bool closed, root, inFolder;
  };
  const Case cases[] = {
      {EnableRule::kAlways, true, true, true},
      {EnableRule::kArchiveOpen, false, true, true},
      {EnableRule::kRowsSelected, false, false, true},
      {EnableRule::kNodeSelected, false, true, true},
      {EnableRule::kNotAtRoot, false, false, true},  // Up is disabled at the root
      {EnableRule::kNodeNotRoot, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCommandEnabled(c.rule, closed), c.closed) << int(c.rule);
    EXPECT_EQ(IsCommandEnabled(c.rule, root), c.root) << int(c.rule);
    EXPECT_EQ(IsCommandEnabled(c.rule, inFolder), c.inFolder) << int(c.rule);
  }
}

TEST(ByteBoundedCacheTest, OldestGoesOverTheBudget) {
  ByteBoundedCache<int, std::string> cache(100);
  cache.Put(1, "one", 40);
  cache.Put(2, "two", 40);
  ASSERT_NE(cache.Get(1), nullptr);  // 1 is now the newest
  cache.Put(3, "three", 40);
  EXPECT_EQ(cache.Get(2), nullptr);
  EXPECT_NE(cache.Get(1), nullptr);
  EXPECT_EQ(cache.Bytes(), 80u);
  cache.Put(4, "huge", 500);  // alone over the budget, it still stays
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_NE(cache.Get(4), nullptr);
}

using DepositPropertyEntriesTest = BrowseFixture;

TEST_F(DepositPropertyEntriesTest, RootFoldersDepositsAndGoneDeposits) {
  std::vector<PropertyEntry> entries;
  ASSERT_TRUE(GatherDepositPropertyEntries(fs, {u"\\", u"\\A\\", u"\\A\\x.jpg", u"\\A\\gone.jpg"}, entries));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].kind, PropertyEntry::kRoot);
  EXPECT_GT(entries[0].modified, 0u);  // the archive file's own time
  EXPECT_EQ(entries[0].size, 3u + 15u + 9u + 9u);
  EXPECT_EQ(entries[1].kind, PropertyEntry::kFolder);
  EXPECT_EQ(entries[1].folders, 2);  // the folder itself and C
  EXPECT_EQ(entries[1].size, 24u);
  EXPECT_EQ(entries[2].kind, PropertyEntry::kDeposit);
  EXPECT_EQ(entries[2].typeName, u"JPEG image");
  EXPECT_EQ(entries[2].size, 15u);
  // A deposit without details is its placeholder, not a missing record.
  EXPECT_EQ(entries[3].kind, PropertyEntry::kDeposit);
  EXPECT_EQ(entries[3].name, u"gone.jpg");
  EXPECT_EQ(entries[3].attributes, 0x40);
  EXPECT_EQ(entries[3].size, 0u);

  // The root's texts need the archive file; without it nothing is shown.
  const std::u16string real = fs.archivePath;
  fs.archivePath = u"/nonexistent/archive.cxa";
  EXPECT_FALSE(GatherDepositPropertyEntries(fs, {u"\\"}, entries));
  fs.archivePath = real;
}
