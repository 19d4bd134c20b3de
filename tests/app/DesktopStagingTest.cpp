/*
 * Exercises the staging of plain copies on a real disk and the text forms in which their paths are
 * handed over. A DesktopStaging object owns one private folder and removes it when destroyed,
 * while RemoveStaleStagingFolders clears what crashed runs left, telling them from live ones by
 * the lock file. The list functions are checked in both directions, including entries that must be
 * dropped.
 */
#include "app/transfer/DesktopStaging.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

// lstat looks at a link itself and not at what it points to. The mask drops the file type and
// keeps the permission bits.
mode_t Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

}  // namespace

// The inner block ends the staging object's life, so its path is copied out first. Trip must be
// staged before Trip\x.png; Nope\x is refused because no such folder was staged.
TEST(DesktopStaging, PrivateFilesGoneAfterwards) {
  const std::string base = std::filesystem::temp_directory_path();
  std::string folder;
  {
    DesktopStaging staging(base);
    const std::vector<uint8_t> data = {1, 2, 3};
    ASSERT_TRUE(staging.StageFile(u"a b%.jpg", data));
    ASSERT_TRUE(staging.StageFolder(u"Trip"));
    ASSERT_TRUE(staging.StageFile(u"Trip\\x.png", data));
    folder = staging.Path();
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(folder + "/a b%.jpg"), 0600u);
    EXPECT_EQ(Mode(folder + "/Trip"), 0700u);
    EXPECT_EQ(Mode(folder + "/Trip/x.png"), 0600u);
    EXPECT_EQ(staging.TopLevel(), (std::vector<std::string>{folder + "/a b%.jpg", folder + "/Trip"}));
    // Names that would leave the folder, and a second file of the same name, are refused.
    for (const char16_t* bad : {u"..\\x", u"a/b", u"\\abs", u"a b%.jpg", u"Nope\\x"}) {
      EXPECT_FALSE(staging.StageFile(bad, data)) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    }
    // Removal must delete this link itself without following it, or it would empty /etc.
    std::filesystem::create_symlink("/etc", folder + "/link");
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::exists("/etc/hostname") || std::filesystem::exists("/etc/passwd"));
}

TEST(DesktopStaging, StartSweepsFoldersOfEndedRunsOnly) {
  char pattern[] = "/tmp/cofrix-sweep-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string base = pattern;
  // A run that crashed: its folder, with a nested plain copy, and a lock file nobody holds.
  const std::string stale = base + "/" + std::string(kStagingFolderPrefix) + "crashed";
  std::filesystem::create_directories(stale + "/Trip");
  std::ofstream(stale + "/Trip/secret.txt") << "plain text";
  std::ofstream(stale + "/.cofrix-staging.lock");
  std::filesystem::create_directories(base + "/unrelated");
  {
    DesktopStaging live(base);
    ASSERT_TRUE(live.StageFile(u"a.txt", std::vector<uint8_t>{1}));
    // Exactly one folder goes: the crashed one. The live folder's lock is held, and unrelated
    // lacks the prefix.
    EXPECT_EQ(RemoveStaleStagingFolders(base), 1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live.Path() + "/a.txt"));  // another running program's transfer stays
    EXPECT_TRUE(std::filesystem::exists(base + "/unrelated"));
  }
  std::filesystem::remove_all(base);
}

TEST(DesktopStaging, UriListsBothWays) {
  const std::vector<std::string> paths = {"/tmp/a b%.jpg", "/tmp/ü/x#1"};
  const std::string list = MakeUriList(paths);
  EXPECT_EQ(list, "file:///tmp/a%20b%25.jpg\r\nfile:///tmp/%C3%BC/x%231\r\n");
  // Only the two local paths survive; the comment, the web address, the other host and the
  // incomplete escape are dropped. Lines may end with or without a carriage return.
  EXPECT_EQ(ParseUriList("# comment\r\n" + list + "http://example.org/x\nfile://otherhost/y\nfile:///bad%2\n"),
            paths);
  bool cut = false;
  EXPECT_EQ(ParseGnomeCopiedFiles(MakeGnomeCopiedFiles(paths, true), cut), paths);
  EXPECT_TRUE(cut);
  EXPECT_EQ(ParseGnomeCopiedFiles("copy\nfile://localhost/etc/x", cut), std::vector<std::string>{"/etc/x"});
  EXPECT_FALSE(cut);
  // Only copy and cut are accepted as the first line, so this list yields nothing.
  EXPECT_TRUE(ParseGnomeCopiedFiles("move\nfile:///etc/x", cut).empty());
  std::string path;
  // A decoded zero byte would end the path early in C calls.
  EXPECT_FALSE(DiskPathFromUri("file:///a%00b", path));
}
