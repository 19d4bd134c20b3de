// Failures say what happened: a full disk, a write error with the system's reason, a journal path that cannot
// be used, a size below the smallest archive, a name a rename cannot take; archive_bench prints each id with
// its message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "BenchCommand.h"
#include "SmallArchive.h"
#include "engine/base/LastError.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/PasswordNormalize.h"
#include "engine/volume/VolumeJournal.h"

// Provokes failures and compares the reported reason with the expected one. The first two tests
// call ArchiveFileSystem in this process and read GetLastErrorId right after the refused call,
// because the id is shared state that a later failure can replace. The last two run archive_bench
// as a child process and search its output for the id and the text.
class ErrorIds : public VolumeFixture {
 protected:
  std::u16string Path() const { return Utf8ToUtf16(path_); }
};

TEST_F(ErrorIds, AJournalPathThatIsAFolderOrALinkIsNamed) {
  MakeSmallArchive(path_, 1, kClusterSize);
  const std::string journal = path_ + kJournalSuffix;
  const std::string target = dir_ + "/elsewhere";
  std::filesystem::create_directory(target);
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a folder");
    // In the second round this clears the first round's folder, as creating the link over an
    // existing path would throw. A missing path is no error here.
    std::filesystem::remove_all(journal);
    if (link) {
      std::filesystem::create_symlink(target, journal);
    } else {
      std::filesystem::create_directory(journal);
    }
    ArchiveFileSystem fs;
    EXPECT_FALSE(fs.Open(Path(), NormalizePassword(u"pw")));
    EXPECT_EQ(GetLastErrorId(), kIdsJournalUnusable);
  }
}

TEST_F(ErrorIds, BelowTheSmallestSizeAndBadRenamesHaveTheirOwnIds) {
  ArchiveFileSystem fs;
  EXPECT_FALSE(fs.Create(Path(), kMinArchiveSize - 1));
  EXPECT_EQ(GetLastErrorId(), kIdsBelowMinimumSize);
  // A refused size must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(path_));

  MakeSmallArchive(path_, 2, kClusterSize);
  ASSERT_TRUE(fs.Open(Path(), NormalizePassword(u"pw")));
  const std::u16string f0 = NumberedDeposit(0);
  const std::pair<std::u16string, uint32_t> renames[] = {
      {u"", kIdsNameUnusable},
      {u"a\\b.bin", kIdsNameUnusable},
      {u"..", kIdsNameUnusable},
      {u"tab\tname", kIdsNameUnusable},
      {std::u16string(kItemDetailDepositName), kIdsNameUnusable},
      {u"f1.bin", kIdsDepositAlreadyExists},
      {u"SUB", kIdsDepositAlreadyExists},
  };
  for (const auto& [name, id] : renames) {
    // The first five rows expect the same id, so without the reset an id left by one row could
    // hide a rename that set none.
    SetLastErrorId(0);
    EXPECT_FALSE(fs.RenameEntry(f0, name, nullptr, 0, nullptr, 0)) << Utf16ToUtf8(name);
    EXPECT_EQ(GetLastErrorId(), id) << Utf16ToUtf8(name);
  }
  EXPECT_NE(FindNode(fs.root.get(), f0), nullptr);
}

TEST_F(ErrorIds, ArchiveBenchPrintsTheMessageBesideTheId) {
  std::string output;
  EXPECT_NE(RunArchiveBench("create " + QuotedPath(path_) + " --size 1000", &output), 0);
  EXPECT_NE(output.find("error 727: An archive must be at least 4294935552 bytes"), std::string::npos) << output;
  RunArchiveBench("--help", &output);
  // The help wraps inside the sentence, so the expected string holds the line break and the
  // indentation; a new column width in the help must be repeated here.
  EXPECT_NE(output.find("at\n                                                 least 4294935552"), std::string::npos)
      << output;
}

// A real full disk: a small file system in a mount namespace of its own.
TEST_F(ErrorIds, AFullDiskIsCalledAFullDisk) {
  std::string output;
  // Mounting needs root, which -r grants by mapping the user inside a new user namespace; -m keeps
  // the mount invisible outside it.
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no user and mount namespaces here";
  const std::string media = dir_ + "/media", big = dir_ + "/big.bin";
  std::filesystem::create_directory(media);
  {
    const std::vector<uint8_t> data = RandomBytes(12 << 20, 3);
    FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  const std::string bench = QuotedPath(ArchiveBenchPath()), archive = QuotedPath(media + "/a.cxa");
  // Exit codes 99 and 98 tell a failed mount or create from the failure under test. The closing
  // echo lets the script end with 0 even when add fails, and the backslash keeps the outer shell
  // from expanding $? before the inner one has run add.
  const std::string script = "mount -t tmpfs -o size=6m tmpfs " + media + " || exit 99; " + bench + " create " +
                             archive + " || exit 98; " + bench + " add " + archive + " " + QuotedPath(big) +
                             "; echo add=\\$?";
  FILE* pipe = ::popen(("unshare -rm sh -c \"" + script + "\" 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << output;
  EXPECT_NE(output.find("add=1"), std::string::npos) << output;
  EXPECT_NE(output.find("error 724: The disk is full"), std::string::npos) << output;
  EXPECT_EQ(output.find("error 274"), std::string::npos) << output;
}
