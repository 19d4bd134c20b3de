// A session that only reads an archive leaves its file as it found it: backup and sync tools that go by the
// modification time, and media that count writes, must not see a change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "StoredDepositInfo.h"
#include "VolumeFixture.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/PasswordNormalize.h"

namespace {

class ReadingSessionTest : public VolumeFixture {};

TEST_F(ReadingSessionTest, ReadingAndClosingWritesNothing) {
  const std::vector<uint8_t> data = RandomBytes(3 * kClusterSize + 17, 9);
  const std::string key = NormalizePassword(u"pw");
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "with a password" : "without");
    {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
      if (encrypted) { ASSERT_TRUE(fs.SetPassword(u"pw")); }
      ASSERT_TRUE(fs.CreateFolder(u"\\f\\"));
      ASSERT_TRUE(fs.AddFile(StoredDepositInfo(u"a.bin", data), std::u16string_view(u"\\f\\")));
      ASSERT_TRUE(fs.Close());
    }
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), old, 0), 0);
    {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), encrypted ? key : std::string()));
      std::vector<uint8_t> out;
      EXPECT_EQ(fs.ReadDeposit(u"\\f\\a.bin", out), data.size());
      EXPECT_TRUE(fs.FolderExists(u"\\f\\"));
      ASSERT_TRUE(fs.Flush());
      ASSERT_TRUE(fs.Close());
    }
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec);
    std::remove(path_.c_str());
  }
}

}  // namespace
