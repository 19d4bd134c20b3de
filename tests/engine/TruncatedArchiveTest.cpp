// An archive file cut off: clusters in use past the end of the file are damage, never zeros. The open of a
// file too short for its table says so; check names every entry that lost clusters; reads of them fail; the
// extract of archive_bench reports each file it could not read whole and exits non-zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "BenchCommand.h"
#include "SmallArchive.h"
#include "engine/base/LastError.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/PasswordNormalize.h"
#include "engine/volume/VolumeJournal.h"

class TruncatedArchive : public VolumeFixture {
 protected:
  // The archive of six deposits cut in the middle of f3.bin's first cluster: f3 and everything stored after
  // it lie past the end.
  StoredBytes MakeCutArchive() {
    StoredBytes stored = MakeSmallArchive(path_, 6, 5 * kClusterSize);
    ArchiveFileSystem fs;
    EXPECT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    const FolderItemNode* cut = FindNode(fs.root.get(), NumberedDeposit(3));
    EXPECT_NE(cut, nullptr);
    const uint64_t at = ClusterOffset(fs.volume->ClusterCount(), cut ? cut->entries.FirstCluster() : 3) + 1000;
    fs.Close();
    std::filesystem::resize_file(path_, at);
    return stored;
  }
  static bool Intact(const std::u16string& path) {
    return path == NumberedDeposit(0) || path == NumberedDeposit(1) || path == NumberedDeposit(2);
  }
};

TEST_F(TruncatedArchive, CheckNamesEveryEntryPastTheEndAndReadsFail) {
  const StoredBytes stored = MakeCutArchive();
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
  std::vector<EntryFinding> findings;
  ASSERT_TRUE(fs.CheckEntries(findings));
  std::set<std::u16string> named;
  for (const EntryFinding& f : findings) {
    if (f.problem.find("past the end of the file") != std::string::npos) named.insert(f.path);
  }
  for (const auto& [path, data] : stored) {
    SCOPED_TRACE(Utf16ToUtf8(path));
    EXPECT_EQ(named.count(path), Intact(path) ? 0u : 1u);
    std::vector<uint8_t> back;
    SetLastErrorId(0);
    if (Intact(path)) {
      EXPECT_EQ(fs.ReadDeposit(path, back), data.size());
      EXPECT_EQ(back, data);
    } else {
      // Not the zeros a read past the end gives.
      EXPECT_EQ(fs.ReadDeposit(path, back), 0u);
      EXPECT_EQ(GetLastErrorId(), kIdsClusterPastEnd);
    }
  }
}

TEST_F(TruncatedArchive, ExtractReportsEachFileItCouldNotReadWhole) {
  const StoredBytes stored = MakeCutArchive();
  const std::string out = dir_ + "/out";
  std::string output;
  EXPECT_EQ(RunArchiveBench("extract " + QuotedPath(path_) + " " + QuotedPath(out) + " --password pw", &output), 1)
      << output;
  for (const auto& [path, data] : stored) {
    std::string disk = Utf16ToUtf8(path);
    std::replace(disk.begin(), disk.end(), '\\', '/');
    SCOPED_TRACE(disk);
    const bool reported =
        output.find("not extracted: " + Utf16ToUtf8(path) + ": the deposit cannot be read whole") != std::string::npos;
    EXPECT_EQ(reported, !Intact(path)) << output;
    std::ifstream in(out + disk, std::ios::binary);
    if (Intact(path)) {
      const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(back, data);
    } else {
      EXPECT_FALSE(in.is_open());  // no partial copy looks like the deposit
    }
  }
  EXPECT_EQ(RunArchiveBench("check " + QuotedPath(path_) + " --password pw", &output), 1) << output;
  EXPECT_NE(output.find("past the end of the file"), std::string::npos) << output;
}

// A write would grow the file back over the missing clusters, which would then read as zeros without an error:
// the cut-off file opens read only, says why a change is refused, and closing writes nothing.
TEST_F(TruncatedArchive, ACutOffFileOpensReadOnlyAndStaysAsItIs) {
  const StoredBytes stored = MakeCutArchive();
  const auto length = std::filesystem::file_size(path_);
  std::ifstream before(path_, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    EXPECT_TRUE(fs.volume->readOnly);
    EXPECT_GT(fs.volume->clustersPastEnd, 0u);
    SetLastErrorId(0);
    EXPECT_FALSE(fs.CreateFolder(u"\\new\\"));
    EXPECT_EQ(GetLastErrorId(), kIdsCutOffReadOnly);
    std::vector<uint8_t> back;
    EXPECT_EQ(fs.ReadDeposit(NumberedDeposit(0), back), stored.at(NumberedDeposit(0)).size());
    EXPECT_TRUE(fs.Close());
  }
  EXPECT_FALSE(std::filesystem::exists(path_ + kJournalSuffix));
  ASSERT_EQ(std::filesystem::file_size(path_), length);
  std::ifstream after(path_, std::ios::binary);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), std::istreambuf_iterator<char>(after)));
  // A whole file opens for writing as before.
  MakeSmallArchive(path_, 1, kClusterSize);
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
  EXPECT_FALSE(fs.volume->readOnly);
  EXPECT_EQ(fs.volume->clustersPastEnd, 0u);
}
