// Tag and category edits of the UI thread while the worker imports with a checkpoint after every file (each
// one saves the tag store and the category tree): the edits go through the store guard, are refused for the
// whole run, and work once it has ended. Under ThreadSanitizer an edit beside the checkpoints is a race.
#include "ImportBesideFixture.h"
#include "app/tags/CategoryEdits.h"
#include "app/tags/StoreChanges.h"
#include "app/tags/TagEdits.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "tests/app/deposits/DepositFixture.h"

#include <gtest/gtest.h>

namespace {

class TagEditDuringImportTest : public ImportBesideFixture {
 protected:
  void TearDown() override {
    g_tagStore.Clear();
    ClearCategories();
    ImportBesideFixture::TearDown();
  }
};

TEST_F(TagEditDuringImportTest, TagAndCategoryEditsWaitForTheImportsCheckpoints) {
  MakeImportFiles(200, 3000);
  g_tagStore.tags.push_back({u"Holiday", {}});
  g_tagStore.modified = true;

  int tried = 0, refused = 0;
  // What New Tag, a rename and New Category do on the UI thread.
  auto edit = [&] {
    ++tried;
    const bool ran = ChangeItemStores(rig.host, [&] {
      AddNewTag(g_tagStore, u"New Tag");
      RenameTagChecked(g_tagStore, u"\\Holiday", u"Trip");
      AddNewCategory(u"\\", u"New Category");
    });
    if (!ran) ++refused;
  };

  ASSERT_NO_FATAL_FAILURE(ImportBeside(std::chrono::milliseconds(0), edit));
  EXPECT_GT(tried, 0);
  EXPECT_EQ(refused, tried) << "the stores changed beside the running import";
  EXPECT_EQ(g_tagStore.tags.size(), 1u);
  EXPECT_FALSE(CategoryExists(u"\\New Category"));

  edit();
  EXPECT_EQ(refused, tried - 1);
  EXPECT_NE(g_tagStore.FindTag(u"\\Trip"), nullptr);
  EXPECT_NE(g_tagStore.FindTag(u"\\New Tag"), nullptr);
  EXPECT_TRUE(CategoryExists(u"\\New Category"));
  EXPECT_TRUE(HasEntry(u"\\t\\f1199"));
}

}  // namespace
