// Damage the open must tell about: a file cut off beside the journal of a killed session (at several points), a
// cut inside the root listing, and a crash's journal that did not come along. Each opens read only or is refused
// with its own message, and nothing extracted differs from what was stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "BenchCommand.h"
#include "SmallArchive.h"
#include "engine/base/LastError.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/maintenance/CrossLinkRepair.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/PasswordNormalize.h"
#include "engine/volume/VolumeJournal.h"

namespace {

// What the open of the damaged archive must end in.
struct Outcome {
  bool opens = true;
  uint32_t error = 0;   // of a refused open
  bool readOnly = false;
  bool cut = false;     // clusters in use lie past the end
  uint32_t notice = 0;  // journalNotice
  bool journalKept = false;
};

// Where the deposits a cut is placed in start in the file.
struct Offsets {
  uint64_t early = 0;  // \f1.bin, stored before the killed session
  uint64_t late = 0;   // \late1.bin, stored by it through the journal
  uint64_t big = 0;    // \big.bin, stored by it straight into the file
};

struct DamageKind {
  const char* name;
  // Damages the archive at `path` and gives the path to open.
  std::function<std::string(const std::string& path, const Offsets& at)> damage;
  Outcome expected;
};

void Cut(const std::string& path, uint64_t length) { std::filesystem::resize_file(path, length); }

void Overwrite(const std::string& path, uint64_t at, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(at));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBack(const std::string& path, uint64_t at, size_t size) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(at));
  std::string back(size, '\0');
  file.read(back.data(), static_cast<std::streamsize>(back.size()));
  return back;
}

// Whether check names `folder` as one whose listing cannot be read.
bool CheckNamesUnreadableListing(ArchiveFileSystem& fs, std::u16string_view folder) {
  std::vector<EntryFinding> findings;
  return fs.CheckEntries(findings) && std::any_of(findings.begin(), findings.end(), [&](const EntryFinding& f) {
           return f.path == folder && f.problem == "the folder's listing cannot be read";
         });
}

}  // namespace

class DamageKindsTest : public VolumeFixture {
 protected:
  // Six deposits of five clusters and \sub\g.bin, closed; then a session that stores two small deposits (through
  // the journal) and, `withBig`, a large one (straight into the file), each flushed, and is killed.
  StoredBytes MakeCrashedArchive(bool withBig, Offsets& at) {
    StoredBytes stored = MakeSmallArchive(path_, 6, 5 * kClusterSize);
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> late = {
        {u"\\late0.bin", RandomBytes(5 * kClusterSize, 70)}, {u"\\late1.bin", RandomBytes(5 * kClusterSize, 71)}};
    if (withBig) late.push_back({u"\\big.bin", RandomBytes(300 * kClusterSize, 72)});
    {
      ArchiveFileSystem fs;
      EXPECT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
      for (const auto& [where, data] : late) {
        EXPECT_TRUE(fs.AddFileAt(where, StoredDepositInfo(where, data)) && fs.Flush());
        stored[where] = data;
      }
      const uint32_t n = fs.volume->ClusterCount();
      const auto first = [&](const std::u16string& deposit) {
        const FolderItemNode* node = FindNode(fs.root.get(), deposit);
        return node ? ClusterOffset(n, node->entries.FirstCluster()) : 0;
      };
      at = {first(NumberedDeposit(1)), first(u"\\late1.bin"), withBig ? first(u"\\big.bin") : 0};
      file_changes::StopAfter(0);  // killed: the journal stays
    }
    file_changes::StopAfter(-1);
    EXPECT_TRUE(std::filesystem::exists(path_ + kJournalSuffix));
    EXPECT_LT(at.early, at.late);
    return stored;
  }

  // Every deposit the open gives either reads back as stored or fails; archive_bench's extract writes only files
  // as stored and names every other.
  void ExpectNoWrongBytes(const std::string& path, const StoredBytes& stored, bool someLost) {
    {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Open(Utf8ToUtf16(path), NormalizePassword(u"pw")));
      size_t lost = 0;
      for (const auto& [where, data] : stored) {
        std::vector<uint8_t> back;
        if (fs.ReadDeposit(where, back) == data.size()) {
          EXPECT_TRUE(back == data) << Utf16ToUtf8(where);
        } else {
          ++lost;
        }
      }
      EXPECT_EQ(lost > 0, someLost);
      fs.Abandon();
    }
    const std::string out = dir_ + "/out";
    std::filesystem::remove_all(out);
    std::string output;
    const int status = RunArchiveBench("extract " + QuotedPath(path) + " " + QuotedPath(out) + " --password pw", &output);
    if (someLost) {
      EXPECT_EQ(status, 1) << output;
    }
    for (const auto& [where, data] : stored) {
      std::string disk = Utf16ToUtf8(where);
      std::replace(disk.begin(), disk.end(), '\\', '/');
      std::ifstream in(out + disk, std::ios::binary);
      if (in.is_open()) {
        const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(back == data) << disk << " was extracted with other bytes";
      } else {
        EXPECT_NE(output.find("not extracted: " + Utf16ToUtf8(where)), std::string::npos) << disk << "\n" << output;
      }
    }
  }
};

TEST_F(DamageKindsTest, EachDamageEndsReadOnlyOrRefusedWithItsOwnMessage) {
  const std::string moved = dir_ + "/moved.cxa";
  const std::vector<DamageKind> kinds = {
      {"cut inside an early deposit, the journal beside it",
       [](const std::string& p, const Offsets& at) {
         Cut(p, at.early + 1000);
         return p;
       },
       {.readOnly = true, .cut = true, .journalKept = true}},
      {"cut inside the large deposit the session wrote past the journal",
       [](const std::string& p, const Offsets& at) {
         Cut(p, at.big + 100 * kClusterSize);
         return p;
       },
       {.readOnly = true, .cut = true, .journalKept = true}},
      {"cut inside the root listing",
       [](const std::string& p, const Offsets&) {
         Cut(p, ClusterOffset(CapacityFromSize(kDefaultArchiveSize), kRootCluster) + 1000);
         return p;
       },
       {.opens = false, .error = kIdsArchiveCutOff, .journalKept = true}},
      {"cut inside the root listing of an archive closed since",
       [](const std::string& p, const Offsets&) {
         ArchiveFileSystem fs;
         EXPECT_TRUE(fs.Open(Utf8ToUtf16(p), NormalizePassword(u"pw")) && fs.Close());
         Cut(p, ClusterOffset(CapacityFromSize(kDefaultArchiveSize), kRootCluster) + 1000);
         return p;
       },
       {.opens = false, .error = kIdsArchiveCutOff}},
      {"the journal of the crash moved away",
       [](const std::string& p, const Offsets&) {
         std::filesystem::rename(p + kJournalSuffix, p + ".saved");
         return p;
       },
       {.readOnly = true, .notice = kIdsJournalMissing}},
      {"the archive renamed without its journal",
       [moved](const std::string& p, const Offsets&) {
         std::filesystem::rename(p, moved);
         return moved;
       },
       {.readOnly = true, .notice = kIdsJournalMissing}},
  };
  for (const DamageKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    Offsets at;
    const StoredBytes stored = MakeCrashedArchive(true, at);
    const std::string open = kind.damage(path_, at);
    const uint64_t length = std::filesystem::file_size(open);
    const Outcome& want = kind.expected;
    {
      ArchiveFileSystem fs;
      SetLastErrorId(0);
      const bool opened = fs.Open(Utf8ToUtf16(open), NormalizePassword(u"pw"));
      EXPECT_EQ(opened, want.opens) << GetLastErrorId();
      if (!opened) {
        EXPECT_EQ(GetLastErrorId(), want.error);
      } else {
        EXPECT_EQ(fs.volume->readOnly, want.readOnly);
        EXPECT_EQ(fs.volume->clustersPastEnd > 0, want.cut);
        EXPECT_EQ(fs.volume->journalNotice, want.notice);
        if (want.notice == kIdsJournalMissing) {
          EXPECT_EQ(fs.volume->missingJournal, open + kJournalSuffix);
        }
        SetLastErrorId(0);
        EXPECT_FALSE(fs.CreateFolder(u"\\new\\"));
        EXPECT_EQ(GetLastErrorId(), want.cut ? kIdsCutOffReadOnly : kIdsJournalMissingReadOnly);
        EXPECT_TRUE(fs.Close());
      }
    }
    EXPECT_EQ(std::filesystem::exists(open + kJournalSuffix), want.journalKept);
    EXPECT_EQ(std::filesystem::file_size(open), length) << "the damaged file was written to";
    if (want.opens && !HasFailure()) ExpectNoWrongBytes(open, stored, want.cut);
  }
}

// A cut the journal's writes cover whole loses nothing: the journal is applied, and the archive takes changes.
TEST_F(DamageKindsTest, ACutTheJournalCoversIsReplayed) {
  Offsets at;
  const StoredBytes stored = MakeCrashedArchive(false, at);
  Cut(path_, at.late + 2 * kClusterSize + 100);
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    EXPECT_FALSE(fs.volume->readOnly);
    EXPECT_EQ(fs.volume->clustersPastEnd, 0u);
    EXPECT_TRUE(fs.Close());
  }
  EXPECT_FALSE(std::filesystem::exists(path_ + kJournalSuffix));
  ExpectNoWrongBytes(path_, stored, false);
}

// A cluster table whose chain of one deposit runs on into another's (one changed entry): every archive_bench
// command that writes refuses, says why, and leaves the file as it is.
TEST_F(DamageKindsTest, CommandsThatWriteRefuseACrossLinkedArchive) {
  const StoredBytes stored = MakeSmallArchive(path_, 3, 2 * kClusterSize);
  uint32_t last = 0, other = 0;
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    last = FindNode(fs.root.get(), NumberedDeposit(0))->entries.FirstCluster();
    while (fs.volume->fat[last] != kFatEndOfChain) last = fs.volume->fat[last];
    other = FindNode(fs.root.get(), NumberedDeposit(1))->entries.FirstCluster();
    fs.Abandon();
  }
  {
    std::fstream table(path_, std::ios::in | std::ios::out | std::ios::binary);
    table.seekp(kFatOffset + 4 * last);
    const uint8_t link[4] = {static_cast<uint8_t>(other), static_cast<uint8_t>(other >> 8),
                             static_cast<uint8_t>(other >> 16), static_cast<uint8_t>(other >> 24)};
    table.write(reinterpret_cast<const char*>(link), sizeof link);
  }
  std::ifstream before(path_, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  const std::string source = dir_ + "/new.bin";
  std::ofstream(source, std::ios::binary) << std::string(3 * kClusterSize, 'n');
  for (const std::string& args : {"add " + QuotedPath(path_) + " " + QuotedPath(source), "delete " + QuotedPath(path_) + " f2.bin",
                                 "resize " + QuotedPath(path_) + " 8589934592", "defrag " + QuotedPath(path_)}) {
    SCOPED_TRACE(args);
    std::string output;
    EXPECT_EQ(RunArchiveBench(args + " --password pw", &output), 1) << output;
    EXPECT_NE(output.find("refused: the archive is damaged"), std::string::npos) << output;
    EXPECT_NE(output.find("cross link: "), std::string::npos) << output;
    std::ifstream after(path_, std::ios::binary);
    const std::vector<char> now((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(now == bytes) << "the archive was written to";
  }
}

// A resize killed after its move journal was made, the file then cut: finishing the move would carry what lies
// past the cut into the data area as zeros. The open is refused and the journal kept for the whole file.
TEST_F(DamageKindsTest, AMoveJournalOverACutFileIsNotFinished) {
  MakeSmallArchive(path_, 6, 5 * kClusterSize);
  const uint64_t length = std::filesystem::file_size(path_);
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    file_changes::StopAfter(4);  // the epoch stamped and the move journal committed; nothing moved
    fs.allocator->ResizeArchive(2 * kDefaultArchiveSize);
  }
  file_changes::StopAfter(-1);
  ASSERT_TRUE(std::filesystem::exists(path_ + kJournalSuffix));
  ASSERT_EQ(std::filesystem::file_size(path_), length);
  Cut(path_, length - 8 * kClusterSize);
  ArchiveFileSystem fs;
  EXPECT_FALSE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
  EXPECT_EQ(GetLastErrorId(), kIdsArchiveCutOff);
  EXPECT_TRUE(std::filesystem::exists(path_ + kJournalSuffix));
  EXPECT_EQ(std::filesystem::file_size(path_), length - 8 * kClusterSize) << "the cut file was written to";
}

// A folder listing overwritten with bytes that do not parse: the archive opens for writing (the rest is sound),
// check names the folder, and nothing is added to or created in it, since its listing would be written
// anew over what it still holds.
TEST_F(DamageKindsTest, NothingIsWrittenIntoAFolderWhoseListingDoesNotParse) {
  const StoredBytes stored = MakeSmallArchive(path_, 2, kClusterSize);
  uint64_t at = 0;
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    at = ClusterOffset(fs.volume->ClusterCount(), FindNode(fs.root.get(), u"\\sub")->entries.FirstCluster());
    fs.Abandon();
  }
  const std::string junk(kClusterSize, 'J');
  Overwrite(path_, at, junk);
  const std::vector<uint8_t> data = RandomBytes(5000, 3);
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    EXPECT_TRUE(fs.FolderListingDamaged(u"\\sub\\"));
    EXPECT_TRUE(CheckNamesUnreadableListing(fs, u"\\sub"));
    const std::vector<std::pair<const char*, std::function<bool()>>> changes = {
        {"add a file", [&] { return fs.AddFileAt(u"\\sub\\new.bin", StoredDepositInfo(u"\\sub\\new.bin", data)); }},
        {"create a deposit",
         [&] { return fs.CreateDepositEntry(u"\\sub\\empty.bin", StoredDepositInfo(u"\\sub\\empty.bin", {}), 1) != 0; }},
        {"create a folder", [&] { return fs.CreateFolder(u"\\sub\\inner\\"); }},
    };
    for (const auto& [what, change] : changes) {
      SetLastErrorId(0);
      EXPECT_FALSE(change()) << what;
      EXPECT_EQ(GetLastErrorId(), kIdsFolderListingUnreadable) << what;
    }
    EXPECT_TRUE(fs.Close());
  }
  EXPECT_TRUE(ReadBack(path_, at, kClusterSize) == junk) << "the damaged listing was written over";
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
  std::vector<uint8_t> out;
  EXPECT_EQ(fs.ReadDeposit(NumberedDeposit(0), out), stored.at(NumberedDeposit(0)).size());
}

// Without a password clusters are stored plain, so a folder listing overwritten with zeros reads as an empty
// listing. The folder's item details, left in a chain no listing reaches, still name its children: the folder is
// marked as one whose listing cannot be read. A folder that really holds nothing, in a sound archive, stays as
// it is.
TEST_F(DamageKindsTest, AZeroedListingWhoseDetailsNameChildrenIsMarkedDamaged) {
  const std::vector<uint8_t> data = RandomBytes(3000, 5);
  uint64_t at = 0;
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
    ASSERT_TRUE(fs.SetPassword(u""));
    ASSERT_TRUE(fs.CreateFolder(u"\\dir\\") && fs.CreateFolder(u"\\dir\\inner\\") && fs.CreateFolder(u"\\bare\\"));
    for (const char16_t* where : {u"\\dir\\a.bin", u"\\dir\\b.bin", u"\\dir\\c.bin"}) {
      ASSERT_TRUE(fs.AddFileAt(where, StoredDepositInfo(where, data)));
    }
    // A folder listing nothing at all, not even item details.
    ASSERT_TRUE(fs.DeleteDeposit(std::u16string(u"\\bare\\") + kItemDetailDepositName));
    ASSERT_TRUE(fs.Close());
  }
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"")));
    EXPECT_FALSE(fs.FolderListingDamaged(u"\\bare\\")) << "a sound empty folder was marked";
    std::vector<EntryFinding> findings;
    ASSERT_TRUE(fs.CheckEntries(findings));
    EXPECT_TRUE(findings.empty());
    EXPECT_TRUE(fs.AddFileAt(u"\\bare\\new.bin", StoredDepositInfo(u"\\bare\\new.bin", data)));
    EXPECT_TRUE(fs.DeleteDeposit(u"\\bare\\new.bin"));
    at = ClusterOffset(fs.volume->ClusterCount(), FindNode(fs.root.get(), u"\\dir")->entries.FirstCluster());
    ASSERT_TRUE(fs.Close());
  }
  const std::string zeros(kClusterSize, '\0');
  Overwrite(path_, at, zeros);
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"")));
  EXPECT_TRUE(fs.FolderListingDamaged(u"\\dir\\"));
  EXPECT_TRUE(CheckNamesUnreadableListing(fs, u"\\dir"));
  SetLastErrorId(0);
  EXPECT_FALSE(fs.AddFileAt(u"\\dir\\new.bin", StoredDepositInfo(u"\\dir\\new.bin", data)));
  EXPECT_EQ(GetLastErrorId(), kIdsFolderListingUnreadable);
  ASSERT_TRUE(fs.Close());
  EXPECT_TRUE(ReadBack(path_, at, kClusterSize) == zeros) << "a new listing was written over the damaged one";
  std::string output;
  EXPECT_EQ(RunArchiveBench("extract " + QuotedPath(path_) + " " + QuotedPath(dir_ + "/out"), &output), 1) << output;
  EXPECT_NE(output.find("not extracted: \\dir\\: the folder's listing cannot be read"), std::string::npos) << output;
}

namespace {

// What one kind of damage must come to at each step a user meets it: the open, check, the repair the open runs
// (cross links copied, lost clusters freed only where nothing may be lost) and Extract.
struct DamageRow {
  const char* name;
  bool plain = false;  // an archive without a password, whose zeroed clusters read as zeros
  // Damages the closed archive; `first` gives an entry's first cluster as stored, `n` the table's size.
  std::function<void(const std::string& path, const std::function<uint32_t(const std::u16string&)>& first,
                     uint32_t n)>
      damage{};
  bool opens = true;
  uint32_t openError = 0;
  bool readOnly = false;
  std::vector<std::pair<std::u16string, std::string>> checkFinds{};  // path, words of its finding
  size_t crossLinks = 0;         // records the open's check finds
  bool loops = false;            // and they are loops
  std::string lostKeptWhy{};     // the lost-cluster search keeps everything, saying this ("" when it may free)
  std::vector<std::u16string> readAfterRepair{};  // deposits that must read back whole once the repair is done
  std::vector<std::pair<std::u16string, std::string>> notExtracted{};  // path, words of its extract line
  std::pair<std::u16string, std::string> checkAfterRepair{};  // what check says once the repair is done
};

void PatchTable(const std::string& path, uint32_t cluster, uint32_t value) {
  const uint8_t link[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  Overwrite(path, kFatOffset + 4ull * cluster, std::string(reinterpret_cast<const char*>(link), sizeof link));
}

std::set<uint32_t> UsedClusters(const ArchiveFileSystem& fs) {
  std::set<uint32_t> used;
  for (uint32_t c = kFirstCluster; c < fs.volume->fat.size(); ++c)
    if (fs.volume->fat[c] != kFatFree) used.insert(c);
  return used;
}

bool Finds(const std::vector<EntryFinding>& findings, const std::u16string& path, const std::string& words) {
  return std::any_of(findings.begin(), findings.end(), [&](const EntryFinding& f) {
    return f.path == path && f.problem.find(words) != std::string::npos;
  });
}

// Some line of `output` starts with `lead` and holds `words`.
bool SaysOf(const std::string& output, const std::string& lead, const std::string& words) {
  for (size_t at = output.find(lead); at != std::string::npos; at = output.find(lead, at + 1)) {
    if ((at == 0 || output[at - 1] == '\n') && output.substr(at, output.find('\n', at) - at).find(words) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST_F(DamageKindsTest, EachDamageIsToldForWhatItIsAndNoRepairMakesItWorse) {
  const auto zeroCluster = [](const std::string& p, uint32_t n, uint32_t c) {
    Overwrite(p, ClusterOffset(n, c), std::string(kClusterSize, '\0'));
  };
  const std::vector<DamageRow> rows = {
      {.name = "a chain that loops on itself",
       .damage = [](const std::string& p, const auto& first, uint32_t) { PatchTable(p, first(u"\\f0.bin"), first(u"\\f0.bin")); },
       .checkFinds = {{u"\\f0.bin", "its chain loops back to cluster"}, {u"\\f0.bin", "runs past its chain of 16384 bytes"}},
       .crossLinks = 1,
       .loops = true,
       .lostKeptWhy = "\\f0.bin holds 16384 of its 20000 bytes",
       .readAfterRepair = {u"\\f1.bin", u"\\f2.bin", u"\\sub\\g.bin"},
       .notExtracted = {{u"\\f0.bin", "its chain loops back to cluster"}},
       .checkAfterRepair = {u"\\f0.bin", "its size of 20000 bytes runs past its chain of 16384 bytes"}},
      {.name = "a chain that runs on into another file",
       .damage = [](const std::string& p, const auto& first, uint32_t) { PatchTable(p, first(u"\\f0.bin") + 1, first(u"\\f1.bin")); },
       .checkFinds = {},
       .crossLinks = 2,
       .readAfterRepair = {u"\\f0.bin", u"\\f1.bin", u"\\f2.bin", u"\\sub\\g.bin"},
       .notExtracted = {{u"\\f1.bin", "which an earlier entry holds (a cross link"}}},
      {.name = "a byte of the root listing",
       .damage = [](const std::string& p, const auto&, uint32_t n) {
         const uint64_t at = ClusterOffset(n, kRootCluster) + 40;
         Overwrite(p, at, std::string(1, static_cast<char>(ReadBack(p, at, 1)[0] ^ 0x5A)));
       },
       .readOnly = true,
       .checkFinds = {{u"\\", "the folder's listing cannot be read"}},
       .notExtracted = {{u"\\", "the folder's listing cannot be read"}}},
      {.name = "a listing zeroed alone",
       .plain = true,
       .damage = [zeroCluster](const std::string& p, const auto& first, uint32_t n) { zeroCluster(p, n, first(u"\\dir")); },
       .checkFinds = {{u"\\dir", "the folder's listing cannot be read"}},
       .lostKeptWhy = "the listing of \\dir cannot be read",
       .readAfterRepair = {u"\\top.bin"},
       .notExtracted = {{u"\\dir\\", "the folder's listing cannot be read"}}},
      {.name = "a listing zeroed with its item details",
       .plain = true,
       .damage = [zeroCluster](const std::string& p, const auto& first, uint32_t n) {
         zeroCluster(p, n, first(u"\\dir"));
         zeroCluster(p, n, first(u"\\dir\\pelio_item_detail.deposit"));
       },
       .checkFinds = {{u"\\dir", "the folder's listing cannot be read"}, {u"\\", "holds listing records: a folder lost its listing"}},
       .lostKeptWhy = "holds listing records",
       .readAfterRepair = {u"\\top.bin"},
       .notExtracted = {{u"\\dir\\", "the folder's listing cannot be read"}}},
      {.name = "a cut inside the root listing",
       .damage = [](const std::string& p, const auto&, uint32_t n) { Cut(p, ClusterOffset(n, kRootCluster) + 1000); },
       .opens = false,
       .openError = kIdsArchiveCutOff},
      {.name = "a cut inside a deposit",
       .damage = [](const std::string& p, const auto& first, uint32_t n) { Cut(p, ClusterOffset(n, first(u"\\f2.bin")) + 1000); },
       .readOnly = true,
       .checkFinds = {{u"\\f2.bin", "lies past the end of the file"}},
       .notExtracted = {{u"\\f2.bin", "lies past the end of the file"}}},
  };
  for (const DamageRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    const char16_t* password = row.plain ? u"" : u"pw";
    StoredBytes stored;
    if (row.plain) {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize) && fs.SetPassword(u""));
      // The inner folder is empty: its item details count nothing, only its listing's records are left to tell.
      ASSERT_TRUE(fs.CreateFolder(u"\\dir\\") && fs.CreateFolder(u"\\dir\\inner\\"));
      for (const char16_t* where : {u"\\top.bin", u"\\dir\\a.bin", u"\\dir\\b.bin"}) {
        stored[where] = RandomBytes(20000, static_cast<uint32_t>(stored.size() + 7));
        ASSERT_TRUE(fs.AddFileAt(where, StoredDepositInfo(where, stored[where])));
      }
      ASSERT_TRUE(fs.Close());
    } else {
      stored = MakeSmallArchive(path_, 3, 20000);
    }
    {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(password)));
      std::map<std::u16string, uint32_t> firsts;
      WalkBreadthFirst(fs.root.get(), [&](const FolderItemNode& child, const std::u16string& name, const std::u16string& parent) {
        firsts[ChildPath(parent, name)] = child.entries.FirstCluster();
        return true;
      });
      const auto first = [&](const std::u16string& entry) {
        EXPECT_EQ(firsts.count(entry), 1u) << Utf16ToUtf8(entry);
        return firsts.count(entry) ? firsts.at(entry) : 0;
      };
      const uint32_t n = fs.volume->ClusterCount();
      fs.Abandon();
      row.damage(path_, first, n);
    }
    const uint64_t damagedLength = std::filesystem::file_size(path_);
    const std::string copy = dir_ + "/damaged.cxa";
    std::filesystem::copy_file(path_, copy);
    // Extract, of the damaged archive as a user finds it: only stored bytes reach the disk, the rest is named with
    // why. It runs on a copy, as the repair below changes the archive.
    const std::string out = dir_ + "/out";
    std::string output;
    const std::string pw = row.plain ? "" : " --password pw";
    const int status = RunArchiveBench("extract " + QuotedPath(copy) + " " + QuotedPath(out) + pw, &output);
    EXPECT_EQ(status, row.notExtracted.empty() && row.opens ? 0 : 1) << output;
    EXPECT_EQ(output.find("error 0"), std::string::npos) << output;
    for (const auto& [path, words] : row.notExtracted) {
      EXPECT_TRUE(SaysOf(output, "not extracted: " + Utf16ToUtf8(path) + ": ", words)) << output;
    }
    for (const auto& [where, data] : stored) {
      std::string disk = Utf16ToUtf8(where);
      std::replace(disk.begin(), disk.end(), '\\', '/');
      std::ifstream in(out + disk, std::ios::binary);
      if (!in.is_open()) continue;
      const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_TRUE(back == data) << disk << " was extracted with other bytes";
    }

    // The open, check and the repair the open runs.
    uint64_t repairedBytes = 0;
    {
      ArchiveFileSystem fs;
      SetLastErrorId(0);
      const bool opened = fs.Open(Utf8ToUtf16(path_), NormalizePassword(password));
      ASSERT_EQ(opened, row.opens) << GetLastErrorId();
      if (!opened) {
        EXPECT_EQ(GetLastErrorId(), row.openError);
      } else {
        EXPECT_EQ(fs.volume->readOnly, row.readOnly);
        std::vector<EntryFinding> findings;
        ASSERT_TRUE(fs.CheckEntries(findings));
        for (const auto& [path, words] : row.checkFinds) {
          EXPECT_TRUE(Finds(findings, path, words)) << "check does not say of " << Utf16ToUtf8(path) << ": " << words;
        }
        std::vector<CrossLinkRecord> crossLinks;
        ASSERT_TRUE(fs.CheckCrossLinks(crossLinks));
        EXPECT_EQ(crossLinks.size(), row.crossLinks);
        for (const CrossLinkRecord& r : crossLinks) EXPECT_EQ(r.loops, row.loops);
        const std::set<uint32_t> usedBefore = UsedClusters(fs);
        if (!fs.volume->readOnly) {
          std::set<std::u16string> repaired;
          for (const CrossLinkRecord& r : crossLinks) {
            if (!r.loops && repaired.insert(r.path).second) repairedBytes += (r.entry.Size() + kClusterSize - 1) / kClusterSize * kClusterSize;
          }
          ASSERT_TRUE(RepairCrossLinks(fs, crossLinks));
          ASSERT_TRUE(fs.Flush());
          std::vector<uint32_t> lost;
          std::vector<std::string> kept;
          const bool mayFree = fs.FindLostClusters(lost, &kept);
          if (row.lostKeptWhy.empty()) {
            EXPECT_TRUE(mayFree) << (kept.empty() ? "" : kept.front());
          } else {
            EXPECT_FALSE(mayFree);
            EXPECT_TRUE(lost.empty());
            EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                                    [&](const std::string& why) { return why.find(row.lostKeptWhy) != std::string::npos; }))
                << (kept.empty() ? "nothing said" : kept.front());
          }
          for (uint32_t c : lost) fs.volume->FreeRun({c, c});
          fs.allocator->Rebuild();
          ASSERT_TRUE(fs.Flush());
          std::vector<CrossLinkRecord> after;
          ASSERT_TRUE(fs.CheckCrossLinks(after));
          EXPECT_TRUE(after.empty()) << "the repair left a cross link";
        }
        const std::set<uint32_t> usedAfter = UsedClusters(fs);
        EXPECT_TRUE(std::includes(usedAfter.begin(), usedAfter.end(), usedBefore.begin(), usedBefore.end()))
            << "the repair freed clusters";
        EXPECT_TRUE(fs.Close());
      }
    }
    EXPECT_LE(std::filesystem::file_size(path_), damagedLength + repairedBytes) << "the archive grew past what was repaired";
    if (row.opens && !row.readOnly) {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(password)));
      if (!row.checkAfterRepair.first.empty()) {
        std::vector<EntryFinding> findings;
        ASSERT_TRUE(fs.CheckEntries(findings));
        EXPECT_TRUE(Finds(findings, row.checkAfterRepair.first, row.checkAfterRepair.second));
      }
      for (const std::u16string& where : row.readAfterRepair) {
        std::vector<uint8_t> back;
        EXPECT_EQ(fs.ReadDeposit(where, back), stored.at(where).size()) << Utf16ToUtf8(where);
        EXPECT_TRUE(back == stored.at(where)) << Utf16ToUtf8(where) << " changed";
      }
      fs.Abandon();
    }


  }
}

// A repair told to stop while it copies a large cross-linked deposit gives its copies back and leaves the entry
// pointing where it did: the archive, flushed or not, holds what it held before the repair (the file may have
// taken the part copied so far, in clusters that are free again).
TEST_F(DamageKindsTest, ARepairStoppedInTheMiddleOfACopyLeavesTheArchiveAsItWas) {
  const StoredBytes stored = MakeSmallArchive(path_, 2, 600 * kClusterSize);
  uint32_t f1 = 0, f0 = 0;
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    f0 = FindNode(fs.root.get(), u"\\f0.bin")->entries.FirstCluster();
    f1 = FindNode(fs.root.get(), u"\\f1.bin")->entries.FirstCluster();
    fs.Abandon();
  }
  PatchTable(path_, f1, f0);  // f1.bin runs from its first cluster into all of f0.bin
  const std::string before = ReadBack(path_, 0, std::filesystem::file_size(path_));
  std::vector<uint32_t> lostBefore;  // f1.bin's own clusters after its first
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    ASSERT_TRUE(fs.FindLostClusters(lostBefore));
    std::vector<CrossLinkRecord> found;
    ASSERT_TRUE(fs.CheckCrossLinks(found));
    ASSERT_FALSE(found.empty());
    size_t asks = 0;
    EXPECT_FALSE(RepairCrossLinks(fs, found, [&](size_t, size_t) { return ++asks < 2; }));
    EXPECT_EQ(asks, 2u) << "the copy did not ask again";
    EXPECT_EQ(GetLastErrorId(), 0u);
    EXPECT_EQ(fs.volume->fat[f1], f0);
    EXPECT_TRUE(fs.Close());
  }
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
  std::vector<CrossLinkRecord> found;
  ASSERT_TRUE(fs.CheckCrossLinks(found));
  EXPECT_FALSE(found.empty()) << "the stopped repair took effect";
  std::vector<uint8_t> back;
  EXPECT_EQ(fs.ReadDeposit(u"\\f0.bin", back), stored.at(u"\\f0.bin").size());
  EXPECT_TRUE(back == stored.at(u"\\f0.bin"));
  std::vector<uint32_t> lost;
  ASSERT_TRUE(fs.FindLostClusters(lost));
  EXPECT_EQ(lost, lostBefore) << "the copies were not given back";
  fs.Abandon();
  EXPECT_LE(std::filesystem::file_size(path_), before.size() + 600 * kClusterSize);
}

// The file system object outlives its archives: after one whose root listing was damaged, the next archive it
// creates is sound and takes changes.
TEST_F(DamageKindsTest, AfterADamagedRootTheNextArchiveIsCreatedSound) {
  MakeSmallArchive(path_, 1, 100);
  uint64_t at = 0;
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    at = ClusterOffset(fs.volume->ClusterCount(), kRootCluster) + 40;
    fs.Abandon();
  }
  Overwrite(path_, at, std::string(1, static_cast<char>(ReadBack(path_, at, 1)[0] ^ 0x5A)));
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
  ASSERT_TRUE(fs.volume->rootListingDamaged);
  EXPECT_TRUE(fs.Close());
  ASSERT_TRUE(fs.Create(Utf8ToUtf16(dir_ + "/next.cxa"), kDefaultArchiveSize)) << GetLastErrorId();
  EXPECT_FALSE(fs.volume->readOnly);
  EXPECT_TRUE(fs.CreateFolder(u"\\new\\"));
  EXPECT_TRUE(fs.Close());
}
