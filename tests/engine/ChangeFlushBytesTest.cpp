// What the flush after one change in a folder writes must not grow with the folder: a folder ten times larger
// costs the same bytes for a rename, a delete or a new folder.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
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

// A rename, a delete and a new folder in the big folder, the checks of FlushBytes expecting these three.
std::vector<Change> TheChanges() {
  return {
      {"rename", [](ArchiveFileSystem& fs, int n) {
         return fs.RenameEntry(u"\\Big\\" + Numbered(n / 2), u"renamed.txt", nullptr, 0, nullptr, 0);
       }},
      {"delete", [](ArchiveFileSystem& fs, int n) { return fs.DeleteDeposit(u"\\Big\\" + Numbered(n / 3)); }},
      {"new folder", [](ArchiveFileSystem& fs, int) { return fs.CreateFolder(u"\\Big\\New Folder\\"); }},
  };
}

class ChangeFlushBytesTest : public VolumeFixture {
 protected:
  // The bytes of the flush after each change, in a folder of `deposits` deposits; with `reopen`, the archive is
  // closed and opened again before each change, so each is the first change in the folder after an open. With
  // `thumbnail`, each deposit has a thumbnail of about that many bytes, as a folder of pictures does.
  std::vector<uint64_t> FlushBytes(int deposits, const std::vector<Change>& changes, bool reopen = false,
                                   uint32_t thumbnail = 0) {
    std::filesystem::remove(path_);
    ArchiveFileSystem fs;
    EXPECT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
    EXPECT_TRUE(fs.CreateFolder(u"\\Big\\"));
    const std::vector<uint8_t> data(200, 0x33);
    const std::vector<uint8_t> pictures = RandomBytes(3 * thumbnail, 7);
    for (int i = 0; i < deposits; ++i) {
      const std::u16string path = u"\\Big\\" + Numbered(i);
      DepositInfo info = StoredDepositInfo(path, data);
      if (thumbnail) {
        info.thumbnail = pictures.data() + i % thumbnail;
        info.thumbnailLength = thumbnail / 2 + static_cast<uint32_t>(i * 7919) % thumbnail;
      }
      EXPECT_TRUE(fs.AddFileAt(path, info));
    }
    EXPECT_TRUE(fs.Flush());
    std::vector<uint64_t> bytes;
    for (const Change& change : changes) {
      if (reopen) {
        EXPECT_TRUE(fs.Close());
        EXPECT_TRUE(fs.Open(Utf8ToUtf16(path_), std::string()));
        // A session's first commit grows the journal ahead: a change outside the folder takes that.
        EXPECT_TRUE(fs.CreateFolder(u"\\Warm " + Utf8ToUtf16(change.what) + u"\\"));
        EXPECT_TRUE(fs.Flush());
      }
      EXPECT_TRUE(change.apply(fs, deposits)) << change.what;
      const uint64_t before = bench::WrittenBytes();
      EXPECT_TRUE(fs.Flush()) << change.what;
      bytes.push_back(bench::WrittenBytes() - before);
    }
    // What the flushes left reads back.
    EXPECT_TRUE(fs.Close());
    EXPECT_TRUE(fs.Open(Utf8ToUtf16(path_), std::string()));
    // Exactly the children there should be, each with its record.
    std::set<std::u16string> expected = {u"renamed.txt", u"New Folder", kItemDetailDepositName};
    for (int i = 0; i < deposits; ++i) {
      if (i != deposits / 2 && i != deposits / 3) expected.insert(Numbered(i));
    }
    EntryMap listed;
    EXPECT_TRUE(ListChildren(fs.root.get(), u"\\Big", listed));
    std::set<std::u16string> found;
    for (const auto& [name, entries] : listed) found.insert(name);
    EXPECT_EQ(found, expected);
    ItemDetailMap details;
    EXPECT_TRUE(fs.GetFolderDetails(std::u16string_view(u"\\Big\\"), details));
    std::set<std::u16string> recorded;
    for (const auto& [name, record] : details) recorded.insert(name);
    expected.erase(kItemDetailDepositName);
    expected.erase(u"New Folder");  // a folder has no record
    EXPECT_EQ(recorded, expected);
    EXPECT_TRUE(fs.Close());
    return bytes;
  }
};

}  // namespace

TEST_F(ChangeFlushBytesTest, ARenameADeleteAndANewFolderWriteTheSameBytesInATenTimesLargerFolder) {
  const std::vector<Change> changes = TheChanges();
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

// The first change after an open patches as a later one does: what it writes neither grows with the folder nor
// exceeds what the same change writes with the archive kept open. Each change here follows a reopen, the later
// ones on a listing and a record table that earlier patches left out of name order.
TEST_F(ChangeFlushBytesTest, TheFirstChangeAfterAnOpenWritesAsFewBytesAsALaterOne) {
  const std::vector<Change> changes = TheChanges();
  const std::vector<uint64_t> kept = FlushBytes(3000, changes);
  const std::vector<uint64_t> small = FlushBytes(300, changes, true);
  const std::vector<uint64_t> large = FlushBytes(3000, changes, true);
  ASSERT_EQ(kept.size(), changes.size());
  ASSERT_EQ(small.size(), changes.size());
  ASSERT_EQ(large.size(), changes.size());
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_LE(large[i], small[i] + 2 * kClusterSize)
        << changes[i].what << " after an open: " << small[i] << " bytes at 300 deposits, " << large[i] << " at 3000";
    EXPECT_LE(large[i], kept[i] + 2 * kClusterSize)
        << changes[i].what << ": " << large[i] << " bytes after an open, " << kept[i] << " with the archive kept open";
  }
}

// In a folder of pictures a record more or fewer moves no thumbnail: a rename, a delete and a new folder cost the
// same bytes in a folder ten times larger, kept open or just opened.
TEST_F(ChangeFlushBytesTest, WithThumbnailsTheSameBytesInATenTimesLargerFolder) {
  const std::vector<Change> changes = TheChanges();
  for (const bool reopen : {false, true}) {
    const std::vector<uint64_t> small = FlushBytes(1500, changes, reopen, 1024);
    const std::vector<uint64_t> large = FlushBytes(15000, changes, reopen, 1024);
    ASSERT_EQ(small.size(), changes.size());
    ASSERT_EQ(large.size(), changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
      EXPECT_LE(large[i], small[i] + 2 * kClusterSize)
          << changes[i].what << (reopen ? " after an open" : "") << ": " << small[i] << " bytes at 1500 deposits, "
          << large[i] << " at 15000";
    }
  }
}
