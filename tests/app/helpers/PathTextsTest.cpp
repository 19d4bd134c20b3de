/*
 * Tests the path helpers: cutting off a folder prefix, naming a sidecar and normalising the
 * current paths. The deposit, tag and category setters store their results in globals, so each
 * check directly follows its own setter. The archive's current folder is kept in the file system
 * object instead and is tested against a real archive in a temporary folder.
 */
#include "app/helpers/CurrentPaths.h"
#include "app/helpers/PathTexts.h"
#include "app/helpers/SidecarName.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"

// The prefix works with or without its trailing backslash, and a path outside it comes back
// unchanged.
TEST(PathTextsTest, StripPathPrefix) {
  EXPECT_EQ(StripPathPrefix(u"\\a", u"\\a\\b\\c.jpg"), u"b\\c.jpg");
  EXPECT_EQ(StripPathPrefix(u"\\a\\", u"\\a\\b\\c.jpg"), u"b\\c.jpg");
  EXPECT_EQ(StripPathPrefix(u"\\x", u"\\a\\b\\c.jpg"), u"\\a\\b\\c.jpg");
  EXPECT_EQ(StripPathPrefix(u"\\A", u"\\a\\b"), u"\\a\\b");  // with case
  EXPECT_EQ(StripPathPrefix(u"\\a", u"\\ab\\c"), u"\\ab\\c");  // a whole folder only
}

// Only a dot after the last backslash starts an extension: \pics\a.b.c becomes \pics\a.b.xmp,
// while \pi.cs\a just gets .xmp added.
TEST(PathTextsTest, SidecarNames) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"\\pics\\a.jpg", u"\\pics\\a.xmp"},     {u"\\pics\\a", u"\\pics\\a.xmp"},
      {u"\\pi.cs\\a", u"\\pi.cs\\a.xmp"},       {u"\\pics\\a.b.c", u"\\pics\\a.b.xmp"},
      {u"\\pics\\a.xmp", u"\\pics\\a.xmp"},     {u"\\pics\\a.png", u"\\pics\\a.xmp"},
      {u"a.jpg", u"a.xmp"},
  };
  for (const auto& [deposit, sidecar] : cases) EXPECT_EQ(MakeSidecarName(deposit), sidecar);
}

// The deposit folder drops all trailing separators, which leaves the root empty. Tag and category
// paths end in exactly one backslash, and no leading one is added.
TEST(PathTextsTest, CurrentPathsTakeTheirNormalForms) {
  SetCurrentDepositFolder(u"\\");
  EXPECT_EQ(g_currentDepositFolder, u"");
  SetCurrentDepositFolder(u"\\a\\b//");
  EXPECT_EQ(g_currentDepositFolder, u"\\a\\b");
  SetCurrentTagPath(u"holiday");
  EXPECT_EQ(g_currentTagPath, u"holiday\\");
  SetCurrentTagPath(u"\\t\\u\\/");
  EXPECT_EQ(g_currentTagPath, u"\\t\\u\\");
  SetCurrentCategoryPath(u"\\");
  EXPECT_EQ(g_currentCategoryPath, u"\\");
  SetCurrentCategoryPath(u"");
  EXPECT_EQ(g_currentCategoryPath, u"\\");
}

TEST(PathTextsTest, ArchiveCurrentFolderGetsOneTrailingBackslash) {
  char folder[] = "/tmp/cofrix-current-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string archive = std::string(folder) + "/a.cxa";
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(std::u16string(archive.begin(), archive.end()), kMinArchiveSize));
  ASSERT_TRUE(fs.CreateFolder(u"\\a\\b\\"));
  EXPECT_TRUE(SetArchiveCurrentFolder(fs, u"\\a\\b//"));
  EXPECT_EQ(fs.currentFolder, u"\\a\\b\\");
  // A folder that does not exist is refused and the previous one stays current.
  EXPECT_FALSE(SetArchiveCurrentFolder(fs, u"\\missing"));
  EXPECT_EQ(fs.currentFolder, u"\\a\\b\\");
  EXPECT_TRUE(SetArchiveCurrentFolder(fs, u""));
  EXPECT_EQ(fs.currentFolder, u"\\");
  fs.Close();
  std::filesystem::remove_all(folder);
}
