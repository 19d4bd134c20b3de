// Kills simulated at every change a flush or a resize makes to the archive and its journal (the change that is
// hit done whole or only in part), and the same operations with each of their writes, syncs, truncations and
// renames failing in turn, and power cuts that keep a random part of what was not synced: afterwards the
// archive opens twice, its checks find nothing but lost clusters, its high-water mark covers every cluster in
// use, every file stored before reads back identical, and a file the operation stores is missing or identical
// (present when the operation reported success).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "StoredDepositInfo.h"
#include "VolumeFixture.h"
#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/PasswordNormalize.h"
#include "engine/volume/VolumeJournal.h"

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
  if (v.superblock.marker != kSuperblockMarker) return;  // enciphered: the file system's open checks the mark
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
  std::function<bool(ArchiveFileSystem&)> operation;                   // true when it reports success
  std::vector<Stored> added;  // stored by the operation: missing or identical
  std::vector<Stored> mayGo;  // deleted by the operation: identical or missing
  std::string newKey;         // the key the archive opens with once the operation is done, if not the empty one
};

class DurabilityTest : public VolumeFixture {
 protected:
  std::u16string Path() const { return Utf8ToUtf16(path_); }

  void Verify(const KillCase& c, const std::vector<Stored>& kept, bool complete, const std::string& where,
              int passes = 2) {
    ExpectHighWaterCoversTable(path_, where);
    for (int pass = 0; pass < passes; ++pass) {
      ArchiveFileSystem fs;
      const bool opened = fs.Open(Path(), std::string()) || (!c.newKey.empty() && fs.Open(Path(), c.newKey));
      ASSERT_TRUE(opened) << where << " pass " << pass << " error " << GetLastErrorId();
      EXPECT_EQ(fs.volume->journalNotice, 0u) << where;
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
      std::map<std::u16string, ItemDetailMap> details;
      for (const Stored& s : kept) {
        if (!details.count(s.folder)) {
          ASSERT_TRUE(fs.GetFolderDetails(std::u16string_view(s.folder), details[s.folder])) << where;
        }
        EXPECT_TRUE(details[s.folder].count(ItemDetailKey(s.name))) << where << " " << Utf16ToUtf8(s.Path());
      }
      ASSERT_TRUE(fs.Close()) << where;
    }
  }

  // The archive the case starts from, at `base`; what it stores in `kept`.
  void SetUpBase(const KillCase& c, const std::string& base, std::vector<Stored>& kept) {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Utf8ToUtf16(base), kDefaultArchiveSize));
    c.setUp(fs, kept);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs.Close());
  }

  // The base, and how many changes (or, with `calls`, calls that change or sync) the operation makes when
  // nothing stops it.
  uint64_t Prepare(const KillCase& c, const std::string& base, bool calls, std::vector<Stored>& kept) {
    SetUpBase(c, base, kept);
    if (HasFatalFailure()) return 0;
    CopySparse(base, path_);
    ArchiveFileSystem fs;
    EXPECT_TRUE(fs.Open(Path(), std::string()));
    const uint64_t before = calls ? file_changes::Calls() : file_changes::Count();
    EXPECT_TRUE(c.operation(fs));
    EXPECT_TRUE(fs.Close());
    const uint64_t total = (calls ? file_changes::Calls() : file_changes::Count()) - before;
    EXPECT_GT(total, 0u);
    return total;
  }

  void Run(const KillCase& c) {
    const std::string base = dir_ + "/base.cxa";
    std::vector<Stored> kept;
    const uint64_t total = Prepare(c, base, false, kept);
    if (HasFatalFailure()) return;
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

  // Each call from the open's end to the close's fails in turn, with EIO, ENOSPC or EFBIG, once or (a full
  // disk) from then on.
  void RunFaults(const KillCase& c) {
    const std::string base = dir_ + "/base.cxa";
    std::vector<Stored> kept;
    const uint64_t total = Prepare(c, base, true, kept);
    if (HasFatalFailure()) return;
    const int errors[] = {EIO, ENOSPC, EFBIG};
    for (uint64_t k = 0; k < total; ++k) {
      const int error = errors[k % 3];
      const bool sticky = (k / 3) % 2 == 1;
      CopySparse(base, path_);
      bool done = false;
      {
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Open(Path(), std::string()));
        file_changes::FailAt(static_cast<int64_t>(k), error, sticky);
        done = c.operation(fs);
        if (fs.volume->NeedsReplay()) {
          // Nothing more is written once a change failed, and the caller is told why.
          EXPECT_FALSE(fs.Flush());
          EXPECT_EQ(GetLastErrorId(), kIdsArchiveNeedsReplay);
        }
        done = fs.Close() && done;
      }
      file_changes::FailAt(-1, 0);
      const std::string where = std::string(c.name) + ": call " + std::to_string(k) + " of " +
                                std::to_string(total) + " failed with " + std::strerror(error) +
                                (sticky ? " and every call after it" : "");
      Verify(c, kept, done, where, 1);  // the kills show that a replay can be repeated
      if (HasFailure()) return;
    }
  }

  // Power cuts at random changes of the operation, each keeping a random part of the 4 KiB pieces written and
  // not yet synced. COFRIX_POWER_CUT_STATES sets how many (a few by default).
  void RunPowerCuts(const KillCase& c, uint32_t states, uint32_t seed) {
    const std::string base = dir_ + "/base.cxa";
    std::vector<Stored> kept;
    const uint64_t total = Prepare(c, base, false, kept);
    if (HasFatalFailure()) return;
    std::mt19937 rng(seed);
    for (uint32_t i = 0; i < states; ++i) {
      const uint64_t k = rng() % (total + 1);
      const uint32_t keep = rng() | 1;
      CopySparse(base, path_);
      {
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Open(Path(), std::string()));
        file_changes::StopAfter(static_cast<int64_t>(k), false, true);
        c.operation(fs);
      }
      file_changes::LoseUnsynced(keep);
      file_changes::StopAfter(-1);
      Verify(c, kept, false, std::string(c.name) + ": power cut after " + std::to_string(k) + " of " +
                                 std::to_string(total) + " changes, unsynced pieces kept by seed " +
                                 std::to_string(keep));
      if (HasFailure()) return;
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

// The operations every kind of interruption is tried on, with what they store and delete.
struct OperationCases {
  std::u16string longStem;
  Stored added, grown, gone, later, streamed, reusing;
  std::vector<Stored> logged, mixed, renamedTo, fresh;
  std::vector<KillCase> list, rewrites;

  OperationCases() {
    longStem = u"a name long enough to take several listing records, number ";
    added = {u"\\big\\", u"new.bin", Bytes(5000, 7)};
    grown = {u"\\", u"grown.bin", Bytes(300000, 8)};
    gone = {u"\\", u"gone.bin", Bytes(40000, 9)};
    later = {u"\\", u"later.bin", Bytes(20000, 10)};
    streamed = {u"\\", u"streamed.bin", Bytes(5 * (1 << 20) + 100, 11)};
    logged = Files(u"\\", u"logged", 4, 5000, 12);
    reusing = {u"\\", u"reusing.bin", Bytes(1200000, 13)};
    mixed = Files(u"\\mix\\", u"m", 12, 3000, 14);
    renamedTo = {{u"\\mix\\", u"renamed to a name longer than it had.bin", mixed[3].data},
                 {u"\\mix\\", u"r.bin", mixed[5].data}};
    fresh = Files(u"\\mix\\", u"fresh", 2, 4000, 40);
    list = {
        // One flush of several changes in a folder: its listing is patched in several places.
        {"one flush of deletes, renames and adds in a folder",
         [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
           ASSERT_TRUE(fs.CreateFolder(u"\\mix\\"));
           StoreAll(fs, mixed, kept);
           kept.clear();
           for (int i : {1, 4, 6, 7, 8, 9, 10, 11}) kept.push_back(mixed[i]);
         },
         [&](ArchiveFileSystem& fs) {
           return fs.DeleteDeposit(mixed[0].Path()) && fs.DeleteDeposit(mixed[2].Path()) &&
                  fs.RenameEntry(mixed[3].Path(), renamedTo[0].name, nullptr, 0, nullptr, 0) &&
                  fs.RenameEntry(mixed[5].Path(), renamedTo[1].name, nullptr, 0, nullptr, 0) && Add(fs, fresh[0]) &&
                  Add(fs, fresh[1]) && fs.Flush();
         },
         {renamedTo[0], renamedTo[1], fresh[0], fresh[1]},
         {mixed[0], mixed[2], mixed[3], mixed[5]},
         ""},
        // Listing and item details of several clusters each, rewritten in place.
        {"add into a folder of 400 files",
         [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
           ASSERT_TRUE(fs.CreateFolder(u"\\big\\"));
           StoreAll(fs, Files(u"\\big\\", longStem, 400, 100, 1000), kept);
         },
         [&](ArchiveFileSystem& fs) { return Add(fs, added) && fs.Flush(); },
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
           return fs.DeleteDeposit(gone.Path()) && fs.CreateFolder(u"\\made\\") && Add(fs, later) && fs.Flush();
         },
         {later},
         {gone}},
        // Growth of a full archive moves its data area: several portions of 1 MiB.
        {"add that grows a full archive",
         [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
           StoreAll(fs, Files(u"\\", u"old", 12, 400000, 3000), kept);
           FillUp(fs);
         },
         [&](ArchiveFileSystem& fs) { return Add(fs, grown) && fs.Flush(); },
         {grown},
         {}},
        // Streamed past the cache, its clusters reach the disk before the commit that names them.
        {"add of a large deposit",
         [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
           StoreAll(fs, Files(u"\\", u"small", 3, 20000, 7000), kept);
         },
         [&](ArchiveFileSystem& fs) { return Add(fs, streamed) && fs.Flush(); },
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
           return Add(fs, logged[0]) && fs.Flush() && Add(fs, logged[1]) && fs.Flush() && Add(fs, logged[2]) && fs.Flush() &&
               fs.DeleteDeposit(logged[0].Path()) && fs.Flush() && Add(fs, reusing) && fs.Flush() &&
               Add(fs, logged[3]) && fs.Flush();
         },
         {logged[1], logged[2], reusing, logged[3]},
         {logged[0]}},
        {"resize up",
         [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
           StoreAll(fs, Files(u"\\", u"up", 8, 400000, 4000), kept);
         },
         [&](ArchiveFileSystem& fs) { return fs.allocator->ResizeArchive(8589934592ull); },
         {},
         {}},
        {"resize down",
         [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
           StoreAll(fs, Files(u"\\", u"down", 8, 400000, 5000), kept);
           ASSERT_TRUE(fs.allocator->ResizeArchive(8589934592ull));
         },
         [&](ArchiveFileSystem& fs) { return fs.allocator->ResizeArchive(kDefaultArchiveSize); },
         {},
         {}},
    };
    // Both write the archive anew beside itself and rename the new file over it.
    rewrites = {
        {"defragmentation",
         [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
           const std::vector<Stored> first = Files(u"\\", u"first", 6, 60000, 9000);
           StoreAll(fs, first, kept);
           for (int i = 0; i < 6; i += 2) ASSERT_TRUE(fs.DeleteDeposit(first[i].Path()));
           kept = {first[1], first[3], first[5]};
           StoreAll(fs, Files(u"\\", u"spread", 2, 150000, 9100), kept);
         },
         [&](ArchiveFileSystem& fs) { return fs.Defragment(); },
         {},
         {}},
        {"password change",
         [&](ArchiveFileSystem& fs, std::vector<Stored>& kept) {
           StoreAll(fs, Files(u"\\", u"locked", 3, 50000, 9200), kept);
         },
         [&](ArchiveFileSystem& fs) { return fs.ChangePassword(NormalizePassword(u"pw")); },
         {},
         {},
         NormalizePassword(u"pw")},
    };
  }
  OperationCases(const OperationCases&) = delete;  // the operations refer to its members
};

TEST_F(DurabilityTest, KilledOperationsLeaveTheOldOrTheNewArchive) {
  const OperationCases cases;
  for (const KillCase& c : cases.list) {
    SCOPED_TRACE(c.name);
    Run(c);
    if (HasFailure()) return;
  }
}

TEST_F(DurabilityTest, FailedWritesLeaveTheOldOrTheNewArchive) {
  const OperationCases cases;
  for (const auto* list : {&cases.list, &cases.rewrites}) {
    for (const KillCase& c : *list) {
      SCOPED_TRACE(c.name);
      RunFaults(c);
      if (HasFailure()) return;
    }
  }
}

TEST_F(DurabilityTest, PowerCutsKeepingSomeUnsyncedWritesLeaveASoundArchive) {
  const char* env = std::getenv("COFRIX_POWER_CUT_STATES");
  const uint32_t states = env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 3;
  const OperationCases cases;
  uint32_t seed = 1;
  for (const auto* list : {&cases.list, &cases.rewrites}) {
    for (const KillCase& c : *list) {
      SCOPED_TRACE(c.name);
      RunPowerCuts(c, states, seed++);
      if (HasFailure()) return;
    }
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
    file_changes::StopAfter(5);  // the epoch stamped, the journal made and written, nothing of it applied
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
