/*
 * Tests that a password change writes the archive anew under the new key, or leaves it readable
 * under the old one. A test lays out deposits at chosen clusters, commits them, runs
 * ChangeVolumePassword on an opened volume and then reads everything back with one key, or
 * searches the raw bytes of the file. Counting the files in the folder shows whether a change left
 * anything beside the archive.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "MaintenanceFixture.h"
#include "engine/base/LastError.h"
#include "engine/volume/VolumeJournal.h"
#include "engine/volume/VolumeRewrite.h"

class ReencryptArchive : public MaintenanceFixture {
 protected:
  std::string FileBytes() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t FilesInFolder() {
    return std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator());
  }
};

TEST_F(ReencryptArchive, OnlyTheNewKeyOpensAndEveryDepositReadsBack) {
  CreateArchive("old");
  // 20,000 clusters, more than the cluster cache holds.
  for (uint32_t i = 0; i < 50; ++i) {
    // The runs touch without a gap: 3 to 402 for i = 0, 403 to 802 for i = 1, up to 19603 to 20002
    // for i = 49.
    const uint32_t first = 3 + i * 400;
    AddDeposit(u"\\d" + Utf8ToUtf16(std::to_string(i)), 400ull * kClusterSize - 7 * i, {{first, first + 399}});
  }
  Commit();
  ASSERT_TRUE(OpenVolume(volume_, path_, "old"));
  ASSERT_TRUE(ChangeVolumePassword(volume_, "new"));
  ArchiveHeader h;
  volume_.GetHeader(h);
  EXPECT_EQ(h.passwordEmpty, 0);
  // The rewritten file is the archive: its commits still go through a journal, not in place.
  volume_.SetHighWaterCluster(h.highWaterCluster);
  ASSERT_TRUE(volume_.FlushMetadata());
  EXPECT_TRUE(std::filesystem::exists(path_ + kJournalSuffix));
  volume_.CloseFile();
  EXPECT_FALSE(std::filesystem::exists(path_ + kJournalSuffix));

  ArchiveVolume v;
  EXPECT_FALSE(OpenVolume(v, path_, "old"));
  Verify("new");
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(ReencryptArchive, FirstPasswordLeavesNoPlainCluster) {
  CreateArchive("");
  AddDeposit(u"\\kept.bin", 3 * kClusterSize, {{3, 5}});
  // A marker in a kept deposit and in a cluster that is free again.
  std::vector<uint8_t> plain(kClusterSize);
  const std::string marker = "PLAIN-MARKER-0123456789";
  for (size_t i = 0; i + marker.size() <= plain.size(); i += marker.size()) {
    std::copy(marker.begin(), marker.end(), plain.begin() + i);
  }
  ASSERT_TRUE(volume_.WriteRunsDirect(plain.data(), plain.size(), {{6, 6}}));
  ASSERT_TRUE(volume_.WriteRunsDirect(plain.data(), plain.size(), {{5, 5}}));
  // Cluster 5 is the third of the run 3 to 5, so the marker replaces the deposit's bytes from
  // offset 2 * kClusterSize; without this copy the expected data would be out of date.
  std::copy(plain.begin(), plain.end(), expected_[u"\\kept.bin"].begin() + 2 * kClusterSize);
  high_ = 6;
  Commit();
  // Shows that the search does find the marker in the unencrypted file; otherwise its absence
  // after the change would prove nothing.
  ASSERT_NE(FileBytes().find(marker), std::string::npos);

  ASSERT_TRUE(OpenVolume(volume_, path_, ""));
  ASSERT_TRUE(ChangeVolumePassword(volume_, "first"));
  volume_.CloseFile();
  EXPECT_EQ(FileBytes().find(marker), std::string::npos);
  Verify("first");
}

TEST_F(ReencryptArchive, NoRoomForTheNewFileIsRefusedAndChangesNothing) {
  CreateArchive("old");
  AddDeposit(u"\\a.bin", 40 * kClusterSize, {{3, 42}});
  Commit();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file-size limit stands in for a full disk.
    signal(SIGXFSZ, SIG_IGN);
    // Ten clusters of data fit below the limit while the deposit takes 40, so writing the new file
    // must fail partway. With SIGXFSZ ignored the write returns an error instead of ending the
    // process.
    struct rlimit limit {DataAreaOffset(CapacityFromSize(kDefaultArchiveSize)) + 10 * kClusterSize,
                         RLIM_INFINITY};
    ArchiveVolume v;
    if (!OpenVolume(v, path_, "old")) _exit(2);
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool ok = ChangeVolumePassword(v, "new");
    // The limit and the exit stay in the child, and _exit skips the exit handlers inherited from
    // the test program. Code 0 needs the refusal, the disk-full error and the old key still in the
    // open volume; 2 means the archive did not open.
    _exit(!ok && GetLastErrorId() == kIdsDiskFull && v.headerCipher->key == "old" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(FilesInFolder(), 1u);
  Verify("old");
}

TEST_F(ReencryptArchive, KilledPasswordChangeLeavesOneKeyOpeningEverything) {
  KillRounds(
      10,
      [&] {
        Reset();
        CreateArchive("old");
        AddInterleaved(4, 8, 8);
        Commit();
      },
      [&] {
        ArchiveVolume v;
        return OpenVolume(v, path_, "old") && ChangeVolumePassword(v, "new");
      },
      [&] {
        ArchiveVolume v;
        // A kill may come before or after the new file takes the archive's place, so either key
        // will do, but that one key must read every deposit.
        const bool old = OpenVolume(v, path_, "old");
        v.CloseFile();
        Verify(old ? "old" : "new");
      });
  // New files left by killed rounds go with the next change.
  ArchiveVolume v;
  ASSERT_TRUE(OpenVolume(v, path_, "old") || OpenVolume(v, path_, "new"));
  ASSERT_TRUE(ChangeVolumePassword(v, "last"));
  EXPECT_EQ(FilesInFolder(), 1u);
}
