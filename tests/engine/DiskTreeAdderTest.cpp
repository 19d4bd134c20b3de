#include "engine/fs/DiskTreeAdder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>

#include "BenchCommand.h"
#include "VolumeFixture.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ItemName.h"

namespace {

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A disk tree with a case-only pair of files and of folders, names the archive cannot hold and a symbolic link.
class DiskTreeAdderTest : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    tree_ = dir_ + "/t";
    for (const char* folder : {"/t", "/t/Case2", "/t/case2", "/t/sub", "/t/b\\d"}) {
      ASSERT_EQ(::mkdir((dir_ + folder).c_str(), 0700), 0) << folder;
    }
    WriteFile(tree_ + "/a.txt", "lower");
    WriteFile(tree_ + "/A.txt", "upper");
    WriteFile(tree_ + "/Case2/x", "first folder");
    WriteFile(tree_ + "/case2/y", "second folder");
    WriteFile(tree_ + "/sub/deep.bin", std::string(100000, 'q'));
    WriteFile(tree_ + "/b\\d/inside", "below a folder that cannot be stored");
    for (const char* bad : {"b\\c", "n\xff.bin", "pelio_item_detail.deposit", "c\x1b[31m"}) {
      WriteFile(tree_ + "/" + bad, "bad");
    }
    ASSERT_EQ(::symlink("a.txt", (tree_ + "/link").c_str()), 0);
  }

  // What a run over the tree must store (archive path to content) and leave out (disk paths as reported).
  const std::map<std::u16string, std::string> stored_ = {
      {u"\\t\\A.txt", "upper"},
      {u"\\t\\a (1).txt", "lower"},
      {u"\\t\\Case2\\x", "first folder"},
      {u"\\t\\case2 (1)\\y", "second folder"},
      {u"\\t\\sub\\deep.bin", std::string(100000, 'q')},
  };
  std::set<std::string> Skipped() const {
    std::set<std::string> out;
    for (const char* bad : {"b\\c", "b\\d", "n\\xFF.bin", "pelio_item_detail.deposit", "c\\x1B[31m", "link"}) {
      out.insert(tree_ + "/" + bad);
    }
    return out;
  }
  std::string tree_;
};

}  // namespace

TEST_F(DiskTreeAdderTest, StoresEveryStorableFileAndReportsTheRest) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
  DiskTreeAdder adder(fs);
  std::vector<std::u16string> seen;
  adder.onStored = [&](const std::u16string& path) {
    seen.push_back(path);
    return true;
  };
  ASSERT_TRUE(adder.Add(tree_ + "/", u"\\"));
  EXPECT_EQ(adder.report.files, stored_.size());
  EXPECT_EQ(seen.size(), stored_.size());
  EXPECT_EQ(adder.report.links, 1u);
  std::set<std::string> skipped;
  for (const DiskAddNote& n : adder.report.skipped) {
    skipped.insert(n.diskPath);
    EXPECT_FALSE(n.what.empty());
  }
  EXPECT_EQ(skipped, Skipped());
  ASSERT_EQ(adder.report.renamed.size(), 2u);
  EXPECT_EQ(adder.report.renamed[0].diskPath, tree_ + "/a.txt");
  EXPECT_EQ(adder.report.renamed[1].diskPath, tree_ + "/case2");
  ASSERT_TRUE(fs.Close());

  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), std::string()));
  PathEntryMap all;
  ASSERT_TRUE(fs.CollectAllEntries(all));
  std::set<std::u16string> deposits;
  for (const auto& [path, set] : all) {
    if (!set.IsFolder() && FileNamePart(path) != kItemDetailDepositName) deposits.insert(path);
  }
  std::set<std::u16string> expected;
  for (const auto& [path, content] : stored_) {
    expected.insert(path);
    std::vector<uint8_t> out;
    fs.ReadDeposit(path, out);
    EXPECT_EQ(std::string(out.begin(), out.end()), content) << Utf16ToUtf8(path);
  }
  EXPECT_EQ(deposits, expected);  // nothing else: no "\" became a folder, no name was merged
}

// The same tree through the command line: add says what it left out and exits 1, extract and check exit 0.
TEST_F(DiskTreeAdderTest, BenchAddReportsAndExtractsWhatWasStored) {
  ASSERT_EQ(::access(ArchiveBenchPath().c_str(), X_OK), 0) << "archive_bench is built with the tests";
  auto run = [](const std::string& args, std::string* output = nullptr) { return RunArchiveBench(args, output); };
  const std::string archive = "'" + path_ + "'";
  ASSERT_EQ(run("create " + archive), 0);
  std::string added;
  EXPECT_EQ(run("add " + archive + " '" + tree_ + "'", &added), 1);
  for (const std::string& skipped : Skipped()) {
    EXPECT_NE(added.find("skipped: " + skipped + ":"), std::string::npos) << skipped << "\n" << added;
  }
  EXPECT_NE(added.find("5 files and 4 folders stored, 2 renamed, 6 skipped (1 symbolic links)"), std::string::npos)
      << added;
  const std::string out = dir_ + "/out";
  EXPECT_EQ(run("extract " + archive + " '" + out + "'"), 0);
  for (const auto& [path, content] : stored_) {
    std::string disk = out;
    for (const std::u16string& part : SplitPath(path)) disk += "/" + Utf16ToUtf8(part);
    std::ifstream in(disk, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << disk;
  }
  std::string checked;
  EXPECT_EQ(run("check " + archive, &checked), 0) << checked;
}

// A folder the process cannot list is left out, not stored as an empty folder that would pass for a copy of it:
// add names it as skipped and exits 1, and the archive holds the rest. Root's override of file modes is dropped
// for the add, so the folder is unreadable to it as well.
TEST_F(DiskTreeAdderTest, BenchAddLeavesOutAFolderItCannotRead) {
  const std::string top = dir_ + "/closed-tree", closed = top + "/closed";
  ASSERT_EQ(::mkdir(top.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
  WriteFile(top + "/open.txt", "open");
  WriteFile(closed + "/inside.txt", "unseen");
  ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
  const std::string archive = "'" + path_ + "'";
  ASSERT_EQ(RunArchiveBench("create " + archive), 0);
  const std::string asUser = ::geteuid() == 0 ? "--bounding-set=-dac_override,-dac_read_search " : "";
  std::string added;
  const std::string command = "setpriv " + asUser + "'" + ArchiveBenchPath() + "' add " + archive + " '" + top + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) added.append(buffer, n);
  const int status = ::pclose(pipe);
  ::chmod(closed.c_str(), 0700);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << added;
  EXPECT_NE(added.find("skipped: " + closed + ": the folder cannot be read: Permission denied; it is left out"),
            std::string::npos)
      << added;
  EXPECT_NE(added.find("1 files and 1 folders stored, 0 renamed, 1 skipped"), std::string::npos) << added;
  std::string listed;
  EXPECT_EQ(RunArchiveBench("list " + archive, &listed), 0) << listed;
  EXPECT_NE(listed.find("open.txt"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("\\closed-tree\\closed"), std::string::npos) << listed;
}
