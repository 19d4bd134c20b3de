// A defragmentation or password change killed before its rename leaves the new file beside the archive; the
// next open removes it, but never the file of a rewrite that is still running (it holds the file's lock).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "SmallArchive.h"
#include "engine/volume/PasswordNormalize.h"

class RewriteLeftover : public VolumeFixture {};

TEST_F(RewriteLeftover, TheNextOpenRemovesTheFilesOfEndedRewritesOnly) {
  MakeSmallArchive(path_, 1, kClusterSize);
  const std::string ended = path_ + ".rewrite-a1B2c3", live = path_ + ".rewrite-Z9y8X7";
  const std::string unrelated = path_ + ".rewrite-toolongname", link = path_ + ".rewrite-link00";
  for (const std::string& p : {ended, live, unrelated}) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
  }
  std::filesystem::create_symlink(unrelated, link);
  // A rewrite in progress elsewhere holds the lock on its file.
  const int holder = ::open(live.c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
  EXPECT_FALSE(std::filesystem::exists(ended));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(unrelated));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  fs.Close();
  ::close(holder);
}
