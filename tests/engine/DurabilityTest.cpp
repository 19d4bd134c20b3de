// Kills simulated at every change a flush or a resize makes to the archive and its journal (the change that is
// hit done whole or only in part): afterwards the archive opens twice, its checks find nothing but lost
// clusters, its high-water mark covers every cluster in use, every file stored before reads back identical, and
// a file the operation stores is missing or identical.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "StoredDepositInfo.h"
#include "VolumeFixture.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveVolume.h"
#include "engine/ClusterAllocator.h"
#include "engine/ConsistencyChecks.h"
#include "engine/FileChanges.h"
#include "engine/FolderTree.h"
#include "engine/PasswordNormalize.h"
#include "engine/VolumeJournal.h"

namespace {

std::vector<uint8_t> Bytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  std::mt19937 rng(seed);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

struct Stored {
  std::u16string folder;  // with its trailing separator
  std::u16string name;
  std::vector<uint8_t> data;
  std::u16string Path() const { return folder + name; }
};

bool Add(ArchiveFileSystem& fs, const Stored& s) {
  return fs.AddFile(StoredDepositInfo(s.name, s.data), std::u16string_view(s.folder));
}

// A copy that keeps the holes of a sparse 4 GiB archive.
void CopySparse(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  const off_t size = ::lseek(in, 0, SEEK_END);
  std::vector<uint8_t> buffer(1 << 20);
  for (off_t at = ::lseek(in, 0, SEEK_DATA); at >= 0 && at < size; at = ::lseek(in, at, SEEK_DATA)) {
    const off_t end = ::lseek(in, at, SEEK_HOLE);
    for (; at < end;) {
      const ssize_t n = ::pread(in, buffer.data(), std::min<off_t>(buffer.size(), end - at), at);
      ASSERT_GT(n, 0);
      ASSERT_EQ(::pwrite(out, buffer.data(), n, at), n);
      at += n;
    }
  }
  ASSERT_EQ(::ftruncate(out, size), 0);
  ::close(in);
  ::close(out);
}

// The table and the header as the file holds them once its journal is applied: the high-water mark must not
// lie below a cluster in use.
void ExpectHighWaterCoversTable(const std::string& path, const std::string& where) {
  ArchiveVolume v;
  ASSERT_TRUE(v.OpenFile(path, false)) << where;
  v.headerStale = v.superblockStale = true;
  ArchiveHeader h;
  v.GetHeader(h);
  ASSERT_TRUE(v.LoadSuperblock()) << where;
  v.fat.assign(v.superblock.clusterCount, 0);
  ASSERT_TRUE(v.LoadFat()) << where;
  uint32_t highest = 0;
  for (uint32_t i = kFirstCluster; i < v.fat.size(); ++i) {
    if (v.fat[i] != kFatFree) highest = i;
  }
  EXPECT_GE(h.highWaterCluster, highest) << where;
}

struct KillCase {
  const char* name;
  std::function<void(ArchiveFileSystem&, std::vector<Stored>&)> setUp;  // stores what must survive
  std::function<void(ArchiveFileSystem&)> operation;
  std::vector<Stored> added;  // stored by the operation: missing or identical
  std::vector<Stored> mayGo;  // deleted by the operation: identical or missing
};

class DurabilityTest : public VolumeFixture {
 protected:
  std::u16string Path() const { return Utf8ToUtf16(path_); }

  void Verify(const KillCase& c, const std::vector<Stored>& kept, bool complete, const std::string& where) {
    ExpectHighWaterCoversTable(path_, where);
    for (int pass = 0; pass < 2; ++pass) {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Open(Path(), std::string())) << where << " pass " << pass;
      std::vector<CrossLinkRecord> crossLinks;
      std::vector<BadFolderRecord> badFolders;
      ASSERT_TRUE(fs.CheckCrossLinks(crossLinks) && fs.CheckFolderStructure(badFolders)) << where;
      EXPECT_TRUE(crossLinks.empty()) << where;
      EXPECT_TRUE(badFolders.empty()) << where;
      std::vector<uint8_t> out;
      for (const Stored& s : kept) {
        ASSERT_EQ(fs.ReadDeposit(s.Path(), out), s.data.size()) << where << " " << Utf16ToUtf8(s.Path());
        ASSERT_TRUE(out == s.data) << where << " " << Utf16ToUtf8(s.Path());
      }
      for (const auto* list : {&c.added, &c.mayGo}) {
        for (const Stored& s : *list) {
          DirectoryEntrySet e;
          const bool present = GetEntryByPath(fs.root.get(), s.Path(), e);
          if (complete) {
            EXPECT_EQ(present, list == &c.added) << where << " " << Utf16ToUtf8(s.Path());
          }
          if (!present) continue;
          ASSERT_EQ(fs.ReadDeposit(s.Path(), out), s.data.size()) << where << " " << Utf16ToUtf8(s.Path());
          ASSERT_TRUE(out == s.data) << where << " " << Utf16ToUtf8(s.Path());
        }
      }
      // Every folder's item details read, with a record for every file kept in it.
      for (const Stored& s : kept) {
        ItemDetailMap details;
        ASSERT_TRUE(fs.GetFolderDetails(std::u16string_view(s.folder), details)) << where;
        EXPECT_TRUE(details.count(ItemDetailKey(s.name))) << where << " " << Utf16ToUtf8(s.Path());
      }
      ASSERT_TRUE(fs.Close()) << where;
    }
  }

  void Run(const KillCase& c) {
    const std::string base = dir_ + "/base.cxa";
    std::vector<Stored> kept;
    {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Create(Utf8ToUtf16(base), kDefaultArchiveSize));
      c.setUp(fs, kept);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(fs.Close());
    }
    // How many changes the operation makes when nothing stops it.
    CopySparse(base, path_);
    uint64_t total = 0;
    {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Open(Path(), std::string()));
      const uint64_t before = file_changes::Count();
      c.operation(fs);
      total = file_changes::Count() - before;
    }
    ASSERT_GT(total, 0u);
    // The change that is hit done whole, torn, or with the power cut: then whatever was not synced is lost.
    enum Stop { kWhole, kTorn, kPowerCut };
    for (uint64_t k = 0; k <= total; ++k) {
      for (Stop stop : {kWhole, kTorn, kPowerCut}) {
        if (stop == kTorn && k == 0) continue;
        CopySparse(base, path_);
        {
          ArchiveFileSystem fs;
          ASSERT_TRUE(fs.Open(Path(), std::string()));
          file_changes::StopAfter(static_cast<int64_t>(k), stop == kTorn, stop == kPowerCut);
          c.operation(fs);
        }  // dies here: closing changes nothing any more
        if (stop == kPowerCut) file_changes::LoseUnsynced();
        file_changes::StopAfter(-1);
        const char* how = stop == kWhole ? " changes" : stop == kTorn ? " changes, the last torn" : " changes, then the power";
        const std::string where = std::string(c.name) + " after " + std::to_string(k) + " of " + std::to_string(total) + how;
        Verify(c, kept, k == total && stop != kTorn, where);
        if (HasFailure()) return;
      }
    }
  }
};

std::vector<Stored> Files(const std::u16string& folder, const std::u16string& stem, int count, size_t size,
                          uint32_t seed) {
  std::vector<Stored> files;
  for (int i = 0; i < count; ++i) {
    files.push_back({folder, stem + Utf8ToUtf16(std::to_string(i)) + u".bin", Bytes(size + 37 * i, seed + i)});
  }
  return files;
}

void StoreAll(ArchiveFileSystem& fs, const std::vector<Stored>& files, std::vector<Stored>& kept) {
  for (const Stored& s : files) {
    ASSERT_TRUE(Add(fs, s)) << Utf16ToUtf8(s.Path());
    kept.push_back(s);
  }
  ASSERT_TRUE(fs.Flush());
}

// Every cluster not yet used becomes used (as lost clusters), so the next allocation must grow the archive.
void FillUp(ArchiveFileSystem& fs) {
  ArchiveVolume& v = *fs.volume;
  const uint32_t last = v.ClusterCount() - 1;
  uint32_t high = kFirstCluster;
  for (uint32_t i = kFirstCluster; i <= last; ++i) {
    if (v.fat[i] != kFatFree) high = i;
  }
  ASSERT_TRUE(v.LinkRange(high + 1, last));
  v.SetHighWaterCluster(last);
  ASSERT_TRUE(fs.Flush());
}

TEST_F(DurabilityTest, KilledOperationsLeaveTheOldOrTheNewArchive) {
  const std::u16string longStem = u"a name long enough to take several listing records, number ";
  const Stored added{u"\\big\\", u"new.bin", Bytes(5000, 7)};
  const Stored grown{u"\\", u"grown.bin", Bytes(300000, 8)};
  const Stored gone{u"\\", u"gone.bin", Bytes(40000, 9)};
  const Stored later{u"\\", u"later.bin", Bytes(20000, 10)};
  const Stored streamed{u"\\", u"streamed.bin", Bytes(5 * (1 << 20) + 100, 11)};
  const std::vector<Stored> logged = Files(u"\\", u"logged", 4, 5000, 12);
  const Stored reusing{u"\\", u"reusing.bin", Bytes(1200000, 13)};
  const std::vector<KillCase> cases = {
      // Listing and item details of several clusters each, rewritten in place.
      {"add into a folder of 400 files",
       [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
         ASSERT_TRUE(fs.CreateFolder(u"\\big\\"));
         StoreAll(fs, Files(u"\\big\\", longStem, 400, 100, 1000), kept);
       },
       [&](ArchiveFileSystem& fs) { Add(fs, added) && fs.Flush(); },
       {added},
       {}},
      // The folder's details are written with the table in the middle of the operation, after the delete has
      // freed clusters the listing on disk still names.
      {"delete, make a folder, add",
       [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
         StoreAll(fs, {gone}, kept);
         kept.clear();
         StoreAll(fs, Files(u"\\", u"keep", 3, 30000, 2000), kept);
       },
       [&](ArchiveFileSystem& fs) {
         fs.DeleteDeposit(gone.Path()) && fs.CreateFolder(u"\\made\\") && Add(fs, later) && fs.Flush();
       },
       {later},
       {gone}},
      // Growth of a full archive moves its data area: several portions of 1 MiB.
      {"add that grows a full archive",
       [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
         StoreAll(fs, Files(u"\\", u"old", 12, 400000, 3000), kept);
         FillUp(fs);
       },
       [&](ArchiveFileSystem& fs) { Add(fs, grown) && fs.Flush(); },
       {grown},
       {}},
      // Streamed past the cache, its clusters reach the disk before the commit that names them.
      {"add of a large deposit",
       [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
         StoreAll(fs, Files(u"\\", u"small", 3, 20000, 7000), kept);
       },
       [&](ArchiveFileSystem& fs) { Add(fs, streamed) && fs.Flush(); },
       {streamed},
       {}},
      // Flushes whose commits pile up in the journal's log, over several of its epochs (a small epoch here), and a
      // streamed write into clusters freed after an earlier commit of the epoch held their old bytes.
      {"flushes across journal epochs",
       [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
         StoreAll(fs, Files(u"\\", u"before", 2, 30000, 8000), kept);
       },
       [&](ArchiveFileSystem& fs) {
         fs.volume->journalEpochBytes = 100 << 10;
         Add(fs, logged[0]) && fs.Flush() && Add(fs, logged[1]) && fs.Flush() && Add(fs, logged[2]) && fs.Flush() &&
             fs.DeleteDeposit(logged[0].Path()) && fs.Flush() && Add(fs, reusing) && fs.Flush() &&
             Add(fs, logged[3]) && fs.Flush();
       },
       {logged[1], logged[2], reusing, logged[3]},
       {logged[0]}},
      {"resize up",
       [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
         StoreAll(fs, Files(u"\\", u"up", 8, 400000, 4000), kept);
       },
       [&](ArchiveFileSystem& fs) { fs.allocator->ResizeArchive(8589934592ull); },
       {},
       {}},
      {"resize down",
       [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
         StoreAll(fs, Files(u"\\", u"down", 8, 400000, 5000), kept);
         ASSERT_TRUE(fs.allocator->ResizeArchive(8589934592ull));
       },
       [&](ArchiveFileSystem& fs) { fs.allocator->ResizeArchive(kDefaultArchiveSize); },
       {},
       {}},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c);
    if (HasFailure()) return;
  }
}

TEST_F(DurabilityTest, OpenRaisesALaggingHighWaterMark) {
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    std::vector<Stored> kept;
    StoreAll(fs, Files(u"\\", u"f", 4, 50000, 6000), kept);
    ASSERT_TRUE(fs.Close());
  }
  // The mark put back to the root cluster, as a table written before its header would leave it.
  const int fd = ::open(path_.c_str(), O_RDWR);
  uint8_t two[4] = {2, 0, 0, 0};
  ASSERT_EQ(::pwrite(fd, two, 4, 34), 4);
  ::close(fd);
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path(), std::string()));
    uint32_t highest = 0;
    for (uint32_t i = kFirstCluster; i < fs.volume->ClusterCount(); ++i) {
      if (fs.volume->fat[i] != kFatFree) highest = i;
    }
    EXPECT_GT(highest, kRootCluster);
    EXPECT_EQ(fs.volume->HighWaterCluster(), highest);
    ASSERT_TRUE(fs.Close());
  }
  ExpectHighWaterCoversTable(path_, "after the repair");
}

TEST_F(DurabilityTest, JournalOfAnEncryptedArchiveHoldsNoPlainData) {
  const std::string marker = "plain words that must never reach the journal in clear ";
  Stored s{u"\\", u"secret.txt", {}};
  while (s.data.size() < 3 * kClusterSize) s.data.insert(s.data.end(), marker.begin(), marker.end());
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    ASSERT_TRUE(fs.SetPassword(u"pw"));
    ASSERT_TRUE(fs.Close());
  }
  const std::string key = NormalizePassword(u"pw");
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path(), key));
    ASSERT_TRUE(Add(fs, s));
    file_changes::StopAfter(2);  // the journal is made and written, nothing of it applied
    fs.Flush();
  }
  file_changes::StopAfter(-1);
  const std::string journalPath = path_ + kJournalSuffix;
  std::string journal;
  {
    const int fd = ::open(journalPath.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << "no journal";
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) journal.append(buffer, static_cast<size_t>(n));
    ::close(fd);
  }
  EXPECT_GT(journal.size(), 3u * kClusterSize);
  EXPECT_EQ(journal.find(marker.substr(0, 24)), std::string::npos);
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Path(), key));  // the journal is applied
  std::vector<uint8_t> out;
  ASSERT_EQ(fs.ReadDeposit(s.Path(), out), s.data.size());
  EXPECT_TRUE(out == s.data);
  EXPECT_NE(::access(journalPath.c_str(), F_OK), 0);
  ASSERT_TRUE(fs.Close());
}

}  // namespace
