// The General page's facts of the archive file and their texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/archiveinfo/ArchiveFileFacts.h"
#include "app/properties/PropertyTexts.h"
#include "platform/LanguageLibrary.h"

namespace {
// Each call makes a new folder, whose name mkdtemp writes into the array. The caller has to remove
// it.
std::filesystem::path TempFolder() {
  char pattern[] = "/tmp/archiveinfo-XXXXXX";
  return mkdtemp(pattern);
}
}  // namespace

TEST(ArchiveFileFacts, ReadsSizeTimesAndHiddenFromTheFile) {
  const std::filesystem::path folder = TempFolder();
  const std::filesystem::path plain = folder / "a.cxa", hidden = folder / ".b.cxa";
  for (const auto& path : {plain, hidden}) std::ofstream(path) << std::string(5000, 'x');
  // The times are set after the content is written, since writing would move the modification time
  // again. Different values for the two show that they are not swapped.
  const timespec times[2] = {{1600000000, 0}, {1700000000, 0}};  // access, modification
  ASSERT_EQ(utimensat(AT_FDCWD, plain.c_str(), times, 0), 0);

  ArchiveFileFacts facts;
  ASSERT_TRUE(ReadArchiveFileFacts(plain, facts));
  EXPECT_EQ(facts.size, 5000u);
  EXPECT_EQ(facts.accessed, 1600000000);
  EXPECT_EQ(facts.modified, 1700000000);
  // Bit 0x02 marks a hidden file. It is clear for a.cxa and set for .b.cxa, whose only relevant
  // difference is the leading dot.
  EXPECT_EQ(facts.attributes & 0x02, 0);
  ASSERT_TRUE(ReadArchiveFileFacts(hidden, facts));
  EXPECT_EQ(facts.attributes & 0x02, 0x02);
  EXPECT_FALSE(ReadArchiveFileFacts((folder / "missing.cxa").string(), facts));
  std::filesystem::remove_all(folder);
}

TEST(ArchiveFileFacts, PageTextsLeaveAMissingCreationTimeEmpty) {
  std::string error;
  ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
  ArchiveFileFacts facts;
  facts.size = 4294951684ull;
  facts.modified = 1700000000;
  facts.accessed = 1600000000;
  // 0x21 joins the read-only bit 0x01 and the archive bit 0x20, and the attribute text below names
  // both.
  facts.attributes = 0x21;
  GeneralPageTexts texts = FormatGeneralPage(u"/home/u/Pictures/p.cxa", u"cofrix archive", facts);
  EXPECT_EQ(texts.path, u"/home/u/Pictures/p.cxa");
  EXPECT_EQ(texts.location, u"/home/u/Pictures/");
  EXPECT_EQ(texts.typeName, u"cofrix archive");
  EXPECT_EQ(texts.size, u"4.0 GB (4,294,951,684 Bytes)");
  // The creation time was not set in facts, so its text stays empty instead of showing the start
  // of the epoch.
  EXPECT_EQ(texts.created, u"");
  EXPECT_EQ(texts.modified, FormatPropertyTime(1700000000));
  EXPECT_EQ(texts.accessed, FormatPropertyTime(1600000000));
  EXPECT_EQ(texts.attributes, u"Read only archive");
  facts.created = 1500000000;
  EXPECT_EQ(FormatGeneralPage(u"p.cxa", u"", facts).created, FormatPropertyTime(1500000000));
  // A path without a slash has no folder part, so the location is empty.
  EXPECT_EQ(FormatGeneralPage(u"p.cxa", u"", facts).location, u"");
}
