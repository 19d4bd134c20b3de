#include <sys/stat.h>
#include <unistd.h>

#include "DepositFixture.h"
#include "app/deposits/DiskImport.h"
#include "app/deposits/ImportGrowth.h"
#include "engine/base/DepositPath.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

namespace {

class ImportTest : public DepositFixture {
 protected:
  CDiskImport import_{fs_, records_, questions_};

  std::vector<std::u16string> Asked(const char* kind) const {
    std::vector<std::u16string> out;
    for (const auto& a : questions_.asked)
      if (a.kind == kind) out.push_back(a.text);
    return out;
  }
};

TEST(ImportGrowthTest, StepsAndSizes) {
  struct Case {
    uint64_t deficit, steps;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{1ull << 32, 1}, Case{(1ull << 32) + 1, 2},
                        Case{(2ull << 32), 2}, Case{~0ull, 1ull << 32}}) {
    EXPECT_EQ(GrowthSteps(c.deficit), c.steps) << c.deficit;
  }
  // One step adds 0x40000 clusters to a table of N entries: (0x40000 + N - 2) clusters, the table, the header.
  EXPECT_EQ(GrownArchiveSize(1, 1000), (0x40000ull + 998) * 16384 + 4000 + 1024);
  EXPECT_EQ(GrownArchiveSize(2, 10), (0x80000ull + 8) * 16384 + 40 + 1024);
}

// The reserved name in capitals, a symbolic-link loop, a case-only pair, an unreadable file and a FIFO: each
// is named in the one message, and everything else arrives whole.
TEST_F(ImportTest, RefusalsAndFailuresEndInOneSummaryAndNothingElseIsLost) {
  MakeFolders({"t", "t/sub", "t/sub/deeper"});
  WriteFile(disk_ + "/t/PELIO_ITEM_DETAIL.DEPOSIT", "reserved");
  WriteFile(disk_ + "/t/A.txt", "upper");
  WriteFile(disk_ + "/t/a.txt", "lower");
  WriteFile(disk_ + "/t/sub/kept.bin", std::string(70000, 'k'));
  WriteFile(disk_ + "/t/sub/deeper/last", "last");
  WriteFile(disk_ + "/t/locked", "secret");
  ASSERT_EQ(::chmod((disk_ + "/t/locked").c_str(), 0), 0);
  // A folder that cannot be listed is left out, not stored empty.
  MakeFolders({"t/closed"});
  WriteFile(disk_ + "/t/closed/inside", "unseen");
  ASSERT_EQ(::chmod((disk_ + "/t/closed").c_str(), 0), 0);
  ASSERT_EQ(::symlink("..", (disk_ + "/t/sub/loop").c_str()), 0);
  ASSERT_EQ(::mkfifo((disk_ + "/t/pipe").c_str(), 0600), 0);

  bool ok;
  {
    NoFileAccessOverride asUser;
    ok = import_.ImportPaths({disk_ + "/t"}, u"\\");
  }
  ::chmod((disk_ + "/t/closed").c_str(), 0700);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Deposit(u"\\t\\A.txt"), "upper");
  EXPECT_EQ(Deposit(u"\\t\\sub\\kept.bin"), std::string(70000, 'k'));
  EXPECT_EQ(Deposit(u"\\t\\sub\\deeper\\last"), "last");
  for (const char16_t* absent : {u"\\t\\locked", u"\\t\\pipe", u"\\t\\sub\\loop", u"\\t\\closed"})
    EXPECT_FALSE(HasEntry(absent)) << Utf16ToUtf8(absent);
  const ImportReport& report = import_.Report();
  EXPECT_EQ(report.filesStored, 3u);
  EXPECT_EQ(report.foldersStored, 3u);

  ASSERT_EQ(questions_.messages.size(), 1u);
  EXPECT_EQ(questions_.messages[0].id, kIdsImportIncomplete);
  const std::string text = Utf16ToUtf8(questions_.messages[0].args.at(0));
  EXPECT_EQ(text.find("The archive holds 3 of the 4 files and 3 of the 3 folders of this import.\n"), 0u) << text;
  for (const char* named : {"/t/PELIO_ITEM_DETAIL.DEPOSIT", "/t/a.txt", "/t/pipe", "/t/sub/loop"})
    EXPECT_NE(text.find("    " + disk_ + named + "\n"), std::string::npos) << named << " in\n" << text;
  // Each reason once, above the names it holds for.
  for (const std::string& group : {"\ncannot be read:\n    " + disk_ + "/t/locked\n",
                                   "\nthe folder cannot be read (Permission denied); it is left out:\n    " + disk_ +
                                       "/t/closed\n",
                                   std::string("\na symbolic link, not followed:\n")})
    EXPECT_NE(text.find(group), std::string::npos) << group << " in\n" << text;
  EXPECT_EQ(text.find("A.txt"), std::string::npos) << text;

  Reopen();
  EXPECT_EQ(Deposit(u"\\t\\sub\\deeper\\last"), "last");
}

TEST_F(ImportTest, NameRefusalsAloneUseTheRefusedNamesMessage) {
  MakeFolders({"t"});
  WriteFile(disk_ + "/t/ok", "fine");
  WriteFile(disk_ + "/t/b\\c", "backslash");
  EXPECT_FALSE(import_.ImportPaths({disk_ + "/t"}, u"\\"));
  EXPECT_EQ(Deposit(u"\\t\\ok"), "fine");
  ASSERT_EQ(questions_.messages.size(), 1u);
  EXPECT_EQ(questions_.messages[0].id, kIdsRefusedNames);
  EXPECT_NE(Utf16ToUtf8(questions_.messages[0].args.at(0)).find(disk_ + "/t/b\\c"), std::string::npos);
}

// Given paths land directly in the target; the default disk folder is the first one's parent.
TEST_F(ImportTest, GivenPathsLandInTheTargetAndSetTheDefaultDiskFolder) {
  MakeFolders({"one", "two"});
  WriteFile(disk_ + "/one/f1", "1");
  WriteFile(disk_ + "/two/f2", "2");
  ASSERT_TRUE(fs_.CreateFolder(u"\\in\\"));
  EXPECT_TRUE(import_.ImportPaths({disk_ + "/one/f1", disk_ + "/two/f2/"}, u"\\in"));
  EXPECT_EQ(g_defaultDiskFolder, Utf8ToUtf16(disk_ + "/one/"));
  EXPECT_EQ(Deposit(u"\\in\\f1"), "1");
  EXPECT_EQ(Deposit(u"\\in\\f2"), "2");
  EXPECT_TRUE(questions_.messages.empty());
  EXPECT_EQ(fs_.progressDone.load(), 2u);
  EXPECT_EQ(fs_.progressTotal.load(), 2u);
}

// Existing subfolders and files: No skips the item (a folder with its subtree), Cancel ends the enumeration of
// the folder being walked while its parent goes on, All stops the questions of its kind.
TEST_F(ImportTest, ReplaceQuestionsSkipStopAndAnswerForAll) {
  MakeFolders({"t", "t/a", "t/a/x", "t/b", "t/c", "t/c/y", "t/d"});
  for (const char* f : {"t/a/x/f", "t/b/1", "t/b/2", "t/b/3", "t/c/y/g", "t/c/z", "t/d/h"}) WriteFile(disk_ + "/" + f, "new");
  // First import everything, then change the disk side.
  ASSERT_TRUE(import_.ImportPaths({disk_ + "/t"}, u"\\"));
  for (const char* f : {"t/a/x/f", "t/b/1", "t/b/2", "t/b/3", "t/c/y/g", "t/c/z", "t/d/h"}) WriteFile(disk_ + "/" + f, "newer");

  // Folder a: No (a/x untouched). Folder b: Yes; b/1: Yes; b/2: Cancel ends b's walk (b/3 not asked).
  // Folder c: All (no more folder questions); c/y/g: All for files. Folder d: merged without asking.
  questions_.answers = {{kAnswerNo},  {kAnswerYes},           {kAnswerYes}, {kAnswerCancel},
                        {kAnswerOk, true}, {kAnswerOk, true}};
  EXPECT_TRUE(import_.ImportPaths({disk_ + "/t"}, u"\\"));
  EXPECT_EQ(Asked("folder"), (std::vector<std::u16string>{u"\\t\\a", u"\\t\\b", u"\\t\\c"}));
  EXPECT_EQ(Asked("deposit"), (std::vector<std::u16string>{u"1", u"2", u"g"}));
  EXPECT_TRUE(questions_.answers.empty());
  EXPECT_EQ(Deposit(u"\\t\\a\\x\\f"), "new");
  EXPECT_EQ(Deposit(u"\\t\\b\\1"), "newer");
  EXPECT_EQ(Deposit(u"\\t\\b\\2"), "new");
  EXPECT_EQ(Deposit(u"\\t\\b\\3"), "new");
  EXPECT_EQ(Deposit(u"\\t\\c\\y\\g"), "newer");
  EXPECT_EQ(Deposit(u"\\t\\c\\z"), "newer");
  EXPECT_EQ(Deposit(u"\\t\\d\\h"), "newer");
}

// A stop between files leaves an archive that opens and holds exactly the files the report counts.
TEST_F(ImportTest, StopLeavesExactlyTheReportedFiles) {
  MakeFolders({"t"});
  for (int i = 0; i < 20; ++i) WriteFile(disk_ + "/t/f" + std::to_string(100 + i), std::string(20000, 'a' + i));
  int checks = 0;
  import_.stopRequested = [&] { return ++checks > 8; };  // the folder, then seven files
  EXPECT_FALSE(import_.ImportPaths({disk_ + "/t"}, u"\\"));
  const ImportReport& report = import_.Report();
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(report.filesStored, 7u);
  ASSERT_EQ(questions_.messages.size(), 1u);
  EXPECT_NE(Utf16ToUtf8(questions_.messages[0].args[0])
                .find("The archive holds 7 of the 20 files and 1 of the 1 folder of this import.\nThe import was stopped"),
            std::string::npos);
  Reopen();
  for (int i = 0; i < 20; ++i) {
    const std::u16string path = u"\\t\\f" + Utf8ToUtf16(std::to_string(100 + i));
    EXPECT_EQ(HasEntry(path), i < 7) << i;
    if (i < 7) {
      EXPECT_EQ(Deposit(path), std::string(20000, 'a' + i));
    }
  }
  std::vector<uint32_t> lost;
  ASSERT_TRUE(fs_.FindLostClusters(lost));
  EXPECT_TRUE(lost.empty());
}

TEST_F(ImportTest, EnoughFreeSpaceDoesNotGrowTheArchive) {
  WriteFile(disk_ + "/small", std::string(1000, 's'));
  const uint32_t clusters = fs_.volume->ClusterCount();
  EXPECT_TRUE(import_.ImportPaths({disk_ + "/small"}, u"\\"));
  EXPECT_EQ(fs_.volume->ClusterCount(), clusters);
}

}  // namespace
