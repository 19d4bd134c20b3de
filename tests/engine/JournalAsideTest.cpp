// Journals that must not be applied: one left by a killed flush beside a copy of its archive that changed
// since, and one damaged after its commits were made. Each is put aside under its own name, the archive is left
// as it is, and the open says which it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchCommand.h"
#include "StoredDepositInfo.h"
#include "VolumeFixture.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/VolumeJournal.h"

namespace {

struct File {
  std::u16string path;
  std::vector<uint8_t> data;
};

std::vector<File> Files(const std::u16string& folder, const std::string& stem, int count, uint32_t seed) {
  std::vector<File> files;
  for (int i = 0; i < count; ++i) {
    files.push_back({folder + Utf8ToUtf16(stem + std::to_string(i) + ".bin"), RandomBytes(30000 + 997 * i, seed + i)});
  }
  return files;
}

bool Store(ArchiveFileSystem& fs, const File& f) {
  const size_t slash = f.path.rfind(u'\\');
  return fs.AddFile(StoredDepositInfo(f.path.substr(slash + 1), f.data), std::u16string_view(f.path).substr(0, slash + 1));
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The offset after the last byte of the file that is not zero (where the log's written part ends).
uint64_t WrittenEnd(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<uint8_t> bytes(kJournalSlotOffset);
  const ssize_t n = fd < 0 ? 0 : ::pread(fd, bytes.data(), bytes.size(), 0);
  if (fd >= 0) ::close(fd);
  for (ssize_t i = n; i-- > 0;) {
    if (bytes[static_cast<size_t>(i)] != 0) return static_cast<uint64_t>(i) + 1;
  }
  return 0;
}

class JournalAsideTest : public VolumeFixture {
 protected:
  std::u16string Path() const { return Utf8ToUtf16(path_); }
  std::string Journal() const { return path_ + kJournalSuffix; }

  // Opens the archive: it opens, its checks are clean and it holds exactly `present` (and none of `absent`).
  void ExpectArchive(const std::vector<const std::vector<File>*>& present, const std::vector<File>& absent,
                     uint32_t notice) {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path(), std::string()));
    EXPECT_EQ(fs.volume->journalNotice, notice);
    std::vector<CrossLinkRecord> crossLinks;
    std::vector<BadFolderRecord> badFolders;
    ASSERT_TRUE(fs.CheckCrossLinks(crossLinks) && fs.CheckFolderStructure(badFolders));
    EXPECT_TRUE(crossLinks.empty());
    EXPECT_TRUE(badFolders.empty());
    std::vector<uint8_t> out;
    for (const auto* list : present) {
      for (const File& f : *list) {
        ASSERT_EQ(fs.ReadDeposit(f.path, out), f.data.size()) << Utf16ToUtf8(f.path);
        EXPECT_TRUE(out == f.data) << Utf16ToUtf8(f.path);
      }
    }
    for (const File& f : absent) {
      DirectoryEntrySet e;
      EXPECT_FALSE(GetEntryByPath(fs.root.get(), f.path, e)) << Utf16ToUtf8(f.path);
    }
    ASSERT_TRUE(fs.Close());
  }

  void Create(const std::vector<File>& files) {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    ASSERT_TRUE(fs.CreateFolder(u"\\f\\"));
    for (const File& f : files) ASSERT_TRUE(Store(fs, f));
    ASSERT_TRUE(fs.Close());
  }
};

TEST_F(JournalAsideTest, JournalOfAnotherStateOfTheArchiveIsKeptAsideUnapplied) {
  const std::vector<File> base = Files(u"\\f\\", "base", 3, 100), lost = Files(u"\\f\\", "crashed", 2, 200),
                          since = Files(u"\\f\\", "since", 2, 300);
  Create(base);
  const std::string backup = dir_ + "/backup.cxa";
  ASSERT_EQ(std::system(("cp --sparse=always '" + path_ + "' '" + backup + "'").c_str()), 0);
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path(), std::string()));
    for (const File& f : lost) ASSERT_TRUE(Store(fs, f) && fs.Flush());
    file_changes::StopAfter(0);  // killed: nothing more reaches the files, the journal stays
  }
  file_changes::StopAfter(-1);
  ASSERT_TRUE(Exists(Journal()));
  {
    // The copy is changed elsewhere, then put back in place of the archive; the killed session's journal stays.
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(backup), std::string()));
    for (const File& f : since) ASSERT_TRUE(Store(fs, f));
    ASSERT_TRUE(fs.Close());
  }
  ASSERT_EQ(::rename(backup.c_str(), path_.c_str()), 0);
  ExpectArchive({&base, &since}, lost, kIdsJournalStale);
  EXPECT_FALSE(Exists(Journal()));
  EXPECT_TRUE(Exists(Journal() + kStaleJournalSuffix));
  // Put aside once: the next open has nothing to say.
  ExpectArchive({&base, &since}, lost, 0);
}

TEST_F(JournalAsideTest, EveryBenchCommandSaysItPutTheJournalAside) {
  Create(Files(u"\\f\\", "base", 2, 600));
  const std::string backup = dir_ + "/backup.cxa", savedJournal = dir_ + "/saved-journal";
  ASSERT_EQ(std::system(("cp --sparse=always '" + path_ + "' '" + backup + "'").c_str()), 0);
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path(), std::string()));
    for (const File& f : Files(u"\\f\\", "crashed", 2, 700)) ASSERT_TRUE(Store(fs, f) && fs.Flush());
    file_changes::StopAfter(0);
  }
  file_changes::StopAfter(-1);
  ASSERT_EQ(::rename(Journal().c_str(), savedJournal.c_str()), 0);
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(backup), std::string()));
    for (const File& f : Files(u"\\f\\", "since", 1, 800)) ASSERT_TRUE(Store(fs, f));
    ASSERT_TRUE(fs.Close());
  }
  for (const char* command : {"check", "defrag", "passwd", "list", "extract"}) {
    SCOPED_TRACE(command);
    // Each command finds the changed copy in the archive's place and the killed session's journal beside it.
    ASSERT_EQ(std::system(("cp --sparse=always '" + backup + "' '" + path_ + "' && cp '" + savedJournal + "' '" +
                           Journal() + "' && rm -f '" + Journal() + kStaleJournalSuffix + "'").c_str()),
              0);
    const std::string args = std::string(command) + " '" + path_ + "'" +
                             (std::string(command) == "passwd" ? " --new-password pw"
                              : std::string(command) == "extract" ? " '" + dir_ + "/out'" : "");
    std::string output;
    EXPECT_EQ(RunArchiveBench(args, &output), 1) << output;
    EXPECT_NE(output.find("was of another state of the archive and not applied; kept as " + path_ + kJournalSuffix),
              std::string::npos)
        << output;
    EXPECT_TRUE(Exists(Journal() + kStaleJournalSuffix));
  }
}

TEST_F(JournalAsideTest, DamagedCommitIsNeitherAppliedNorDiscarded) {
  // A bit flipped inside the bytes of the third of four commits, or in the head of its first record.
  struct Flip {
    const char* where;
    bool inHead;
  };
  for (const Flip flip : {Flip{"in a record's bytes", false}, Flip{"in a record's head", true}}) {
    SCOPED_TRACE(flip.where);
    const std::vector<File> base = Files(u"\\f\\", "base", 20, 400), added = Files(u"\\f\\", "added", 4, 500);
    std::remove((Journal() + kDamagedJournalSuffix).c_str());
    Create(base);
    std::vector<uint64_t> ends;
    {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Open(Path(), std::string()));
      for (const File& f : added) {
        ASSERT_TRUE(Store(fs, f) && fs.Flush());
        ends.push_back(WrittenEnd(Journal()));
      }
      file_changes::StopAfter(0);
    }
    file_changes::StopAfter(-1);
    ASSERT_LT(ends[1] + 64, ends[2]);
    // The commit record's last bytes are zeros: the third commit's first head starts a few bytes after ends[1].
    const uint64_t at = flip.inHead ? ends[1] + 8 : (ends[1] + ends[2]) / 2;
    const int fd = ::open(Journal().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint8_t byte = 0;
    ASSERT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(at)), 1);
    byte ^= 0x10;
    ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(at)), 1);
    ::close(fd);
    // The archive holds every commit already (the killed process wrote them); replaying the two before the
    // damaged one would put older listings back over newer ones.
    ExpectArchive({&base, &added}, {}, kIdsJournalDamaged);
    EXPECT_FALSE(Exists(Journal()));
    EXPECT_TRUE(Exists(Journal() + kDamagedJournalSuffix));
    if (HasFailure()) return;
  }
}

}  // namespace
