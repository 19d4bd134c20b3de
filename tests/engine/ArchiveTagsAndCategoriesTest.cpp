/*
 * Checks how the tag and category stores, which are process-wide globals, travel to and from
 * deposits inside an archive, and how pictures are loaded from deposits. A test typically fills a
 * store, saves it, reopens the archive with the stores emptied and loads again, so whatever is
 * found afterwards came from the file. The failure cases matter most: damaged deposits must not be
 * overwritten, and a failed save must leave the earlier one readable.
 */
#include "engine/fs/ArchiveTagsAndCategories.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/ClusterAllocator.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

class ArchiveTagsAndCategoriesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name into this buffer, so it must be a writable array.
    char pattern[] = "/tmp/cofrix-tags-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = Utf8ToUtf16(dir_ + "/tags.cxa");
    // The stores outlive a test, so they are emptied both before and after each one.
    ResetStores();
    ASSERT_TRUE(fs_.Create(path_, kDefaultArchiveSize));
  }
  void TearDown() override {
    fs_.Close();
    ResetStores();
    std::filesystem::remove_all(dir_);
  }
  static void ResetStores() {
    g_tagStore.Clear();
    g_tagStore.modified = false;
    ClearCategories();
    g_categoryModified = false;
  }
  // Emptying the stores between Close and Open keeps a later load from passing on leftovers. A
  // failing ASSERT returns from this helper only, not from the calling test.
  void Reopen() {
    ASSERT_TRUE(fs_.Close());
    ResetStores();
    ASSERT_TRUE(fs_.Open(path_));
  }
  // Writes raw bytes under a name without going through the stores, which is how damaged content
  // gets in. Empty input creates the entry and skips the write.
  void PutDeposit(std::u16string_view path, const std::vector<uint8_t>& bytes) {
    DepositInfo info;
    info.name = FileNamePart(path);
    info.path = std::u16string(path);
    ASSERT_NE(fs_.CreateDepositEntry(path, info, 2), 0u);
    if (!bytes.empty()) { ASSERT_EQ(fs_.WriteDeposit(path, bytes.data(), bytes.size(), 0, false), bytes.size()); }
  }

  std::string dir_;
  std::u16string path_;
  ArchiveFileSystem fs_;
};

}  // namespace

TEST_F(ArchiveTagsAndCategoriesTest, SavedDepositsReadBackAfterReopening) {
  g_tagStore.tags.push_back(Tag{u"Trip", {{u"\\Photos\\", u"a.jpg"}}});
  g_tagStore.modified = true;
  ASSERT_TRUE(AddCategory(u"\\Holiday\\Beach"));
  const std::vector<uint8_t> tags = g_tagStore.Serialize(), categories = SerializeCategories();
  ASSERT_TRUE(SaveTagDeposit(fs_));
  ASSERT_TRUE(SaveCategoryDeposit(fs_));
  EXPECT_FALSE(g_tagStore.modified);
  EXPECT_FALSE(g_categoryModified);
  Reopen();
  EXPECT_TRUE(LoadTagDeposit(fs_));
  EXPECT_TRUE(LoadCategoryDeposit(fs_));
  EXPECT_EQ(g_tagStore.Serialize(), tags);
  EXPECT_EQ(SerializeCategories(), categories);

  // Without the deposits the stores stay as they are.
  ASSERT_TRUE(fs_.DeleteDeposit(u"\\.pelio_tag.deposit"));
  g_tagStore.tags.push_back(Tag{u"Kept", {}});
  // A missing deposit counts as success, and the tags in memory stay.
  EXPECT_TRUE(LoadTagDeposit(fs_));
  // Lookup takes a path with a leading backslash, though the tag itself is named without one.
  EXPECT_NE(g_tagStore.FindTag(u"\\Kept"), nullptr);
}

TEST_F(ArchiveTagsAndCategoriesTest, DamagedDepositsSurviveTheNextClose) {
  const std::vector<uint8_t> damaged = {5, 0, 0, 0, 0, 0, 0, 0, 1, 2};
  PutDeposit(u"\\.pelio_tag.deposit", damaged);
  PutDeposit(u"\\.pelio_category.deposit", damaged);
  Reopen();
  g_tagStore.modified = g_categoryModified = true;  // as after closing another archive
  EXPECT_FALSE(LoadTagDeposit(fs_));
  EXPECT_FALSE(LoadCategoryDeposit(fs_));
  EXPECT_TRUE(g_tagStore.tags.empty());
  // The saves report success although they must leave the stored bytes alone: after a failed load
  // the empty store in memory must not replace data that might still be recovered.
  EXPECT_TRUE(SaveTagDeposit(fs_));
  EXPECT_TRUE(SaveCategoryDeposit(fs_));
  Reopen();
  std::vector<uint8_t> stored;
  fs_.ReadDeposit(u"\\.pelio_tag.deposit", stored);
  EXPECT_EQ(stored, damaged);
  fs_.ReadDeposit(u"\\.pelio_category.deposit", stored);
  EXPECT_EQ(stored, damaged);
}

TEST_F(ArchiveTagsAndCategoriesTest, LoadDepositImageDecodesByExtension) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(6, 4, 24));
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePicture(picture, kFormatPng, png));
  PutDeposit(u"\\shot.png", png);
  // The same PNG bytes as shot.png, so only the extension can make the result differ.
  PutDeposit(u"\\notes.txt", png);
  PutDeposit(u"\\empty.png", {});
  std::unique_ptr<CPicture> loaded = LoadDepositImage(fs_, u"\\shot.png");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetWidth(), 6u);
  EXPECT_EQ(LoadDepositImage(fs_, u"\\notes.txt"), nullptr);
  EXPECT_EQ(LoadDepositImage(fs_, u"\\empty.png"), nullptr);
  EXPECT_EQ(LoadDepositImage(fs_, u"\\missing.png"), nullptr);
  // TearDown closes again, so a second Close has to be harmless.
  fs_.Close();
  EXPECT_EQ(LoadDepositImage(fs_, u"\\shot.png"), nullptr);
}

// A store that cannot be written keeps the one it replaces: here the archive has one free cluster left and may
// not grow, so the new store's first cluster can be had but not the rest.
TEST_F(ArchiveTagsAndCategoriesTest, FailedSaveKeepsTheStoredTags) {
  g_tagStore.tags.push_back(Tag{u"Old", {}});
  g_tagStore.modified = true;
  ASSERT_TRUE(SaveTagDeposit(fs_));
  const std::vector<uint8_t> old = g_tagStore.Serialize();
  const uint64_t free = fs_.allocator->FreeBytes();
  ASSERT_GT(free, uint64_t(kClusterSize));
  // Flushed before the clusters are taken below, so this flush does not record them as used.
  ASSERT_TRUE(fs_.Flush());
  ClusterRuns taken;  // held in memory only, as if filled
  ASSERT_EQ(fs_.allocator->Allocate(free - kClusterSize, taken), free - kClusterSize);
  ASSERT_EQ(fs_.allocator->FreeBytes(), uint64_t(kClusterSize));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default a write past the file size limit kills the process with SIGXFSZ; ignored, the write
  // fails with EFBIG instead.
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  // Only the soft limit is lowered, to the archive's present size. The hard limit stays, so the
  // old value can be put back without privileges.
  tight.rlim_cur = std::filesystem::file_size(dir_ + "/tags.cxa");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  for (int i = 0; i < 4000; ++i) g_tagStore.tags.push_back(Tag{u"New tag " + Utf8ToUtf16(std::to_string(i)), {}});
  g_tagStore.modified = true;
  // More than two clusters of data means at least three are needed, against the one left free.
  ASSERT_GT(g_tagStore.Serialize().size(), 2u * kClusterSize);
  // Judged only after the limit and the signal handler are restored: both apply to the whole
  // process, and an early return would leave them in force for later tests.
  const bool written = SaveTagDeposit(fs_);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  // The flag stays set, so the unsaved tags still count as pending.
  EXPECT_TRUE(g_tagStore.modified);
  g_tagStore.Clear();
  EXPECT_TRUE(LoadTagDeposit(fs_));
  EXPECT_EQ(g_tagStore.Serialize(), old);
}
