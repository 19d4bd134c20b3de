// An add with a flush per file under a file-size limit (the shell's `ulimit -f`, with SIGXFSZ ignored so that
// writes past it fail with EFBIG): wherever the limit falls, the archive opens as after the last flush that
// was reported, its checks are clean and everything stored before is intact.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchCommand.h"
#include "StoredDepositInfo.h"
#include "VolumeFixture.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/tree/FolderTree.h"

namespace {

class FileSizeLimitTest : public VolumeFixture {};

// archive_bench with `args` under a file-size limit of `kib` KiB; its exit status, stdout and stderr in `output`.
int RunLimited(uint64_t kib, const std::string& args, std::string& output) {
  const std::string command =
      "trap '' XFSZ; ulimit -f " + std::to_string(kib) + "; exec '" + ArchiveBenchPath() + "' " + args;
  FILE* pipe = ::popen(("bash -c \"" + command + "\" 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  return ::pclose(pipe);
}

TEST_F(FileSizeLimitTest, EveryLimitLeavesTheLastReportedFlush) {
  const std::string base = dir_ + "/base.cxa", source = dir_ + "/source";
  std::vector<std::vector<uint8_t>> before;
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Utf8ToUtf16(base), kDefaultArchiveSize));
    for (int i = 0; i < 3; ++i) {
      before.push_back(RandomBytes(50000, 10 + i));
      ASSERT_TRUE(fs.AddFile(StoredDepositInfo(Utf8ToUtf16("old" + std::to_string(i)), before.back()), u"\\"));
    }
    ASSERT_TRUE(fs.Close());
  }
  ASSERT_EQ(::mkdir(source.c_str(), 0755), 0);
  std::vector<std::vector<uint8_t>> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(RandomBytes(40000 + 1000 * i, 100 + i));
    std::ofstream(source + "/new" + std::to_string(i), std::ios::binary)
        .write(reinterpret_cast<const char*>(files.back().data()), static_cast<std::streamsize>(files.back().size()));
  }
  struct stat st {};
  ASSERT_EQ(::stat(base.c_str(), &st), 0);
  const uint64_t baseKiB = static_cast<uint64_t>(st.st_size) / 1024;
  for (const uint64_t extra : {8, 40, 120, 250, 400, 600}) {
    const uint64_t limit = baseKiB + extra;
    SCOPED_TRACE("limit " + std::to_string(limit) + " KiB");
    std::remove((path_ + "-journal").c_str());
    ASSERT_EQ(std::system(("cp --sparse=always '" + base + "' '" + path_ + "'").c_str()), 0);
    std::string output;
    EXPECT_NE(RunLimited(limit, "add '" + path_ + "' '" + source + "' --flush-each", output), 0)
        << output;  // the limit stopped it, and it says so
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), std::string())) << output;
    std::vector<CrossLinkRecord> crossLinks;
    std::vector<BadFolderRecord> badFolders;
    ASSERT_TRUE(fs.CheckCrossLinks(crossLinks) && fs.CheckFolderStructure(badFolders));
    EXPECT_TRUE(crossLinks.empty()) << output;
    EXPECT_TRUE(badFolders.empty()) << output;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < before.size(); ++i) {
      ASSERT_EQ(fs.ReadDeposit(Utf8ToUtf16("\\old" + std::to_string(i)), out), before[i].size());
      EXPECT_TRUE(out == before[i]) << "old" << i;
    }
    std::istringstream lines(output);
    int flushed = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("flushed \\new", 0) != 0) continue;
      const int i = std::stoi(line.substr(12));
      ASSERT_EQ(fs.ReadDeposit(Utf8ToUtf16("\\new" + std::to_string(i)), out), files[i].size()) << line;
      EXPECT_TRUE(out == files[i]) << line;
      ++flushed;
    }
    EXPECT_LT(flushed, 12) << output;
    // A file the archive lists reads back whole and as it was on the disk, flushed or not.
    for (const auto& [name, child] : fs.root->children) {
      const std::string utf8 = Utf16ToUtf8(name);
      if (utf8.rfind("new", 0) != 0) continue;
      const std::vector<uint8_t>& expected = files[std::stoi(utf8.substr(3))];
      ASSERT_EQ(fs.ReadDeposit(u"\\" + name, out), expected.size()) << utf8 << "\n" << output;
      EXPECT_TRUE(out == expected) << utf8;
    }
    ASSERT_TRUE(fs.Close());
  }
  // Without a flush per file everything waits for the close: when that fails, no file is reported stored.
  std::remove((path_ + "-journal").c_str());
  ASSERT_EQ(std::system(("cp --sparse=always '" + base + "' '" + path_ + "'").c_str()), 0);
  std::string output;
  EXPECT_NE(RunLimited(baseKiB + 40, "add '" + path_ + "' '" + source + "'", output), 0) << output;
  EXPECT_EQ(output.find("files and"), std::string::npos) << output;
  EXPECT_NE(output.find("the close failed: only the 0 files flushed before it are kept"), std::string::npos) << output;
}

// A rewrite of the whole archive that the limit leaves no room for: a defragmentation's message names the size
// it needs, a password change's says the disk is full (not that a defragmentation failed).
TEST_F(FileSizeLimitTest, ARewriteWithoutRoomSaysWhatItNeeds) {
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
    ASSERT_TRUE(fs.SetPassword(u"pw"));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(fs.AddFile(StoredDepositInfo(Utf8ToUtf16("f" + std::to_string(i)), RandomBytes(40000, i)), u"\\"));
    }
    ASSERT_TRUE(fs.Flush() && fs.DeleteDeposit(u"\\f1") && fs.Flush());
    ASSERT_TRUE(fs.AddFile(StoredDepositInfo(u"big", RandomBytes(200000, 9)), u"\\"));  // fills the gap and more
    ASSERT_TRUE(fs.Close());
  }
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  const uint64_t limitKiB = static_cast<uint64_t>(st.st_size) / 1024 / 2;
  for (const std::string command : {"defrag", "passwd"}) {
    SCOPED_TRACE(command);
    std::string output;
    EXPECT_NE(RunLimited(limitKiB, command + " '" + path_ + "' --password pw" +
                                       (command == "passwd" ? " --new-password other" : ""),
                         output),
              0)
        << output;
    EXPECT_EQ(output.find("unknown reason"), std::string::npos) << output;
    if (command == "defrag") {
      EXPECT_NE(output.find("error 209: "), std::string::npos) << output;
      const size_t size = output.find("At least ");
      ASSERT_NE(size, std::string::npos) << output;
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(output[size + 9]))) << output;
    } else {
      EXPECT_NE(output.find("error 724: The disk is full"), std::string::npos) << output;
    }
  }
}

}  // namespace
