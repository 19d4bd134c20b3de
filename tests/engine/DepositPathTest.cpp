/*
 * Checks how CDepositPath splits an archive path into folder, leaf, parent and component list, and
 * how the relative mode places a disk path under an archive folder. Separate tests cover GetCwd,
 * which fills the global g_defaultDiskFolder that the relative mode uses when no base is passed,
 * and the agreement between IsResolvedEntryPath and SplitEntryPath. The GetCwd test changes the
 * directory of the whole process, so its steps depend on their order.
 */
#include "engine/base/DepositPath.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

TEST(DepositPath, AbsoluteSplits) {
  struct Case {
    const char16_t* path;
    const char16_t* folderPath;
    const char16_t* fileName;
    const char16_t* parentPath;
    const char16_t* folderName;
    std::vector<std::u16string> components;
  };
  const Case cases[] = {
      {u"\\a\\b\\c.jpg", u"\\a\\b\\", u"c.jpg", u"\\a\\", u"b", {u"\\", u"a", u"b"}},
      {u"\\a\\b\\", u"\\a\\b\\", u"", u"\\a\\", u"b", {u"\\", u"a", u"b"}},
      {u"\\a\\b", u"\\a\\", u"b", u"\\", u"a", {u"\\", u"a"}},
      {u"\\", u"\\", u"", u"", u"\\", {u"\\"}},
      {u"/a/b/c.jpg", u"\\a/b/", u"c.jpg", u"\\a\\", u"b", {u"\\", u"a", u"b"}},
      {u"C:\\x.jpg", u"\\C:\\", u"x.jpg", u"\\", u"C:", {u"\\", u"C:"}},  // no drives here
  };
  for (const Case& c : cases) {
    CDepositPath p(c.path);
    // Only the leading separator becomes a backslash in folderPath: "/a/b/c.jpg" gives "\a/b/".
    // The parentPath shows backslashes throughout, "\a\".
    EXPECT_EQ(p.folderPath, c.folderPath) << std::u16string(c.path).size();
    EXPECT_EQ(p.fileName, c.fileName);
    EXPECT_EQ(p.parentPath, c.parentPath);
    EXPECT_EQ(p.folderName, c.folderName);
    EXPECT_EQ(p.components, c.components);
    EXPECT_EQ(p.drive, u"");
    EXPECT_EQ(p.cursor, 0u);
  }
  // With a file name present, the leaf is the file and its parent is the folder path. A path
  // ending in a separator names the folder itself, so "\a\b\" gives leaf "b" and parent "\a\".
  CDepositPath file(u"\\a\\b\\c.jpg");
  EXPECT_EQ(file.ParentFolderPath(), u"\\a\\b\\");
  EXPECT_EQ(file.LeafName(), u"c.jpg");
  CDepositPath folder(u"\\a\\b\\");
  EXPECT_EQ(folder.ParentFolderPath(), u"\\a\\");
  EXPECT_EQ(folder.LeafName(), u"b");
  EXPECT_EQ(CDepositPath(u"\\").LeafName(), u"");
}

TEST(DepositPath, RelativeAndOtherModes) {
  CDepositPath bare(u"x.jpg", CDepositPath::kModeRelative, u"/", u"\\Photos");
  EXPECT_EQ(bare.folderPath, u"\\Photos\\");
  EXPECT_EQ(bare.fileName, u"x.jpg");
  CDepositPath below(u"\\y\\x.jpg", CDepositPath::kModeRelative, u"/", u"\\Photos");
  EXPECT_EQ(below.folderPath, u"\\Photos\\y\\");
  CDepositPath trimmed(u"x.jpg", CDepositPath::kModeRelative, u"/", u"  \\Photos\\ ");
  EXPECT_EQ(trimmed.folderPath, u"\\Photos\\");
  // A disk path below the base keeps only its part below the base.
  CDepositPath disk(u"/home/u/pics/2024/a.jpg", CDepositPath::kModeRelative, u"/home/u/pics", u"\\Photos\\");
  EXPECT_EQ(disk.folderPath, u"\\Photos\\2024/");
  EXPECT_EQ(disk.components, (std::vector<std::u16string>{u"\\", u"Photos", u"2024"}));
  // A disk path outside the base keeps all its folders, so "/srv/a.jpg" lands in "\srv/".
  CDepositPath outside(u"/srv/a.jpg", CDepositPath::kModeRelative, u"/home/u/pics/", u"\\");
  EXPECT_EQ(outside.folderPath, u"\\srv/");
  // Names beyond any fixed buffer pass whole.
  const std::u16string longName(1259, u'n');
  CDepositPath longPath(u"\\" + longName + u"\\" + longName);
  EXPECT_EQ(longPath.fileName, longName);
  EXPECT_EQ(longPath.folderName, longName);

  for (int mode : {0, 3}) {
    CDepositPath none(u"\\a\\b", mode);
    EXPECT_TRUE(none.components.empty());
    EXPECT_TRUE(none.folderPath.empty() && none.fileName.empty() && none.folderName.empty());
  }
  // A null path gives no components even in absolute mode, whereas "\" gives one, the root.
  CDepositPath null(std::nullopt, CDepositPath::kModeAbsolute);
  EXPECT_TRUE(null.components.empty());
}

TEST(DepositPath, GetCwdStoresTheCurrentDirectory) {
  char* cwd = getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  const std::string before = cwd;
  // getcwd allocated this buffer because it was passed null, so the caller has to free it.
  free(cwd);
  ASSERT_EQ(chdir("/tmp"), 0);
  CDepositPath::GetCwd();
  EXPECT_EQ(g_defaultDiskFolder, u"/tmp/");
  ASSERT_EQ(chdir("/"), 0);
  CDepositPath::GetCwd();
  EXPECT_EQ(g_defaultDiskFolder, u"/");
  ASSERT_EQ(chdir(before.c_str()), 0);
  // Going back with chdir leaves the global at "/", its value from the last GetCwd call.
  CDepositPath relative(u"a.jpg", CDepositPath::kModeRelative);  // base from g_defaultDiskFolder
  EXPECT_EQ(relative.folderPath, u"\\");
}

// The resolution of an entry path skips the split for the paths the tree's walks make: each such path must be
// what the split gives back, and the walks' paths must be such paths.
TEST(DepositPath, ResolvedEntryPathsAreWhatTheSplitGivesBack) {
  ArchiveFileSystem fs;  // splitting needs no open archive
  fs.currentFolder = u"\\cur\\";
  // A resolved path starts with a single backslash, and the separator before its non-empty leaf is
  // also a lone backslash. Slashes or doubled separators between earlier folders do no harm.
  const std::pair<const char16_t*, bool> cases[] = {
      {u"\\a\\b.jpg", true},    {u"\\b.jpg", true},      {u"\\g6\\s9\\x4\\beach88260.jpg", true},
      {u"\\a/x\\b.jpg", true},  {u"\\a\\\\x\\b.jpg", true}, {u"\\\\a\\b.jpg", false},
      {u"\\a\\\\b.jpg", false}, {u"\\a\\/b.jpg", false},  {u"\\a/b.jpg", false},
      {u"\\a\\b.jpg\\", false}, {u"\\a\\b.jpg/", false},  {u"/a\\b.jpg", false},
      {u"a\\b.jpg", false},     {u"\\", false},          {u"\\/b", false}};
  for (const auto& [path, resolved] : cases) {
    SCOPED_TRACE(Utf16ToUtf8(path));
    EXPECT_EQ(IsResolvedEntryPath(path), resolved);
    auto [folder, leaf] = fs.SplitEntryPath(path);
    // An empty leaf becomes an empty string, which equals none of the paths above, so folder paths
    // count as unresolved.
    const std::u16string split = leaf.empty() ? std::u16string() : WithTrailingSeparator(folder) + leaf;
    EXPECT_EQ(split == path, resolved);
  }
}
