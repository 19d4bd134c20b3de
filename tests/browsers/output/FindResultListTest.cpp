// The output pane's result list without a window: ownership, selection, copy, delete and open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browsers/output/FindResultList.h"

namespace {
// The digit is made by adding to '0', so this holds for 0 to 9 only.
std::u16string Line(int i) { return u"hit " + std::u16string(1, char16_t(u'0' + i)); }

// Five hits in "\a\": "hit 0" .. "hit 4", named "d0" .. "d4".
FindResultList FiveHits() {
  FindResultList list;
  for (int i = 0; i < 5; ++i) list.Add(u"\\a\\", u"d" + std::u16string(1, char16_t(u'0' + i)), Line(i));
  return list;
}

// One flag per line, so a comparison also catches a changed line count.
std::vector<bool> Selection(const FindResultList& list) {
  std::vector<bool> out;
  for (size_t i = 0; i < list.Count(); ++i) out.push_back(list.IsSelected(i));
  return out;
}
}  // namespace

TEST(FindResultList, DeletingSelectedLinesKeepsTheOthersWithTheirOwnHitsInOrder) {
  FindResultList list = FiveHits();
  list.SetSelected(1, true);
  list.SetSelected(3, true);
  EXPECT_EQ(list.DeleteSelected(), (std::vector<size_t>{3, 1}));
  ASSERT_EQ(list.Count(), 3u);
  const int kept[] = {0, 2, 4};
  // Text and hit must move together: after the deletion index 1 holds "hit 2" and still names
  // "d2". The selection does not pass to the lines that moved up.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list.Text(i), Line(kept[i]));
    ASSERT_NE(list.Record(i), nullptr);
    EXPECT_EQ(list.Record(i)->FullPath(), u"\\a\\d" + std::u16string(1, char16_t(u'0' + kept[i])));
    EXPECT_FALSE(list.IsSelected(i));
  }
  EXPECT_TRUE(list.DeleteSelected().empty());  // nothing selected: nothing goes
  EXPECT_EQ(list.Count(), 3u);
}

TEST(FindResultList, SelectAllAndInvert) {
  FindResultList empty;
  empty.SelectAll();
  empty.InvertSelection();
  EXPECT_EQ(empty.Count(), 0u);

  FindResultList list = FiveHits();
  list.SetSelected(0, true);
  list.SetSelected(3, true);
  const std::vector<bool> start = Selection(list);
  list.InvertSelection();
  EXPECT_EQ(Selection(list), (std::vector<bool>{false, true, true, false, true}));
  list.InvertSelection();
  EXPECT_EQ(Selection(list), start);
  list.SelectAll();
  EXPECT_EQ(list.SelectedIndexes(), (std::vector<size_t>{0, 1, 2, 3, 4}));
}

TEST(FindResultList, CopyEndsEverySelectedLineWithCrLfAndUsesTheLineTextWithoutAHit) {
  FindResultList list;
  EXPECT_EQ(list.CopyText(), u"");
  // An empty folder and name make a line that is only a message, with no deposit behind it.
  list.Add(u"", u"", u"Deposit not found !");
  list.Add(u"\\p\\", u"a.jpg", u"\\p\\a.jpg");
  EXPECT_EQ(list.CopyText(), u"");  // no selection
  list.SetSelected(0, true);
  EXPECT_EQ(list.CopyText(), u"Deposit not found !\r\n");
  list.SelectAll();
  EXPECT_EQ(list.CopyText(), u"Deposit not found !\r\n\\p\\a.jpg\r\n");
  list.ClearRecords();
  EXPECT_EQ(list.Record(1), nullptr);
  EXPECT_EQ(list.CopyText(), u"Deposit not found !\r\n\\p\\a.jpg\r\n");
}

TEST(FindResultList, OpenNamesTheSelectedHitsAndSkipsLinesThatNameNoDeposit) {
  FindResultList list;
  list.Add(u"\\x\\", u"one.txt", u"one");
  list.Add(u"", u"", u"Deposit not found !");
  list.Add(u"\\", u"two.png", u"two");
  list.Add(u"\\y\\", u"three", u"three");
  list.SelectAll();
  list.SetSelected(3, false);
  EXPECT_EQ(list.OpenPaths(), (std::vector<std::u16string>{u"\\x\\one.txt", u"\\two.png"}));
  list.ClearRecords();
  EXPECT_TRUE(list.OpenPaths().empty());
}

TEST(FindResultList, SearchesAccumulateUntilClearAll) {
  FindResultList list;
  list.Add(u"\\", u"a", u"first search");
  // Add returns the index of the new line, so the second search goes on at 1 and numbering starts
  // again at 0 after ClearAll.
  EXPECT_EQ(list.Add(u"\\", u"b", u"second search"), 1u);
  EXPECT_EQ(list.Text(0), u"first search");
  list.SetSelected(0, true);
  list.ClearAll();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Add(u"\\", u"c", u"third"), 0u);
  EXPECT_FALSE(list.IsSelected(0));
}
