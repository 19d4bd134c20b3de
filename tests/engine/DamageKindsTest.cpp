// Damage the open must tell about: a file cut off beside the journal of a killed session (at several points), a
// cut inside the root listing, and a crash's journal that did not come along. Each opens read only or is refused
// with its own message, and nothing extracted differs from what was stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "BenchCommand.h"
#include "SmallArchive.h"
#include "engine/base/LastError.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/tree/FolderTree.h"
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
    if (someLost) { EXPECT_EQ(status, 1) << output; }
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
        if (want.notice == kIdsJournalMissing) { EXPECT_EQ(fs.volume->missingJournal, open + kJournalSuffix); }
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
