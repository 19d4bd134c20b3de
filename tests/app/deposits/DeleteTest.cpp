/*
 * Checks what deleting selected deposits removes, spares or refuses, on a real archive. Each test
 * starts from the same small tree, calls DeleteSelectedDeposits with scripted questions, then
 * looks at the entries left and the messages asked. Tags and categories live in process-wide
 * state, so they are cleared before and after each test; a reference left over from one would stop
 * a deletion in the next.
 */
#include "DepositFixture.h"
#include "app/deposits/DepositDelete.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"

namespace {

class DeleteTest : public DepositFixture {
 protected:
  void SetUp() override {
    DepositFixture::SetUp();
    g_tagStore.Clear();
    ClearCategories();
    ASSERT_TRUE(fs_.CreateFolder(u"\\f\\g\\"));
    for (const char16_t* path : {u"\\f\\one", u"\\f\\g\\two", u"\\f\\g\\three", u"\\loose"}) {
      const std::string content(30000, 'c');
      DepositInfo info;
      // Points into `content`, which lives until the end of this round, past the AddFileAt call
      // that reads it.
      info.data = reinterpret_cast<const uint8_t*>(content.data());
      info.size = content.size();
      info.name = FileNamePart(path);
      ASSERT_TRUE(fs_.AddFileAt(path, info));
    }
  }
  void TearDown() override {
    g_tagStore.Clear();
    ClearCategories();
    DepositFixture::TearDown();
  }
};

// A reference anywhere below a selected folder stops the deletion before anything goes.
TEST_F(DeleteTest, ReferencesInTheSubtreeStopEverything) {
  g_tagStore.tags.push_back({u"t", {TagItem{u"\\f\\g\\", u"two"}}});
  // \loose comes first and nothing refers to it, yet it must stay: the references are checked for
  // the whole selection before the first entry goes.
  EXPECT_FALSE(DeleteSelectedDeposits(fs_, questions_, {u"\\loose", u"\\f"}));
  ASSERT_EQ(questions_.messages.size(), 1u);
  EXPECT_EQ(questions_.messages[0].id, kIdsDepositInTag);
  EXPECT_TRUE(HasEntry(u"\\loose"));
  EXPECT_TRUE(HasEntry(u"\\f\\g\\two"));

  // With the tag gone, the second refusal can come only from the category.
  g_tagStore.Clear();
  ASSERT_TRUE(AddCategory(u"\\c"));
  CategoryDeposit reference;
  reference.name = u"THREE";  // categories compare without case
  reference.folderPath = u"\\F\\g\\";
  ASSERT_TRUE(AddCategoryDeposit(u"\\c", u"THREE", reference));
  EXPECT_FALSE(DeleteSelectedDeposits(fs_, questions_, {u"\\f"}));
  EXPECT_EQ(questions_.messages.at(1).id, kIdsDepositInCategory);
  EXPECT_TRUE(HasEntry(u"\\f\\g\\three"));
}

TEST_F(DeleteTest, AcceptedDeleteLeavesNoLostCluster) {
  // Same name as \f\one but another folder, so it refers to a different deposit and must not stop
  // the deletion.
  g_tagStore.tags.push_back({u"t", {TagItem{u"\\elsewhere\\", u"one"}}});
  // \f\g\two is selected by itself and also lies below \f; the overlap must neither fail nor count
  // twice. The total of 4 matches one, two, three and loose.
  EXPECT_TRUE(DeleteSelectedDeposits(fs_, questions_, {u"\\f", u"\\f\\g\\two", u"\\loose"}));
  EXPECT_TRUE(questions_.messages.empty());
  EXPECT_EQ(fs_.progressTotal.load(), 4u);
  EXPECT_FALSE(HasEntry(u"\\f"));
  EXPECT_FALSE(HasEntry(u"\\loose"));
  // Opened again, so that the checks see what was stored and not just the tree in memory.
  Reopen();
  EXPECT_FALSE(HasEntry(u"\\f"));
  std::vector<uint32_t> lost;
  ASSERT_TRUE(fs_.FindLostClusters(lost));
  EXPECT_TRUE(lost.empty()) << lost.size();
}

}  // namespace

namespace {

TEST_F(DeleteTest, TheRootAndTheEnginesOwnDepositsStay) {
  // Both are passed over rather than refused: the call still succeeds.
  EXPECT_TRUE(DeleteSelectedDeposits(fs_, questions_, {u"\\", u"\\f\\pelio_item_detail.deposit"}));
  EXPECT_TRUE(HasEntry(u"\\loose"));
  EXPECT_TRUE(HasEntry(u"\\f\\g\\two"));
  // SetUp never adds this deposit; the engine made it while storing the others.
  EXPECT_TRUE(HasEntry(u"\\f\\pelio_item_detail.deposit"));
}

}  // namespace

// A deposit's sidecar goes with it, unless another deposit that stays shares it or a tag refers to it.
TEST_F(DeleteTest, SidecarsGoWithTheirDeposits) {
  for (const char16_t* path : {u"\\f\\a.jpg", u"\\f\\a.xmp", u"\\f\\b.jpg", u"\\f\\b.png", u"\\f\\b.xmp",
                               u"\\f\\c.jpg", u"\\f\\c.xmp", u"\\f\\d.jpg", u"\\f\\d.xmp"}) {
    DepositInfo info;
    info.data = reinterpret_cast<const uint8_t*>("x");
    info.size = 1;
    info.name = FileNamePart(path);
    ASSERT_TRUE(fs_.AddFileAt(path, info));
  }
  g_tagStore.tags.push_back({u"t", {TagItem{u"\\f\\", u"c.xmp"}}});
  // a.xmp goes with a.jpg. b.xmp stays because b.png still shares it, and c.xmp because the tag
  // names it, which spares the sidecar without stopping c.jpg. Deleting d.xmp by itself leaves
  // d.jpg alone.
  EXPECT_TRUE(DeleteSelectedDeposits(fs_, questions_, {u"\\f\\a.jpg", u"\\f\\b.jpg", u"\\f\\c.jpg", u"\\f\\d.xmp"}));
  EXPECT_TRUE(questions_.messages.empty());
  for (const char16_t* gone : {u"\\f\\a.jpg", u"\\f\\a.xmp", u"\\f\\b.jpg", u"\\f\\c.jpg", u"\\f\\d.xmp"})
    EXPECT_FALSE(HasEntry(gone)) << Utf16ToUtf8(gone);
  for (const char16_t* kept : {u"\\f\\b.png", u"\\f\\b.xmp", u"\\f\\c.xmp", u"\\f\\d.jpg"})
    EXPECT_TRUE(HasEntry(kept)) << Utf16ToUtf8(kept);
}
