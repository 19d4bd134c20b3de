// What the flush after one change in a folder writes must not grow with the folder: a folder ten times larger
// costs the same bytes for a rename, a delete or a new folder.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "StoredDepositInfo.h"
#include "VolumeFixture.h"
#include "bench/WrittenBytes.h"

namespace {

std::u16string Numbered(int i) { return Utf8ToUtf16("d" + std::to_string(100000 + i) + ".txt"); }

struct Change {
  const char* what;
  std::function<bool(ArchiveFileSystem&, int deposits)> apply;
};

class ChangeFlushBytesTest : public VolumeFixture {
 protected:
  // The bytes of the flush after each change, in a folder of `deposits` deposits.
  std::vector<uint64_t> FlushBytes(int deposits, const std::vector<Change>& changes) {
    std::filesystem::remove(path_);
    ArchiveFileSystem fs;
    EXPECT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
    EXPECT_TRUE(fs.CreateFolder(u"\\Big\\"));
    const std::vector<uint8_t> data(200, 0x33);
    for (int i = 0; i < deposits; ++i) {
      const std::u16string path = u"\\Big\\" + Numbered(i);
      EXPECT_TRUE(fs.AddFileAt(path, StoredDepositInfo(path, data)));
    }
    EXPECT_TRUE(fs.Flush());
    std::vector<uint64_t> bytes;
    for (const Change& change : changes) {
      EXPECT_TRUE(change.apply(fs, deposits)) << change.what;
      const uint64_t before = bench::WrittenBytes();
      EXPECT_TRUE(fs.Flush()) << change.what;
      bytes.push_back(bench::WrittenBytes() - before);
    }
    // What the flushes left reads back.
    EXPECT_TRUE(fs.Close());
    EXPECT_TRUE(fs.Open(Utf8ToUtf16(path_), std::string()));
    EXPECT_EQ(ChildCount(fs.root.get(), u"\\Big"), deposits + 1);  // one renamed, one deleted, one folder, the details
    EXPECT_TRUE(fs.GetItemDetail(u"\\Big\\renamed.txt"));
    EXPECT_TRUE(FolderPathExists(fs.root.get(), u"\\Big\\New Folder"));
    EXPECT_FALSE(fs.GetItemDetail(u"\\Big\\" + Numbered(deposits / 3)));
    EXPECT_TRUE(fs.Close());
    return bytes;
  }
};

}  // namespace

TEST_F(ChangeFlushBytesTest, ARenameADeleteAndANewFolderWriteTheSameBytesInATenTimesLargerFolder) {
  const std::vector<Change> changes = {
      {"rename", [](ArchiveFileSystem& fs, int n) {
         return fs.RenameEntry(u"\\Big\\" + Numbered(n / 2), u"renamed.txt", nullptr, 0, nullptr, 0);
       }},
      {"delete", [](ArchiveFileSystem& fs, int n) { return fs.DeleteDeposit(u"\\Big\\" + Numbered(n / 3)); }},
      {"new folder", [](ArchiveFileSystem& fs, int) { return fs.CreateFolder(u"\\Big\\New Folder\\"); }},
  };
  const std::vector<uint64_t> small = FlushBytes(300, changes);
  const std::vector<uint64_t> large = FlushBytes(3000, changes);
  ASSERT_EQ(small.size(), changes.size());
  ASSERT_EQ(large.size(), changes.size());
  for (size_t i = 0; i < changes.size(); ++i) {
    // A cluster or two more of the cluster table is fair; the folder's records are not.
    EXPECT_LE(large[i], small[i] + 2 * kClusterSize)
        << changes[i].what << ": " << small[i] << " bytes at 300 deposits, " << large[i] << " at 3000";
  }
}
