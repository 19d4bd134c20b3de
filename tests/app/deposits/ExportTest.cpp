#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DepositFixture.h"
#include "app/deposits/DepositExport.h"

namespace {

class ExportTest : public DepositFixture {
 protected:
  void SetUp() override {
    DepositFixture::SetUp();
    out_ = dir_ + "/out";
    ASSERT_EQ(::mkdir(out_.c_str(), 0700), 0);
    questions_.folder = out_;
  }
  // A deposit from memory with fixed times and attributes.
  void Store(std::u16string_view path, const std::string& content, uint8_t attributes = 0x20,
             uint64_t lastWrite = 1500000000) {
    DepositInfo info;
    info.data = reinterpret_cast<const uint8_t*>(content.data());
    info.size = content.size();
    info.attributes = attributes;
    info.creation = lastWrite - 100;
    info.lastAccess = lastWrite + 50;
    info.lastWrite = lastWrite;
    info.name = FileNamePart(path);
    ASSERT_TRUE(fs_.AddFileAt(path, info)) << Utf16ToUtf8(path);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Extract(const std::vector<std::u16string>& paths) {
    return ExtractSelectedDeposits(fs_, questions_, paths, nullptr);
  }

  std::string out_;
};

TEST_F(ExportTest, BytesTimesAndReadOnlyComeBackAndProgressEndsAt100) {
  ASSERT_TRUE(fs_.CreateFolder(u"\\a\\sub\\deeper\\"));
  std::string big(5u << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 4093) big[i] = char(i / 4093);
  Store(u"\\a\\b.txt", "bee");
  Store(u"\\a\\sub\\big.bin", big, 0x20, 1600000000);
  Store(u"\\a\\sub\\ro.txt", "fixed", 0x21);
  Store(u"\\a\\sub\\deeper\\empty", "");
  ASSERT_TRUE(Extract({u"\\a\\b.txt", u"\\a\\sub"}));
  // Before anything reads the files, which may move their access times.
  struct stat st {};
  ASSERT_EQ(::stat((out_ + "/sub/big.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1600000000);
  EXPECT_EQ(st.st_atime, 1600000050);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(Read(out_ + "/b.txt"), "bee");
  EXPECT_EQ(Read(out_ + "/sub/big.bin"), big);
  EXPECT_EQ(Read(out_ + "/sub/ro.txt"), "fixed");
  EXPECT_EQ(Read(out_ + "/sub/deeper/empty"), "");
  EXPECT_FALSE(std::filesystem::exists(out_ + "/sub/pelio_item_detail.deposit"));
  ASSERT_EQ(::stat((out_ + "/sub/ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(fs_.progressPercent.load(), 100);
  EXPECT_EQ(fs_.progressDone.load(), big.size() + 8);
  ASSERT_EQ(questions_.messages.size(), 1u);
  EXPECT_EQ(questions_.messages[0].id, kIdsExtractFinished);
}

// Entries a hostile listing holds never reach outside the chosen folder, and links planted in it are not followed.
TEST_F(ExportTest, HostileNamesAndPlantedLinksStayOutside) {
  Store(u"\\f.txt", "inside");
  ASSERT_TRUE(fs_.CreateFolder(u"\\sub\\"));
  Store(u"\\sub\\g.txt", "below");
  Store(u"\\plain", "plain");
  // Entries under names the rule refuses, as a damaged listing would give them.
  const DirectoryEntrySet model = fs_.root->children.at(u"f.txt")->entries;
  for (const char16_t* bad : {u"..", u"x/y"}) {
    DirectoryEntrySet e = model;
    e.SetName(bad);
    fs_.root->children.emplace(bad, std::make_unique<::Deposit>(e));
  }
  const std::string outside = dir_ + "/outside";
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  WriteFile(outside + "/f.txt", "precious");
  ASSERT_EQ(::symlink((outside + "/f.txt").c_str(), (out_ + "/f.txt").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (out_ + "/sub").c_str()), 0);

  EXPECT_FALSE(Extract({u"\\"}));
  EXPECT_EQ(Read(outside + "/f.txt"), "precious");
  EXPECT_FALSE(std::filesystem::exists(outside + "/g.txt"));
  EXPECT_EQ(Read(out_ + "/plain"), "plain");
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(out_)) written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"f.txt", "plain", "sub"}));
  EXPECT_TRUE(std::filesystem::is_symlink(out_ + "/f.txt"));
  ASSERT_EQ(questions_.messages.size(), 1u);
  EXPECT_EQ(questions_.messages[0].id, kIdsExtractIncomplete);
  const std::string text = Utf16ToUtf8(questions_.messages[0].args.at(0));
  for (const char* named : {"\\..: not written", "\\x/y: not written", "\\f.txt: something that is not a file",
                            "\\sub: something that is not a folder"}) {
    EXPECT_NE(text.find(named), std::string::npos) << named << " in\n" << text;
  }
}

// A writable file in the way is replaced in one step; a read-only one is kept and reported.
TEST_F(ExportTest, ExistingFilesAreReplacedOnlyWhenWritable) {
  Store(u"\\w.txt", "new w");
  Store(u"\\r.txt", "new r");
  WriteFile(out_ + "/w.txt", "old w, longer than the new one");
  WriteFile(out_ + "/r.txt", "old r");
  ASSERT_EQ(::chmod((out_ + "/r.txt").c_str(), 0444), 0);
  EXPECT_FALSE(Extract({u"\\w.txt", u"\\r.txt", u"\\gone.txt"}));
  EXPECT_EQ(Read(out_ + "/w.txt"), "new w");
  EXPECT_EQ(Read(out_ + "/r.txt"), "old r");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(out_)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);  // no partial or temporary file left
  const std::string text = Utf16ToUtf8(questions_.messages.at(0).args.at(0));
  EXPECT_NE(text.find("\\r.txt: a read-only file"), std::string::npos) << text;
  EXPECT_NE(text.find("\\gone.txt: no longer in the archive"), std::string::npos) << text;
}

TEST_F(ExportTest, CancelledChooserWritesAndShowsNothing) {
  Store(u"\\a", "a");
  questions_.folder.clear();
  EXPECT_FALSE(Extract({u"\\a"}));
  EXPECT_TRUE(questions_.messages.empty());
  EXPECT_TRUE(std::filesystem::is_empty(out_));
}

// Items of different folders, as the tag and category lists select them, each land under their own name.
TEST_F(ExportTest, ItemsOfDifferentFoldersLandUnderTheirOwnNames) {
  ASSERT_TRUE(fs_.CreateFolder(u"\\p\\q\\"));
  Store(u"\\p\\q\\deep.txt", "deep");
  Store(u"\\top.txt", "top");
  ASSERT_TRUE(fs_.SetCurrentFolder(u"\\p\\"));
  EXPECT_TRUE(Extract({u"\\p\\q\\deep.txt", u"\\top.txt"}));
  EXPECT_EQ(Read(out_ + "/deep.txt"), "deep");
  EXPECT_EQ(Read(out_ + "/top.txt"), "top");
}

// A folder whose listing could not be read (the tree build marks it) is named in the report, not passed over as
// an empty folder, and what can be read beside it is still written.
TEST_F(ExportTest, AFolderWhoseListingCannotBeReadIsNamed) {
  ASSERT_TRUE(fs_.CreateFolder(u"\\top\\lost\\"));
  Store(u"\\top\\kept.txt", "kept");
  KoFolder* lost = AsFolder(FindNode(fs_.root.get(), u"\\top\\lost"));
  ASSERT_NE(lost, nullptr);
  lost->damaged = true;
  EXPECT_FALSE(Extract({u"\\top"}));
  EXPECT_EQ(Read(out_ + "/top/kept.txt"), "kept");
  ASSERT_EQ(questions_.messages.size(), 1u);
  EXPECT_EQ(questions_.messages[0].id, kIdsExtractIncomplete);
  const std::string text = Utf16ToUtf8(questions_.messages[0].args.at(0));
  EXPECT_NE(text.find("\\top\\lost: the folder's listing cannot be read"), std::string::npos) << text;
}

// A photo extracted alone takes its XMP sidecar with it, so the title edited in the archive is what exiftool
// reads beside the photo, whose own embedded title is the old one. A sidecar selected too is written once, and a
// deposit without a sidecar takes nothing along.
TEST_F(ExportTest, ADepositTakesItsSidecarAlong) {
  if (std::system("command -v exiftool > /dev/null && command -v convert > /dev/null") != 0)
    GTEST_SKIP() << "ImageMagick and exiftool are needed";
  const std::string made = dir_ + "/made";
  ASSERT_EQ(::mkdir(made.c_str(), 0700), 0);
  const std::string photo = made + "/a.jpg", sidecar = made + "/a.xmp";
  ASSERT_EQ(std::system(("convert -size 16x16 xc:gray '" + photo + "' && exiftool -q -q -overwrite_original "
                         "'-XMP-dc:Title=Old' '" + photo + "' && exiftool -q -q '-XMP-dc:Title=Edited' -o '" +
                         sidecar + "'").c_str()), 0);
  ASSERT_TRUE(fs_.CreateFolder(u"\\p\\"));
  Store(u"\\p\\a.jpg", Read(photo));
  Store(u"\\p\\a.xmp", Read(sidecar));
  Store(u"\\p\\b.jpg", Read(photo));
  Store(u"\\p\\c.png", "png");
  Store(u"\\p\\c.xmp", "<x/>");
  ASSERT_TRUE(Extract({u"\\p\\a.jpg", u"\\p\\b.jpg", u"\\p\\c.png", u"\\p\\c.xmp"}));
  EXPECT_EQ(Read(out_ + "/a.jpg"), Read(photo));
  EXPECT_EQ(Read(out_ + "/a.xmp"), Read(sidecar));
  EXPECT_EQ(Read(out_ + "/c.xmp"), "<x/>");
  EXPECT_FALSE(std::filesystem::exists(out_ + "/b.xmp"));
  EXPECT_EQ(fs_.progressDone.load(), 2 * Read(photo).size() + Read(sidecar).size() + 3 + 4);
  const std::string title = out_ + "/title.txt";
  ASSERT_EQ(std::system(("exiftool -s3 -XMP-dc:Title '" + out_ + "/a.xmp' > '" + title + "'").c_str()), 0);
  EXPECT_EQ(Read(title), "Edited\n");
  ASSERT_EQ(std::system(("exiftool -s3 -XMP-dc:Title '" + out_ + "/a.jpg' > '" + title + "'").c_str()), 0);
  EXPECT_EQ(Read(title), "Old\n");
}

}  // namespace
