// Imports reach the disk at checkpoints, with the session's tags and categories, and stop inside a big file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "DepositFixture.h"
#include "app/deposits/DiskImport.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/volume/ClusterAllocator.h"

namespace {

using namespace std::chrono_literals;

class ImportCheckpointTest : public DepositFixture {
 protected:
  void SetUp() override {
    DepositFixture::SetUp();
    g_tagStore.Clear();
    g_tagStore.modified = false;
    ClearCategories();
    g_categoryModified = false;
  }
  void TearDown() override {
    g_tagStore.Clear();
    ClearCategories();
    DepositFixture::TearDown();
  }
  // What a check of the reopened archive finds: lost clusters, cross links, bad folders and bad entries.
  void ExpectSound() {
    std::vector<uint32_t> lost;
    ASSERT_TRUE(fs_.FindLostClusters(lost));
    EXPECT_TRUE(lost.empty()) << lost.size() << " lost clusters";
    std::vector<CrossLinkRecord> crossLinks;
    ASSERT_TRUE(fs_.CheckCrossLinks(crossLinks));
    EXPECT_TRUE(crossLinks.empty());
    std::vector<BadFolderRecord> badFolders;
    ASSERT_TRUE(fs_.CheckFolderStructure(badFolders));
    EXPECT_TRUE(badFolders.empty());
    std::vector<EntryFinding> findings;
    ASSERT_TRUE(fs_.CheckEntries(findings));
    EXPECT_TRUE(findings.empty());
  }
  static std::string Content(int i) {
    // Every third file streams in pieces; the others gather in the cache until the flush.
    return std::string(i % 3 == 1 ? (5 << 20) + 777 * i : 3000 + 131 * i, char('a' + i % 26));
  }
  static std::u16string PathOf(int i) { return u"\\t\\f" + Utf8ToUtf16(std::to_string(100 + i)); }
};

// A process killed with SIGKILL in the middle of an import: the reopened archive holds every file of the last
// checkpoint whole, the tag and the category made before the import, and nothing a check complains about.
TEST_F(ImportCheckpointTest, AKilledImportKeepsEverythingUpToTheLastCheckpoint) {
  constexpr int kFiles = 24;
  MakeFolders({"t"});
  for (int i = 0; i < kFiles; ++i) WriteFile(disk_ + "/t/f" + std::to_string(100 + i), Content(i));
  ASSERT_TRUE(fs_.Close());
  // Made in this session, never saved by a close.
  g_tagStore.tags.push_back(Tag{u"holiday", {TagItem{u"\\t\\", u"f100"}}});
  g_tagStore.modified = true;
  ASSERT_TRUE(AddCategory(u"\\Trips\\"));

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    ArchiveFileSystem fs;
    if (!fs.Open(Utf8ToUtf16(archiveFile_))) ::_exit(2);
    CDiskImport import(fs, records_, questions_);
    // Each stored file takes 0.7 s on this clock: a checkpoint every third file.
    const auto start = std::chrono::steady_clock::time_point(1h);
    import.checkpoints.now = [&] { return start + 700ms * import.Report().filesStored; };
    int checkpoints = 0;
    uint64_t storedAtCheckpoint = 0;
    import.checkpointed = [&](const std::vector<std::u16string>& deposits) {
      for (const std::u16string& path : deposits) {
        const std::string line = Utf16ToUtf8(path) + "\n";
        if (::write(pipeFds[1], line.data(), line.size()) != ssize_t(line.size())) ::_exit(3);
      }
      ++checkpoints;
      storedAtCheckpoint = import.Report().filesStored;
    };
    // Killed one file after the third checkpoint, halfway into the next one, a file that streams.
    uint64_t doneBeforeLast = 0;
    import.stopRequested = [&] {
      if (checkpoints < 3 || import.Report().filesStored < storedAtCheckpoint + 1) return false;
      if (!doneBeforeLast) doneBeforeLast = fs.progressDone.load();
      if (fs.progressDone.load() > doneBeforeLast) ::raise(SIGKILL);
      return false;
    };
    import.ImportPaths({disk_ + "/t"}, u"\\");
    ::_exit(4);
  }
  ::close(pipeFds[1]);
  std::string durable;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) durable.append(buffer, size_t(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status << "\n" << durable;

  g_tagStore.Clear();
  ClearCategories();
  ASSERT_TRUE(fs_.Open(Utf8ToUtf16(archiveFile_)));
  std::string expected;
  for (int i = 0; i < 9; ++i) expected += Utf16ToUtf8(PathOf(i)) + "\n";
  EXPECT_EQ(durable, expected);
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(HasEntry(PathOf(i)), i < 9);
    if (i < 9) {
      EXPECT_EQ(Deposit(PathOf(i)), Content(i));
    }
  }
  ASSERT_TRUE(LoadTagDeposit(fs_));
  ASSERT_EQ(g_tagStore.tags.size(), 1u);
  EXPECT_EQ(g_tagStore.tags[0].name, u"holiday");
  ASSERT_TRUE(LoadCategoryDeposit(fs_));
  EXPECT_TRUE(CategoryExists(u"\\Trips\\"));
  ExpectSound();
}

// With time standing still, the stored bytes alone bring the checkpoints; the end of the import is one too.
TEST_F(ImportCheckpointTest, StoredBytesBringCheckpointsAndTheEndIsOne) {
  MakeFolders({"t"});
  for (int i = 0; i < 7; ++i) WriteFile(disk_ + "/t/f" + std::to_string(100 + i), std::string(400000, char('k' + i)));
  CDiskImport import(fs_, records_, questions_);
  const auto frozen = std::chrono::steady_clock::time_point(1h);
  import.checkpoints.now = [&] { return frozen; };
  import.checkpoints.bytes = 1000000;
  std::vector<std::vector<std::u16string>> batches;
  import.checkpointed = [&](const std::vector<std::u16string>& deposits) { batches.push_back(deposits); };
  ASSERT_TRUE(import.ImportPaths({disk_ + "/t"}, u"\\"));
  const std::vector<std::vector<std::u16string>> expected{
      {PathOf(0), PathOf(1), PathOf(2)}, {PathOf(3), PathOf(4), PathOf(5)}, {PathOf(6)}};
  EXPECT_EQ(batches, expected);
}

// A stop raised while a big file streams in: the import ends within a piece, the file's data is let go, and
// what was stored before it stays.
TEST_F(ImportCheckpointTest, AStopInsideABigFileEndsWithinAPieceAndKeepsNothingOfIt) {
  MakeFolders({"t"});
  WriteFile(disk_ + "/t/a.txt", "before");
  WriteFile(disk_ + "/t/big.bin", std::string(48 << 20, 'b'));
  WriteFile(disk_ + "/t/c.txt", "after");
  CDiskImport import(fs_, records_, questions_);
  uint64_t doneAtStop = 0;
  import.stopRequested = [&] {
    if (!doneAtStop && fs_.progressDone.load() >= (8u << 20)) doneAtStop = fs_.progressDone.load();
    return doneAtStop != 0;
  };
  const uint64_t freeBefore = fs_.allocator->FreeBytes();
  EXPECT_FALSE(import.ImportPaths({disk_ + "/t"}, u"\\"));
  EXPECT_TRUE(import.Report().stopped);
  EXPECT_EQ(import.Report().filesStored, 1u);
  EXPECT_TRUE(import.Report().failed.empty());
  ASSERT_NE(doneAtStop, 0u);
  EXPECT_LE(fs_.progressDone.load(), doneAtStop + (4u << 20)) << "written on after the stop";
  EXPECT_EQ(Deposit(u"\\t\\a.txt"), "before");
  EXPECT_FALSE(HasEntry(u"\\t\\big.bin"));
  EXPECT_FALSE(HasEntry(u"\\t\\c.txt"));
  EXPECT_GE(fs_.allocator->FreeBytes() + (1u << 20), freeBefore) << "the partial file's clusters are not free";
  Reopen();
  EXPECT_EQ(Deposit(u"\\t\\a.txt"), "before");
  EXPECT_FALSE(HasEntry(u"\\t\\big.bin"));
  ExpectSound();
}

}  // namespace
