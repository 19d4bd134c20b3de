// The engine's adds, renames and folder creation take names by the one rule for names, and listings read from
// an archive keep entries that fail it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "BenchCommand.h"
#include "VolumeFixture.h"
#include "engine/base/DepositPath.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/TagStore.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

namespace {

// The returned info borrows the buffer of `data` instead of copying it, so the vector has to live
// until the call that takes the info is over.
DepositInfo MemoryInfo(const std::u16string& path, const std::vector<uint8_t>& data) {
  DepositInfo info;
  info.path = path;
  info.data = data.data();
  info.size = data.size();
  info.attributes = 0x20;
  return info;
}

// Names come in the order `children` iterates, the engine's own deposits included, so comparing
// two results shows an entry added, removed or renamed in the root, but not changed content.
std::vector<std::u16string> RootNames(ArchiveFileSystem& fs) {
  std::vector<std::u16string> names;
  for (const auto& [name, child] : fs.root->children) names.push_back(name);
  return names;
}

class EngineNameRule : public VolumeFixture {
 protected:
  std::u16string Path() const { return Utf8ToUtf16(path_); }
};

}  // namespace

TEST_F(EngineNameRule, AddsRenamesAndFoldersRefuseWhatTheRuleRefuses) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  const std::vector<uint8_t> data(3000, 7);
  ASSERT_TRUE(fs.AddFile(MemoryInfo(u"ok.txt", data), std::u16string_view(u"\\")));
  ASSERT_TRUE(fs.CreateFolder(u"\\sub\\"));
  // The tag deposit has to be in the root before the snapshot below, because the last rename of
  // this test takes it as its source.
  g_tagStore.modified = true;
  ASSERT_TRUE(SaveTagDeposit(fs));  // the engine's own store keeps its reserved name
  // Both snapshots follow the whole setup, so a later difference can only come from an operation
  // that should have been refused. The free bytes also show clusters taken by a refused call and
  // not given back.
  const std::vector<std::u16string> before = RootNames(fs);
  const uint64_t freeBefore = fs.allocator->FreeBytes();

  using Operation = std::function<bool(const std::u16string&)>;
  // Each operation puts the name under test into one engine call and returns true if the engine
  // accepted it. They share one archive: if a rename of ok.txt went through, later renames would
  // fail for want of their source and prove nothing about the name.
  const std::vector<std::pair<const char*, Operation>> operations = {
      {"AddFile", [&](const std::u16string& n) { return fs.AddFile(MemoryInfo(n, data), std::u16string_view(u"\\")); }},
      {"AddFile below", [&](const std::u16string& n) {
         return fs.AddFile(MemoryInfo(n, data), std::u16string_view(u"\\sub\\"));
       }},
      {"AddFolder", [&](const std::u16string& n) {
         DepositInfo info = MemoryInfo(n, {});
         info.attributes = kFolderAttribute;
         return fs.AddFolder(info, std::u16string_view(u"\\"));
       }},
      {"CreateFolder", [&](const std::u16string& n) { return fs.CreateFolder(u"\\" + n + u"\\"); }},
      {"CreateFolder nested", [&](const std::u16string& n) { return fs.CreateFolder(u"\\new\\" + n + u"\\"); }},
      {"RenameEntry", [&](const std::u16string& n) { return fs.RenameEntry(u"\\ok.txt", n, nullptr, 0, nullptr, 0); }},
      {"RenameEntry folder", [&](const std::u16string& n) {
         return fs.RenameEntry(u"\\sub", n, nullptr, 0, nullptr, 0);
       }},
      {"ReplaceDeposit", [&](const std::u16string& n) { return fs.ReplaceDeposit(u"\\sub\\" + n, MemoryInfo(n, data)); }},
      {"CreateDepositEntry", [&](const std::u16string& n) {
         // This call yields a number, so zero is taken as the refusal.
         return fs.CreateDepositEntry(u"\\sub\\" + n, MemoryInfo(n, {}), 2) != 0;
       }},
  };
  // Three names hold control characters (0x07, 0x1B and 0x85) and three are reserved for the
  // engine's stores. The one in capitals requires the reserved names to match regardless of case.
  const std::vector<std::u16string> names = {u"b\x07",          u"c\x1b[31m", u"x\x85", u".pelio_tag.deposit",
                                             u".PELIO_CATEGORY.DEPOSIT", u"pelio_item_detail.deposit"};
  for (const auto& [what, operation] : operations) {
    for (const std::u16string& name : names) {
      EXPECT_FALSE(operation(name)) << what << " " << Utf16ToUtf8(name);
    }
  }
  // This also covers the nested folder case: `\new\` does not exist beforehand, so a refusal that
  // came only after making the parent would leave "new" in the root.
  EXPECT_EQ(RootNames(fs), before);
  EXPECT_EQ(fs.root->children.at(u"sub")->kind, kFolderKind);
  EXPECT_EQ(AsFolder(fs.root->children.at(u"sub").get())->children.size(), 1u);  // its item details only
  EXPECT_EQ(fs.allocator->FreeBytes(), freeBefore);
  // The stores' own names cannot be given away either.
  EXPECT_FALSE(fs.RenameEntry(u"\\.pelio_tag.deposit", u"tags", nullptr, 0, nullptr, 0));
  EXPECT_TRUE(fs.Exists(u"\\.pelio_tag.deposit", 1));
}

// The engine refuses such names, so the test writes a listing holding them straight into the root
// folder's clusters, then follows them through open, check, rewrite and extraction.
TEST_F(EngineNameRule, ListedNamesThatFailTheRuleAreKeptAndReported) {
  const std::vector<std::u16string> bad = {u"..", u"a/b", u"a\\b", u"c\x1b[31m", u"d\x01"};
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    const std::vector<uint8_t> data(100, 1);
    ASSERT_TRUE(fs.AddFile(MemoryInfo(u"keep.txt", data), std::u16string_view(u"\\")));
    ASSERT_TRUE(fs.Flush());
    // A listing as a damaged or hostile archive may hold it.
    EntryMap listing;
    // The image replaces the whole listing, so the entries already in the root are carried over;
    // without them keep.txt would be gone.
    for (const auto& [name, child] : fs.root->children) listing.emplace(name, child->entries);
    for (const std::u16string& name : bad) {
      DirectoryEntrySet e;
      e.SetName(name);
      e.main.SetAttributes(0x20);
      listing.emplace(name, e);
    }
    const std::vector<uint8_t> image = BuildListing(listing);
    ClusterRuns runs;
    fs.volume->ChainToRuns(kRootCluster, runs);
    ASSERT_TRUE(fs.volume->WriteRunsDirect(image.data(), image.size(), runs));
    // The tree in memory knows nothing of the image just written, so it is dropped here and the
    // names below are read from the archive.
    fs.Reset();
  }
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Path(), std::string()));
  for (const std::u16string& name : bad) EXPECT_TRUE(fs.root->HasChild(name)) << Utf16ToUtf8(name);
  std::vector<EntryFinding> found;
  ASSERT_TRUE(fs.CheckEntries(found));
  // One finding for each of the five bad names; the exact count also shows that keep.txt raises
  // none.
  EXPECT_EQ(found.size(), bad.size());
  for (const EntryFinding& f : found) EXPECT_NE(f.problem.find("cannot be used"), std::string::npos);

  // A rewrite of the listing keeps them: nothing read from the archive is dropped.
  const std::vector<uint8_t> more(50, 2);
  ASSERT_TRUE(fs.AddFile(MemoryInfo(u"more.txt", more), std::u16string_view(u"\\")));
  ASSERT_TRUE(fs.Close());
  ASSERT_TRUE(fs.Open(Path(), std::string()));
  for (const std::u16string& name : bad) EXPECT_TRUE(fs.root->HasChild(name)) << Utf16ToUtf8(name);
  EXPECT_TRUE(fs.Exists(u"\\more.txt", 1));
  EXPECT_TRUE(fs.Exists(u"\\keep.txt", 1));

  ASSERT_TRUE(fs.Close());

  // The command line keeps them off the disk and says so.
  std::string output;
  const std::string out = dir_ + "/out";
  EXPECT_EQ(RunArchiveBench("extract '" + path_ + "' '" + out + "'", &output), 1);
  // Control characters are expected as printable escapes, so byte 0x1B appears as the four
  // characters `\x1B`. The closing colon makes sure that the whole name was printed.
  for (const char* shown : {"\\..:", "\\a/b:", "\\a\\b:", "\\c\\x1B[31m:", "\\d\\x01:"}) {
    EXPECT_NE(output.find(std::string("not extracted: ") + shown), std::string::npos) << shown << "\n" << output;
  }
  std::set<std::string> written;
  // Folders are collected too, so an "a/b" taken as a path would show up as "a" and "b".
  for (const auto& e : std::filesystem::recursive_directory_iterator(out)) written.insert(e.path().filename());
  EXPECT_EQ(written, (std::set<std::string>{"keep.txt", "more.txt"}));
  EXPECT_EQ(RunArchiveBench("check '" + path_ + "'", &output), 1);
  EXPECT_NE(output.find("broken entry: \\c\\x1B[31m: the listed name cannot be used"), std::string::npos) << output;
}
