// A flush in the background: the caller makes none of its writes or syncs and goes on while they are held back;
// a read of bytes still being written gets them, the close waits for them and they are on the disk after it; a
// failed write is told once, by the wait, and the archive then takes no more changes. Also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "../HeldWrites.h"
#include "../StoredDepositInfo.h"
#include "../VolumeFixture.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ClusterAllocator.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/VolumeJournal.h"

class BackgroundFlushTest : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    ASSERT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
    ASSERT_TRUE(fs.SetPassword(u"pw"));
    ASSERT_TRUE(fs.CreateFolder(u"\\Folder\\"));
    const std::vector<uint8_t> data(300, 0x41);
    for (const char16_t* name : {u"\\Folder\\a.txt", u"\\Folder\\b.txt", u"\\Folder\\c.txt"}) {
      ASSERT_TRUE(fs.AddFileAt(name, StoredDepositInfo(name, data)));
    }
    ASSERT_TRUE(fs.Flush());
    file_changes::BeforeEachCall(HoldWritesOfOtherThreads);
  }
  void TearDown() override {
    g_gate.Open();
    file_changes::BeforeEachCall(nullptr);
    file_changes::FailAt(-1, 0);
    fs.Close();
    VolumeFixture::TearDown();
  }
  bool Rename(const std::u16string& from, const std::u16string& to) {
    return fs.RenameEntry(u"\\Folder\\" + from, to, nullptr, 0, nullptr, 0);
  }
  bool Exists(const std::u16string& name) {
    return fs.Exists(u"\\Folder\\" + name, CDepositPath::kModeAbsolute);
  }
  bool Reopen() { return fs.Close() && fs.Open(Utf8ToUtf16(path_), "pw"); }

  ArchiveFileSystem fs;
};

TEST_F(BackgroundFlushTest, TheCallerMakesNoneOfItsWritesAndTheCloseWaitsForThem) {
  ASSERT_TRUE(Rename(u"b.txt", u"renamed.txt"));
  g_gate.Close();
  ASSERT_TRUE(fs.Flush(true));
  // Back while every write of the flush is still held.
  EXPECT_EQ(g_gate.callerCalls, 0);
  EXPECT_TRUE(fs.volume->Writing());
  // The caller goes on working meanwhile.
  EXPECT_TRUE(Exists(u"renamed.txt"));
  EXPECT_TRUE(Rename(u"c.txt", u"later.txt"));
  EXPECT_TRUE(fs.volume->Writing());
  EXPECT_EQ(g_gate.callerCalls, 0);
  std::thread opener([] { g_gate.Open(); });
  ASSERT_TRUE(Reopen());  // the second rename goes after the first
  opener.join();
  EXPECT_GT(g_gate.otherCalls, 0);
  EXPECT_TRUE(Exists(u"renamed.txt"));
  EXPECT_TRUE(Exists(u"later.txt"));
  EXPECT_FALSE(Exists(u"b.txt"));
  EXPECT_FALSE(Exists(u"c.txt"));
  EXPECT_TRUE(Exists(u"a.txt"));
}

TEST_F(BackgroundFlushTest, AReadOfBytesStillBeingWrittenGetsThem) {
  ArchiveVolume& v = *fs.volume;
  ClusterRuns runs;
  ASSERT_GE(fs.allocator->Allocate(2ull * kClusterSize, runs), 2ull * kClusterSize);
  ASSERT_TRUE(v.LinkRuns(runs));
  const uint32_t c = runs.front().first;
  ASSERT_TRUE(v.WriteClusterCached(Pattern(1).data(), c));
  ASSERT_TRUE(fs.Flush());
  ASSERT_TRUE(v.WriteClusterCached(Pattern(2).data(), c));
  g_gate.Close();
  ASSERT_TRUE(fs.Flush(true));
  EXPECT_TRUE(v.Writing());
  // Not from the cache: from the file, which holds the new bytes only once the writer has written them.
  v.DiscardCache();
  std::thread opener([] { g_gate.Open(); });
  std::vector<uint8_t> read(kClusterSize);
  EXPECT_TRUE(v.ReadClusterCached(read.data(), c));
  opener.join();
  EXPECT_EQ(read, Pattern(2));
  EXPECT_EQ(g_gate.callerCalls, 0);
}

TEST_F(BackgroundFlushTest, AFailedWriteIsToldOnceByTheWaitAndTheArchiveTakesNoMore) {
  for (const int error : {ENOSPC, EIO}) {
    SCOPED_TRACE(error);
    ASSERT_TRUE(Rename(u"a.txt", u"renamed.txt"));
    file_changes::FailAt(0, error, true);
    ASSERT_TRUE(fs.Flush(true));
    SetLastErrorId(0);
    EXPECT_FALSE(fs.volume->FinishWrites());
    EXPECT_EQ(GetLastErrorId(), error == ENOSPC ? kIdsDiskFull : kIdsWriteFailed);
    EXPECT_TRUE(fs.volume->NeedsReplay());
    EXPECT_EQ(fs.volume->ReplayReasonId(), GetLastErrorId());
    EXPECT_TRUE(fs.volume->FinishWrites());  // told once
    ASSERT_TRUE(Rename(u"c.txt", u"refused.txt"));
    EXPECT_FALSE(fs.Flush(true));
    EXPECT_EQ(GetLastErrorId(), kIdsArchiveNeedsReplay);
    file_changes::FailAt(-1, 0);
    // The journal's commit never reached the disk: the archive is as the last flush left it.
    fs.Close();
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), "pw"));
    EXPECT_FALSE(fs.volume->NeedsReplay());
    EXPECT_TRUE(Exists(u"a.txt"));
    EXPECT_TRUE(Exists(u"c.txt"));
    EXPECT_FALSE(Exists(u"renamed.txt"));
  }
}
