// The folder tree, the deposit rows and their order, stepping, zoom and the enable rules, on an archive made
// by the engine.
#include <unicode/uloc.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "BrowseFixture.h"
#include "browsers/models/BrowseCommandRules.h"
#include "browsers/models/ByteBoundedCache.h"
#include "browsers/models/DepositListModel.h"
#include "browsers/models/DepositPropertyEntries.h"
#include "browsers/models/DepositStepping.h"
#include "browsers/models/FolderTreeModel.h"
#include "browsers/models/NameCollation.h"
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

namespace {

// The order the lists promise, from the plain rows: folders first when ascending, the column's key, then the
// collated name and its units.
bool PlainOrder(const DepositRow& a, const DepositRow& b, const SortState& sort) {
  int result = 0;
  if (a.IsFolder() != b.IsFolder()) return a.IsFolder() == sort.ascending;
  auto sign = [](uint64_t x, uint64_t y) { return x < y ? -1 : x > y ? 1 : 0; };
  switch (sort.column) {
    case ListColumn::kName: break;
    case ListColumn::kSize: result = sign(a.size, b.size); break;
    case ListColumn::kType: result = a.typeName.compare(b.typeName); break;
    case ListColumn::kModified: result = sign(a.modified, b.modified); break;
    case ListColumn::kCreated: result = sign(a.created, b.created); break;
    case ListColumn::kAttributes: result = sign(a.attributes, b.attributes); break;
  }
  if (result == 0) result = CompareNamesCollated(a.name, b.name);
  return sort.ascending ? result < 0 : result > 0;
}

// Rows of those names in two folders, their other fields varied with ties.
std::vector<DepositRow> RowsOf(const std::vector<std::u16string>& names) {
  const char16_t* types[] = {u"JPEG image", u"text", u"PNG image", u""};
  std::vector<DepositRow> rows;
  for (const char16_t* folder : {u"\\a\\", u"\\\u00e4\\b\\"}) {
    for (size_t i = 0; i < names.size(); ++i) {
      DepositRow& row = rows.emplace_back();
      row.folder = folder;
      row.name = names[i];
      row.typeName = types[i % std::size(types)];
      row.size = (i * 7) % 4;  // ties
      row.modified = 100 + (i * 5) % 6;
      row.created = 50 + (i * 3) % 5;
      row.accessed = i;
      row.attributes = i % 5 == 0 ? kRowFolderAttribute : uint8_t(0x20 | (i % 2));
      row.thumbnailLength = uint32_t(i * 10);
      row.iconLength = uint32_t(i % 3);
    }
  }
  return rows;
}

std::vector<DepositRow> MixedRows() {
  // Non-ASCII names, names equal but for their case, a name the collation calls equal to another in other
  // units, digits, and the same names in two folders.
  return RowsOf({u"b.jpg", u"B.jpg", u"\u00e4.png", u"a.png", u"A.png", u"\u00c4.png", u"e\u0301.txt", u"\u00e9.txt",
                 u"10.jpg", u"9.jpg", u"photo 1.png", u"Photo 1.png", u"z", u"Z"});
}

// Names of plain ASCII only, which take the short keys: case, digits, punctuation and spaces, and names the
// collation calls equal (an ignored control character).
std::vector<DepositRow> AsciiRows() {
  return RowsOf({u"b.jpg", u"B.jpg", u"a.png", u"A.png", u"a\x01.png", u"10.jpg", u"9.jpg", u"photo 1.png",
                 u"Photo 1.png", u"photo1.png", u"photo_1.png", u"photo-1.png", u"photo", u"z", u"Z", u"~", u"",
                 u"a b", u"ab", u"a-b", u"a\tb"});
}

void ExpectRowsEqual(const DepositRow& packed, const DepositRow& plain, size_t at) {
  EXPECT_EQ(packed.folder, plain.folder) << at;
  EXPECT_EQ(packed.name, plain.name) << at;
  EXPECT_EQ(packed.typeName, plain.typeName) << at;
  EXPECT_EQ(std::make_tuple(packed.size, packed.created, packed.modified, packed.accessed, packed.attributes,
                            packed.thumbnailLength, packed.iconLength),
            std::make_tuple(plain.size, plain.created, plain.modified, plain.accessed, plain.attributes,
                            plain.thumbnailLength, plain.iconLength))
      << at;
}

void ExpectPackedRowsLikeThePlainRows(const std::vector<DepositRow>& plain) {
  DepositListModel list;
  list.SetRows(plain);
  ASSERT_EQ(list.Count(), plain.size());
  for (int column = 0; column < kListColumnKinds; ++column) {
    for (bool ascending : {true, false}) {
      const SortState sort{ListColumn(column), ascending};
      list.SortBy(sort.column);
      if (!ascending) list.ClickColumn(sort.column);
      ASSERT_EQ(list.Sorting().ascending, ascending);
      std::vector<DepositRow> expected = plain;
      std::stable_sort(expected.begin(), expected.end(),
                       [&](const DepositRow& a, const DepositRow& b) { return PlainOrder(a, b, sort); });
      SCOPED_TRACE(testing::Message() << "column " << column << (ascending ? " ascending" : " descending"));
      std::set<std::u16string> paths;
      for (size_t i = 0; i < expected.size(); ++i) {
        // Rows equal in every key but their folder may come in either order: each row is checked against the
        // plain row of its path, and its place by its name.
        const DepositRow shown = list.At(i);
        auto plainRow = std::find_if(plain.begin(), plain.end(),
                                     [&](const DepositRow& row) { return row.Path() == shown.Path(); });
        ASSERT_NE(plainRow, plain.end()) << i;
        const DepositRow& want = *plainRow;
        paths.insert(shown.Path());
        ExpectRowsEqual(shown, want, i);
        EXPECT_EQ(shown.name, expected[i].name) << i;
        EXPECT_EQ(list.Name(i), want.name) << i;
        EXPECT_EQ(list.Path(i), want.Path()) << i;
        EXPECT_EQ(list.IsFolder(i), want.IsFolder()) << i;
        EXPECT_EQ(list.IconLength(i), want.iconLength) << i;
        EXPECT_EQ(list.CellText(i, ListColumn::kName), want.name) << i;
        EXPECT_EQ(list.CellText(i, ListColumn::kType), want.typeName) << i;
        EXPECT_EQ(list.CellText(i, ListColumn::kSize), ListSizeText(want.size)) << i;
      }
      EXPECT_EQ(paths.size(), plain.size());
    }
  }
}

}  // namespace

TEST(DepositListRowsTest, PackedRowsKeepEveryFieldAndSortLikeThePlainRows) {
  ASSERT_TRUE(g_locale);
  ExpectPackedRowsLikeThePlainRows(MixedRows());
}

TEST(DepositListRowsTest, RowsOfPlainAsciiNamesSortLikeThePlainRows) {
  ASSERT_TRUE(g_locale);
  ExpectPackedRowsLikeThePlainRows(AsciiRows());
}

TEST(DepositListRowsTest, NamesAreFoundExactlyAndTheFirstOfEachWins) {
  DepositListModel list;
  list.SetRows(MixedRows());
  std::vector<std::u16string> wanted = {u"Z", u"missing", u"\u00e9.txt", u"e\u0301.txt", u"a.png", u"b.JPG"};
  std::vector<size_t> expected;
  for (const std::u16string& name : wanted) {
    const long row = list.Find(name);
    long first = -1;
    for (size_t i = 0; i < list.Count() && first < 0; ++i)
      if (list.At(i).name == name) first = long(i);
    EXPECT_EQ(row, first) << std::string(name.begin(), name.end());
    if (row >= 0) {
      expected.push_back(size_t(row));
      EXPECT_EQ(list.FindNear(size_t(row), name), row);
      EXPECT_EQ(list.FindNear(list.Count() - 1 - size_t(row), name), row);
    }
  }
  EXPECT_EQ(expected.size(), 4u);  // neither "missing" nor "b.JPG" is listed
  EXPECT_EQ(list.FindEach(wanted), expected);
  EXPECT_TRUE(list.FindEach({}).empty());
}

TEST_F(DepositListModelTest, FilledRowsMatchTheEngineListing) {
  // Both ways through a fill (with and without a filter) give the engine's rows, whatever their names.
  for (const char16_t* name : {u"\\A\\\u00c4.jpg", u"\\A\\a.jpg", u"\\A\\e\u0301.jpg", u"\\A\\\u00e9.jpg"})
    AddDeposit(name, "bytes", 7);
  std::vector<ItemDetailSummary> summaries;
  ASSERT_TRUE(fs.GetFolderSummaries(u"\\A\\", summaries));
  std::vector<DepositRow> plain;
  for (ItemDetailSummary& summary : summaries) plain.push_back(RowFromSummary(u"\\A\\", std::move(summary)));
  DepositListModel expected, filled, filtered;
  expected.SetRows(plain);
  ASSERT_TRUE(filled.Fill(fs, u"\\A\\", kDefaultShowKinds));
  ASSERT_TRUE(filtered.Fill(fs, u"\\A\\", kDefaultShowKinds, [](const DepositRow&) { return true; }));
  ASSERT_EQ(filled.Count(), expected.Count());
  ASSERT_EQ(filtered.Count(), expected.Count());
  EXPECT_EQ(filled.Count(), 7u);
  for (size_t i = 0; i < expected.Count(); ++i) {
    ExpectRowsEqual(filled.At(i), expected.At(i), i);
    ExpectRowsEqual(filtered.At(i), expected.At(i), i);
  }
  EXPECT_EQ(filled.Folder(), u"\\A\\");
  EXPECT_TRUE(expected.Folder().empty());
}
