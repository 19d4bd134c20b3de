// An archive that cannot be written (read-only media, a folder that takes no journal) opens read only:
// browsing, reading, the checks and the extract work, every change is refused with its own message and the
// file stays as it was; a journal that still has to be applied makes the read-only open refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "BenchCommand.h"
#include "SmallArchive.h"
#include "engine/base/LastError.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/volume/ClusterAllocator.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/PasswordNormalize.h"
#include "engine/volume/VolumeJournal.h"

namespace {

// Checks how an archive behaves when it may not be written, by two routes. Two tests build an
// archive normally, then put NeverWritable in place of ArchiveVolume::canWrite and open it in this
// process. The third makes the folder truly read only and runs the bench program through RunShell,
// judging it by its printed output. The order matters throughout: building needs a writable file,
// so the restriction comes after it.
bool NeverWritable(const std::string&) { return false; }

// Size and modification time, down to nanoseconds, so that a rewrite leaving the size alone can
// still show.
struct FileStamp {
  uint64_t size = 0;
  int64_t seconds = 0, nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  // EXPECT, as ASSERT cannot be used in a function that returns a value; after a failed stat the
  // stamp is all zeros.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// The exit status of a shell command, its output in `output`.
int RunShell(const std::string& command, std::string& output) {
  // The redirect is appended as text and would cover only the last command of a list; the callers
  // pass a single unshare command, whose children inherit it.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  output.clear();
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A command ended by a signal has no exit status and gives -1, as does a pipe that could not be
  // opened.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The write probe is static and so shared by the tests of the process. The fixture saves it on
// construction and puts it back in TearDown, which runs even when an ASSERT leaves the test early.
class ReadOnlyArchive : public VolumeFixture {
 protected:
  void TearDown() override {
    ArchiveVolume::canWrite = writable_;
    VolumeFixture::TearDown();
  }
  std::u16string Path() const { return Utf8ToUtf16(path_); }
  bool (*const writable_)(const std::string&) = ArchiveVolume::canWrite;
};

TEST_F(ReadOnlyArchive, ReadsEverythingAndRefusesEveryChange) {
  const StoredBytes stored = MakeSmallArchive(path_, 3, 3 * kClusterSize);
  const FileStamp before = StampOf(path_);
  // Swapped only now, since making the archive above has to write.
  ArchiveVolume::canWrite = NeverWritable;
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Path(), NormalizePassword(u"pw")));
  EXPECT_TRUE(fs.volume->readOnly);
  for (const auto& [path, data] : stored) {
    std::vector<uint8_t> back;
    EXPECT_EQ(fs.ReadDeposit(path, back), data.size()) << Utf16ToUtf8(path);
    EXPECT_EQ(back, data);
  }
  std::vector<CrossLinkRecord> links;
  std::vector<EntryFinding> findings;
  EXPECT_TRUE(fs.CheckCrossLinks(links));
  EXPECT_TRUE(fs.CheckEntries(findings));
  EXPECT_TRUE(links.empty() && findings.empty());

  const std::vector<uint8_t> data(100, 7);
  // The deletion aims at f0 and the later changes at f1, so f0 still being in the tree afterwards
  // shows that the refused deletion left it alone.
  const std::u16string f0 = NumberedDeposit(0), f1 = NumberedDeposit(1);
  // Each change is brought to one bool, true for done; WriteDeposit returns a number, so anything
  // but 0 counts as done.
  const std::pair<const char*, std::function<bool()>> changes[] = {
      {"add", [&] { return fs.AddFileAt(u"\\new.bin", StoredDepositInfo(u"\\new.bin", data)); }},
      {"new folder", [&] { return fs.CreateFolder(u"\\other\\"); }},
      {"delete", [&] { return fs.DeleteDeposit(f0); }},
      {"delete folder", [&] { return fs.DeleteFolder(u"\\sub\\"); }},
      {"rename", [&] { return fs.RenameEntry(f1, u"renamed.bin", nullptr, 0, nullptr, 0); }},
      {"write", [&] { return fs.WriteDeposit(f1, data.data(), data.size(), 0, false) != 0; }},
      {"resize deposit", [&] { return fs.ResizeDeposit(f1, 10); }},
      {"item details", [&] { return fs.SetItemDetail(f1, StoredDepositInfo(f1, data)); }},
      {"defragment", [&] { return fs.Defragment(); }},
      {"password", [&] { return fs.ChangePassword(NormalizePassword(u"new")); }},
      {"archive space", [&] { return fs.allocator->ResizeArchive(2 * kDefaultArchiveSize); }},
  };
  for (const auto& [what, change] : changes) {
    // Cleared before each change, or the error of the previous refusal would pass for this one's.
    SetLastErrorId(0);
    EXPECT_FALSE(change()) << what;
    EXPECT_EQ(GetLastErrorId(), kIdsArchiveReadOnly) << what;
  }
  EXPECT_EQ(FindNode(fs.root.get(), u"\\new.bin"), nullptr);
  EXPECT_NE(FindNode(fs.root.get(), f0), nullptr);
  EXPECT_TRUE(fs.Close());
  // Compared after Close, so that a write made while closing would be caught as well.
  EXPECT_EQ(StampOf(path_), before);
  EXPECT_FALSE(std::filesystem::exists(path_ + kJournalSuffix));
}

TEST_F(ReadOnlyArchive, RefusesWhileAJournalWaitsToBeApplied) {
  MakeSmallArchive(path_, 2, kClusterSize);
  const std::vector<uint8_t> data = RandomBytes(3 * kClusterSize, 5);
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path(), NormalizePassword(u"pw")));
    // Added before the stop is set, so that the count of 5 begins with the flush.
    ASSERT_TRUE(fs.AddFileAt(u"\\late.bin", StoredDepositInfo(u"\\late.bin", data)));
    file_changes::StopAfter(5);  // the epoch's stamp and the journal are written, nothing applied: the process dies
    fs.Flush();
  }
  // Lifted only after the block, so the file system object is also destroyed under the stop; the
  // open below that applies the journal needs it gone.
  file_changes::StopAfter(-1);
  const std::string journal = path_ + kJournalSuffix;
  ASSERT_TRUE(std::filesystem::exists(journal));
  ArchiveVolume::canWrite = NeverWritable;
  ArchiveFileSystem fs;
  EXPECT_FALSE(fs.Open(Path(), NormalizePassword(u"pw")));
  EXPECT_EQ(GetLastErrorId(), kIdsJournalNeedsReplay);
  EXPECT_TRUE(std::filesystem::exists(journal));  // kept for an open that can apply it
  // Put back here rather than left to TearDown, as the same object now opens the archive again,
  // this time able to write.
  ArchiveVolume::canWrite = writable_;
  ASSERT_TRUE(fs.Open(Path(), NormalizePassword(u"pw")));
  std::vector<uint8_t> back;
  // The flush that should have stored this deposit was cut off, so finding it shows that the open
  // applied the journal.
  EXPECT_EQ(fs.ReadDeposit(u"\\late.bin", back), data.size());
  EXPECT_EQ(back, data);
}

// The real thing: a read-only bind mount in a user and mount namespace of its own.
TEST_F(ReadOnlyArchive, OnAReadOnlyMountListCheckAndExtractWorkAndChangesAreRefused) {
  std::string output;
  // A trial run with a harmless command: where the system does not permit such namespaces, the
  // test is skipped rather than failed.
  if (RunShell("unshare -rm true", output) != 0) GTEST_SKIP() << "no user and mount namespaces here: " << output;
  const std::string media = dir_ + "/media";
  std::filesystem::create_directory(media);
  // The archive gets a folder of its own because the whole folder turns read only, while the
  // extract still has to write to "out" beside it.
  path_ = media + "/ro.cxa";
  const StoredBytes stored = MakeSmallArchive(path_, 3, 2 * kClusterSize);
  const std::string bench = QuotedPath(ArchiveBenchPath()), archive = QuotedPath(path_);
  // The folder is bound onto itself and then remounted read only, which holds inside the namespace
  // only. "\$" keeps the outer shell from expanding what the inner one must. The extract precedes
  // the add, which takes the extracted folder as its source.
  const std::string script = "mount --bind " + media + " " + media + " && mount -o remount,bind,ro " + media + " " +
                             media + " || exit 99; " + "for c in list check; do " + bench + " \\$c " + archive +
                             " --password pw >/dev/null; echo \\$c=\\$?; done; " + bench + " extract " + archive + " " +
                             QuotedPath(dir_ + "/out") + " --password pw; echo extract=\\$?; " + bench + " add " +
                             archive + " " + QuotedPath(dir_ + "/out") + " --password pw; echo add=\\$?; " + bench +
                             " delete " + archive + " f0.bin --password pw; echo delete=\\$?";
  // The script ends with an echo, so 0 says only that it ran through; a failed mount gives 99. The
  // commands' own results are in the echoed lines.
  ASSERT_EQ(RunShell("unshare -rm sh -c \"" + script + "\"", output), 0) << output;
  for (const char* ok : {"list=0", "check=0", "extract=0"}) EXPECT_NE(output.find(ok), std::string::npos) << output;
  for (const char* refused : {"add=1", "delete=1"}) EXPECT_NE(output.find(refused), std::string::npos) << output;
  EXPECT_NE(output.find("error 722: The archive is open read only"), std::string::npos) << output;
  for (const auto& [path, data] : stored) {
    // A stored path such as "\f0.bin" becomes "/f0.bin", ready to follow the output folder's name.
    std::string disk = Utf16ToUtf8(path);
    std::replace(disk.begin(), disk.end(), '\\', '/');
    EXPECT_EQ(std::filesystem::file_size(dir_ + "/out" + disk), data.size()) << disk;
  }
  // The mount showed this same folder, so a journal created through it would be visible here.
  EXPECT_FALSE(std::filesystem::exists(path_ + kJournalSuffix));
}
