// The maintenance operations through the archive file system: archives made with its own operations.
#include <crypto++/sha.h>
#include <gtest/gtest.h>

#include <map>

#include "VolumeFixture.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/maintenance/Fragmentation.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/PasswordNormalize.h"

namespace {

// Runs defragmentation, password change, consistency checks and repair on archives made on disk
// and tests what they leave behind. CreateInterleaved writes four files in turns and records their
// bytes in expected_; after the operation, Verify opens the path with an object of its own and
// compares the contents by digest. The tests close their working object before calling Verify, so
// it sees what reached the file and not what was still in memory.
std::string Sha256(const std::vector<uint8_t>& data) {
  std::string digest(CryptoPP::SHA256::DIGESTSIZE, '\0');
  CryptoPP::SHA256().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()), data.data(), data.size());
  return digest;
}

class FileSystemMaintenance : public VolumeFixture {
 protected:
  std::u16string Path() const { return Utf8ToUtf16(path_); }

  // Files written in turns of 40 KiB, so their chains interleave, in the root and in a folder.
  // Without a password the archive stays as created, unprotected and without ciphers.
  void CreateInterleaved(ArchiveFileSystem& fs, const std::u16string* password) {
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    if (password) {
      ASSERT_TRUE(fs.SetPassword(*password));
    }
    ASSERT_TRUE(fs.CreateFolder(u"\\sub\\"));
    const std::vector<std::u16string> names = {u"\\a.bin", u"\\b.bin", u"\\sub\\c.bin", u"\\sub\\d.bin"};
    for (const std::u16string& name : names) {
      DepositInfo info;
      info.name = FileNamePart(name);
      ASSERT_NE(fs.CreateDepositEntry(name, info, 1), 0u);
    }
    uint32_t seed = 1;
    for (int turn = 0; turn < 6; ++turn) {
      for (const std::u16string& name : names) {
        std::vector<uint8_t> piece = Pattern(seed++);
        // Each turn is one byte shorter, 40960 down to 40955, so from the third piece on the
        // writes start off any KiB boundary: the third begins at 40960 + 40959 = 81919. Each file
        // ends with 245745 bytes.
        piece.resize(40 * 1024 - turn);
        std::vector<uint8_t>& all = expected_[name];
        // The bytes recorded so far give the write offset, so expected_ may grow only after the
        // write.
        ASSERT_EQ(fs.WriteDeposit(name, piece.data(), piece.size(), all.size(), false), piece.size());
        all.insert(all.end(), piece.begin(), piece.end());
      }
    }
    ASSERT_TRUE(fs.Flush());
  }

  void Verify(const std::u16string& password) {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path(), NormalizePassword(password)));
    for (const auto& [name, data] : expected_) {
      std::vector<uint8_t> out;
      EXPECT_EQ(fs.ReadDeposit(name, out), data.size());
      // Comparing digests keeps a failure's printout to 32 bytes a side instead of the whole file.
      EXPECT_EQ(Sha256(out), Sha256(data)) << Utf16ToUtf8(name);
    }
    std::vector<CrossLinkRecord> crossLinks;
    std::vector<BadFolderRecord> badFolders;
    std::vector<uint32_t> lost;
    ASSERT_TRUE(fs.CheckCrossLinks(crossLinks) && fs.CheckFolderStructure(badFolders) && fs.FindLostClusters(lost));
    EXPECT_TRUE(crossLinks.empty());
    EXPECT_TRUE(badFolders.empty());
    EXPECT_TRUE(lost.empty());
    fs.Close();
  }

  std::map<std::u16string, std::vector<uint8_t>> expected_;
};

}  // namespace

TEST_F(FileSystemMaintenance, DefragmentationPacksInterleavedDeposits) {
  {
    ArchiveFileSystem fs;
    const std::u16string password = u"pw";
    CreateInterleaved(fs, &password);
    FragmentationStats stats;
    ASSERT_TRUE(fs.ComputeFragmentation(stats));
    // The setup must really be fragmented, or the zero counts after the run would prove nothing.
    EXPECT_GT(stats.fragmentCount, 0u);
    ASSERT_TRUE(fs.Defragment());
    EXPECT_EQ(fs.progressPercent.load(), 100);
    // Nobody claimed busy before this run, so it must be free afterwards; the next test covers a
    // run whose caller holds it.
    EXPECT_FALSE(fs.busy.load());
    ASSERT_TRUE(fs.ComputeFragmentation(stats));
    EXPECT_EQ(stats.fragmentCount, 0u);
    EXPECT_EQ(stats.gapCount, 0u);
    // The tree names the moved chains: reading through the live object works before any reopen.
    std::vector<uint8_t> out;
    EXPECT_EQ(fs.ReadDeposit(u"\\sub\\d.bin", out), expected_[u"\\sub\\d.bin"].size());
    EXPECT_TRUE(out == expected_[u"\\sub\\d.bin"]);
    ASSERT_TRUE(fs.Close());
  }
  Verify(u"pw");
  ArchiveVolume v;
  ASSERT_TRUE(v.OpenFile(path_, false));
  v.headerStale = true;
  const uint64_t high = v.HighWaterCluster();  // no gaps: every cluster up to it is used
  // Cluster numbers start at 2, so clusters 2 to high are high - 1 in number: a high of 10 means 9
  // clusters. Equality shows that the file was cut right after the last used cluster.
  EXPECT_EQ(v.FileLength(), DataAreaOffset(CapacityFromSize(kDefaultArchiveSize)) + (high - 1) * kClusterSize);
}

// The run's owner (the worker) holds `busy` for the whole run: neither the defragmentation nor a reset frees it.
TEST_F(FileSystemMaintenance, DefragmentationAndResetLeaveTheOwnersProgressClaimed) {
  ArchiveFileSystem fs;
  CreateInterleaved(fs, nullptr);
  // The test plays the owner: it claims the flag before the run and frees it itself at the end.
  fs.busy = true;
  ASSERT_TRUE(fs.Defragment());
  EXPECT_TRUE(fs.busy.load());
  fs.Reset();
  EXPECT_TRUE(fs.busy.load());
  fs.busy = false;
  fs.Close();
}

TEST_F(FileSystemMaintenance, PasswordChangeOpensOnlyUnderTheNewPassword) {
  {
    ArchiveFileSystem fs;
    CreateInterleaved(fs, nullptr);
    ASSERT_TRUE(fs.ChangePassword(NormalizePassword(u"n\u00e9u")));
    std::vector<uint8_t> out;
    // The object that changed the password must go on reading without a reopen.
    EXPECT_EQ(fs.ReadDeposit(u"\\a.bin", out), expected_[u"\\a.bin"].size());
    ASSERT_TRUE(fs.Close());
  }
  ArchiveFileSystem fs;
  // The archive had no password before the change, so the empty one must now be refused.
  EXPECT_FALSE(fs.Open(Path(), NormalizePassword(u"")));
  Verify(u"n\u00e9u");
}

TEST_F(FileSystemMaintenance, FreshArchiveHasNoFindingsAndRepairKeepsTheTree) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  ASSERT_TRUE(fs.CreateFolder(u"\\f\\"));
  std::vector<CrossLinkRecord> crossLinks;
  std::vector<BadFolderRecord> badFolders;
  std::vector<uint32_t> lost;
  ASSERT_TRUE(fs.CheckCrossLinks(crossLinks) && fs.CheckFolderStructure(badFolders) && fs.FindLostClusters(lost));
  EXPECT_TRUE(crossLinks.empty() && badFolders.empty() && lost.empty());
  EXPECT_TRUE(fs.treeStale);
  // The check reported nothing, so the record is made by hand: it names the sound folder f under
  // the root, and the repair must not drop it.
  ASSERT_TRUE(fs.RepairFolderStructure({{u"\\", u"f"}}));  // f is the only claimant of its listing
  EXPECT_TRUE(fs.FolderExists(u"\\f"));
}
