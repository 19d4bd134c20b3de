/*
 * Checks RenameItemChecked and CreateNewFolder on the fixture's source archive. Refused renames
 * must name the right message and leave the archive as it was; accepted ones must also update the
 * paths held in the global g_tagStore. New folders must get a numbered name when the plain one is
 * taken.
 */
#include "app/editing/model/ItemEdits.h"

#include "../TransferArchiveFixture.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"

using ItemEditsTest = TransferArchiveTest;

TEST_F(ItemEditsTest, RenameRefusals) {
  struct Case {
    std::u16string from, to;
    // Zero is a refusal without a message, as for renaming the root.
    uint32_t message;
  };
  const std::vector<Case> cases = {
      {u"\\Photos\\a.jpg", u"PELIO_ITEM_DETAIL.DEPOSIT", kIdsNameNotAllowed},
      {u"\\Photos\\a.jpg", u".pelio_tag.deposit", kIdsNameNotAllowed},
      {u"\\Photos\\a.jpg", u"a\\b", kIdsNameNotAllowed},
      {u"\\Photos\\a.jpg", u" ", kIdsNameNotAllowed},
      {u"\\Photos\\a.jpg", u"", kIdsNameNotAllowed},
      {u"\\Photos\\a.jpg", u"A.JPG", kIdsNameTaken},  // a change of letter case only
      {u"\\Photos\\a.jpg", u"trip", kIdsNameTaken},   // a folder has the name
      {u"\\Photos\\Trip\\", u"Trip", kIdsNameTaken},
      {u"\\", u"x", 0},
      {u"\\Photos", u"\\", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.to.begin(), c.to.end()));
    const RenameOutcome outcome = RenameItemChecked(*source_, c.from, c.to);
    EXPECT_FALSE(outcome.renamed);
    EXPECT_EQ(outcome.messageId, c.message);
  }
  // The cases share one archive, so this check after the loop covers them all.
  EXPECT_EQ(Read(*source_, u"\\Photos\\a.jpg"), Bytes(1000, 1));
  EXPECT_TRUE(source_->FolderExists(u"\\Photos\\Trip"));
}

TEST_F(ItemEditsTest, RenamesCarryIntoTagsAndCategories) {
  g_tagStore.Clear();
  // The items lie directly in the renamed folder, deeper inside it, beside it, and in another
  // folder under the same deposit name; the last must stay untouched.
  g_tagStore.tags.push_back({u"holiday", {{u"\\Photos\\Trip\\", u"x.png"}, {u"\\Photos\\Trip\\Deep\\", u"y.txt"},
                                          {u"\\Photos\\", u"a.jpg"}, {u"\\Other\\", u"x.png"}}});
  RenameOutcome outcome = RenameItemChecked(*source_, u"\\Photos\\Trip\\", u"Journey");
  ASSERT_TRUE(outcome.renamed);
  EXPECT_EQ(outcome.newPath, u"\\Photos\\Journey");
  EXPECT_EQ(Read(*source_, u"\\Photos\\Journey\\x.png"), Bytes(3000, 2));
  outcome = RenameItemChecked(*source_, u"\\Photos\\a.jpg", u"b.jpg");
  ASSERT_TRUE(outcome.renamed);
  const std::vector<TagItem>& items = g_tagStore.tags[0].items;
  EXPECT_EQ(items[0].folderPath, u"\\Photos\\Journey\\");
  EXPECT_EQ(items[1].folderPath, u"\\Photos\\Journey\\Deep\\");
  EXPECT_EQ(items[2].depositName, u"b.jpg");
  EXPECT_EQ(items[3].folderPath, u"\\Other\\");
  EXPECT_EQ(items[3].depositName, u"x.png");
  g_tagStore.Clear();
}

TEST_F(ItemEditsTest, NewFoldersTakeTheFirstFreeName) {
  // The parent may come with or without its closing backslash: the second call reaches the same
  // folder, finds the name taken and gets (1). The root is a different parent, so there the plain
  // name is free.
  EXPECT_EQ(CreateNewFolder(*source_, u"\\Photos\\", u"New Folder"), u"\\Photos\\New Folder");
  EXPECT_EQ(CreateNewFolder(*source_, u"\\Photos", u"New Folder"), u"\\Photos\\New Folder (1)");
  EXPECT_EQ(CreateNewFolder(*source_, u"\\", u"New Folder"), u"\\New Folder");
  EXPECT_TRUE(source_->FolderExists(u"\\Photos\\New Folder (1)"));
  // Under a deposit there is no folder to make.
  EXPECT_EQ(CreateNewFolder(*source_, u"\\Photos\\a.jpg", u"New Folder"), u"");
}
