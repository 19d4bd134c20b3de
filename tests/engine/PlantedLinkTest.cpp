// Links planted on the disk lead nothing astray: archive_bench's extract never follows a link to a folder in
// its output, and an add stores the regular file its walk saw or nothing, never what a link swapped in points to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "BenchCommand.h"
#include "SmallArchive.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/PasswordNormalize.h"

class PlantedLink : public VolumeFixture {
 protected:
  void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(PlantedLink, ExtractDoesNotFollowALinkToAFolderInItsOutput) {
  const StoredBytes stored = MakeSmallArchive(path_, 2, kClusterSize);
  const std::string out = dir_ + "/out", outside = dir_ + "/outside";
  std::filesystem::create_directories(out);
  std::filesystem::create_directories(outside);
  std::filesystem::create_directory_symlink(outside, out + "/sub");  // where "\sub" goes
  std::string output;
  EXPECT_EQ(RunArchiveBench("extract " + QuotedPath(path_) + " " + QuotedPath(out) + " --password pw", &output), 1)
      << output;
  EXPECT_TRUE(std::filesystem::is_empty(outside)) << output;
  EXPECT_NE(output.find("not extracted: \\sub: a link or a file of that name is in the way"), std::string::npos)
      << output;
  EXPECT_EQ(std::filesystem::file_size(out + "/f0.bin"), stored.at(NumberedDeposit(0)).size());
}

TEST_F(PlantedLink, AddStoresTheFileTheWalkSawOrNothing) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
  const std::string secret = dir_ + "/secret", file = dir_ + "/file", other = dir_ + "/other";
  WriteText(secret, "not to be stored");
  WriteText(file, "the walked file");
  WriteText(other, "a file put in its place");
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  DepositInfo walked;
  walked.path = Utf8ToUtf16(file);
  walked.size = static_cast<uint64_t>(st.st_size);
  walked.diskDevice = st.st_dev;
  walked.diskInode = st.st_ino;

  // Replaced by another file after the walk, then by a link: neither is read.
  std::filesystem::rename(other, file);
  EXPECT_FALSE(fs.AddFileAt(u"\\swapped.bin", walked));
  std::filesystem::remove(file);
  std::filesystem::create_symlink(secret, file);
  DepositInfo unknown = walked;
  unknown.diskDevice = unknown.diskInode = 0;  // a caller that knows nothing of the walk still gets no link
  EXPECT_FALSE(fs.AddFileAt(u"\\linked.bin", unknown));
  EXPECT_EQ(FindNode(fs.root.get(), u"\\swapped.bin"), nullptr);
  EXPECT_EQ(FindNode(fs.root.get(), u"\\linked.bin"), nullptr);

  // The file the walk saw is stored.
  std::filesystem::remove(file);
  WriteText(file, "the walked file");
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  walked.diskDevice = st.st_dev;
  walked.diskInode = st.st_ino;
  ASSERT_TRUE(fs.AddFileAt(u"\\kept.bin", walked));
  std::vector<uint8_t> back;
  EXPECT_EQ(fs.ReadDeposit(u"\\kept.bin", back), st.st_size);
  EXPECT_EQ(std::string(back.begin(), back.end()), "the walked file");
}
