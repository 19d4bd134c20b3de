// External editing against a real archive in a temporary folder, with a launcher and prompts of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/external/ExternalEdits.h"
#include "app/external/FileStamps.h"
#include "app/external/HomeMarks.h"
#include "app/external/StaleCopies.h"
#include "engine/base/WideString.h"
#include "engine/details/ItemDetails.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/ArchiveVolume.h"
#include "resources/resource.h"

namespace fs = std::filesystem;

namespace {
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A name of `count` x's between `head` and `tail`.
std::u16string LongName(std::u16string_view head, size_t count, std::u16string_view tail) {
  std::u16string name(head);
  name.append(count, u'x');
  return name.append(tail);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Rewrites the copy as an editor would, with a later modification time.
void EditFile(const std::string& path, std::string_view text) {
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; }
  struct timespec times[2] = {{0, UTIME_NOW}, {time(nullptr) + 5, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct FakeLauncher : Launcher {
  LaunchResult defaultResult = LaunchResult::Started;
  LaunchResult chosenResult = LaunchResult::Started;
  bool runs = false;
  std::vector<std::string> opened, chosen;
  std::function<void(const std::string&)> onOpen;
  LaunchResult OpenWithDefault(const std::string& path, std::string&) override {
    opened.push_back(path);
    if (onOpen) onOpen(path);
    return defaultResult;
  }
  LaunchResult OpenWithChosen(const std::string& path, std::string&) override {
    chosen.push_back(path);
    return chosenResult;
  }
  bool WouldRun(const std::string&) override { return runs; }
};

struct FakePrompts : ExternalPrompts {
  bool writeBack = true;
  bool openRunnable = false;
  std::vector<InUseAnswer> inUse;  // answers in turn, then Abort
  std::vector<uint32_t> failures;
  int asked573 = 0, asked570 = 0, askedRunnable = 0;
  void ShowFailure(uint32_t messageId, uint32_t, const std::u16string&, const std::u16string&) override {
    failures.push_back(messageId);
  }
  bool unanswered = false;  // the box ends as a signal's close ends it
  WriteBackAnswer AskWriteBack(const std::u16string&) override {
    ++asked573;
    if (unanswered) return WriteBackAnswer::Unanswered;
    return writeBack ? WriteBackAnswer::Write : WriteBackAnswer::Decline;
  }
  std::function<void()> onInUse;
  std::vector<std::u16string> inUseNamed;  // the copy 570 names
  InUseAnswer AskInUse(const std::u16string&, const std::u16string& copyPath) override {
    inUseNamed.push_back(copyPath);
    if (onInUse) onInUse();
    if (asked570 < int(inUse.size())) return inUse[size_t(asked570++)];
    ++asked570;
    return InUseAnswer::Abort;
  }
  bool AskOpenRunnable(const std::u16string&) override {
    ++askedRunnable;
    return openRunnable;
  }
};

class ExternalEditsTest : public ::testing::Test {
 protected:
  static std::string MakeDir() {
    char pattern[] = "/tmp/cofrix-external-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made) fs::create_directory(std::string(made) + "/base");
    return made ? made : "";
  }
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    archiveFile_ = Utf8ToUtf16(dir_ + "/a.cxa");
    ASSERT_TRUE(archive_.Create(archiveFile_, kDefaultArchiveSize));
    AddDeposit(u"report.txt", "first text");
    ASSERT_TRUE(archive_.Flush());  // on the disk, as the program leaves a new archive
  }
  void TearDown() override {
    archive_.Close();
    fs::remove_all(dir_);
  }
  std::string Base() const { return dir_ + "/base"; }
  void AddDeposit(const std::u16string& name, std::string_view text, ArchiveFileSystem* target = nullptr) {
    const auto data = Bytes(text);
    DepositInfo info;
    info.path = name;
    info.data = data.data();
    info.size = data.size();
    info.attributes = 0x20;
    ASSERT_TRUE((target ? *target : archive_).AddFile(info, std::u16string_view(u"\\")));
  }
  std::string Deposit(const std::u16string& path) {
    std::vector<uint8_t> out;
    archive_.ReadDeposit(path, out);
    return {out.begin(), out.end()};
  }
  void Open(const std::u16string& path = u"\\report.txt") { edits_.OpenDepositExternally(archive_, archiveFile_, path); }
  bool Close() {
    return edits_.WriteBackExternalEdits(archive_, archiveFile_, [&] { return archive_.Flush(); });
  }
  // After a failed flush the archive takes no change until it is opened again and its journal applied.
  void Reopen() {
    archive_.Close();
    ASSERT_TRUE(archive_.Open(archiveFile_));
  }
  // A close whose flush cannot reach the disk: the file may not grow by a single cluster.
  bool CloseWithFailingFlush() {
    return edits_.WriteBackExternalEdits(archive_, archiveFile_, [&] {
      struct rlimit old {};
      getrlimit(RLIMIT_FSIZE, &old);
      const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
      struct rlimit small = old;
      small.rlim_cur = 4096;
      setrlimit(RLIMIT_FSIZE, &small);
      const bool flushed = archive_.Flush();
      setrlimit(RLIMIT_FSIZE, &old);
      signal(SIGXFSZ, oldHandler);
      return flushed;
    });
  }

  std::string dir_ = MakeDir();
  std::u16string archiveFile_;
  ArchiveFileSystem archive_;
  FakeLauncher launcher_;
  FakePrompts prompts_;
  CPrivateTempFolder folder_{Base()};
  CExternalEdits edits_{launcher_, prompts_, folder_};
};
}  // namespace

TEST(SafeExtension, OnlyPlainShortExtensionsReachTheDisk) {
  const struct {
    std::u16string path;
    std::string extension;
  } cases[] = {
      {u"\\docs\\report.docx", "docx"}, {u"\\a\\tar+gz-1_X", ""},  {u"\\a.b\\c", ""},
      {u"\\a\\b.c_+-9", "c_+-9"},       {u"\\a\\x\" --y", ""},     {u"\\a.x\" --y", ""},
      {u"\\a.sh;rm", ""},               {u"\\a.", ""},             {u"\\a.abcdefghijklmnop", "abcdefghijklmnop"},
      {u"\\a.abcdefghijklmnopq", ""},   {u"\\a.d\u00E9j", ""},     {u"\\a.x/y", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeExtension(c.path), c.extension) << Utf16ToUtf8(c.path);
}

TEST_F(ExternalEditsTest, EditIsWrittenBackAtCloseAfterTheQuestionAndTheFolderGoes) {
  std::string seen;
  launcher_.onOpen = [&](const std::string& path) {
    seen = ReadText(path);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(fs::path(path).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The deposit's own name, in a folder of this open's own inside the run's private folder.
    EXPECT_EQ(fs::path(path).filename().string(), "report.txt");
    ASSERT_EQ(stat(fs::path(path).parent_path().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(fs::path(path).parent_path().parent_path().parent_path().string(), Base());
  };
  Open();
  ASSERT_EQ(launcher_.opened.size(), 1u);
  EXPECT_EQ(seen, "first text");
  ASSERT_EQ(edits_.Records().size(), 1u);
  const std::string copy = launcher_.opened[0];
  EditFile(copy, "edited text, longer than before");
  Close();
  EXPECT_EQ(prompts_.asked573, 1);
  EXPECT_EQ(Deposit(u"\\report.txt"), "edited text, longer than before");
  EXPECT_TRUE(edits_.Records().empty());
  EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
  EXPECT_FALSE(fs::exists(fs::path(copy).parent_path().parent_path()));
  EXPECT_TRUE(prompts_.failures.empty());
  // It survives the archive's own close and open.
  ASSERT_TRUE(archive_.Close());
  ASSERT_TRUE(archive_.Open(archiveFile_));
  EXPECT_EQ(Deposit(u"\\report.txt"), "edited text, longer than before");
}

TEST_F(ExternalEditsTest, AWrittenBackDepositsTimesAreSecondsSince1970) {
  const std::unique_ptr<ItemDetailRecord> old = archive_.GetItemDetail(u"\\report.txt");
  ASSERT_TRUE(old);
  Open();
  EditFile(launcher_.opened[0], "edited with a time");
  const uint64_t before = uint64_t(time(nullptr));
  ASSERT_TRUE(Close());
  const uint64_t after = uint64_t(time(nullptr));
  const std::unique_ptr<ItemDetailRecord> detail = archive_.GetItemDetail(u"\\report.txt");
  ASSERT_TRUE(detail);
  DirectoryEntrySet entries;
  ASSERT_TRUE(GetEntryByPath(archive_.root.get(), u"\\report.txt", entries));
  for (const uint64_t t : {detail->LastWriteTime(), detail->LastAccessTime(), entries.main.LastWriteTime(),
                           entries.main.LastAccessTime()}) {
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
  }
  EXPECT_EQ(detail->CreationTime(), old->CreationTime());  // the deposit's own birth
  EXPECT_EQ(entries.main.CreationTime(), old->CreationTime());
}

TEST_F(ExternalEditsTest, ACopyGoesOnlyAfterTheFlushThatHoldsItsChanges) {
  Open();
  const std::string copy = launcher_.opened[0];
  EditFile(copy, "edit that must not be lost");
  EXPECT_FALSE(CloseWithFailingFlush());
  EXPECT_EQ(prompts_.asked573, 1);
  EXPECT_EQ(prompts_.failures, std::vector<uint32_t>{IDS_EXTERNAL_WRITE_BACK_FAILED});
  EXPECT_EQ(ReadText(copy), "edit that must not be lost");
  ASSERT_EQ(edits_.Records().size(), 1u);

  // Reopened, the archive may hold the deposit as before the edit: the kept copy is written again, unasked.
  Reopen();
  prompts_.failures.clear();
  ASSERT_TRUE(Close());
  EXPECT_EQ(prompts_.asked573, 1);  // nothing new to ask about
  EXPECT_TRUE(prompts_.failures.empty());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(edits_.Records().empty());
  ASSERT_TRUE(archive_.Close());
  ASSERT_TRUE(archive_.Open(archiveFile_));
  EXPECT_EQ(Deposit(u"\\report.txt"), "edit that must not be lost");
}

TEST_F(ExternalEditsTest, AWriteBackWhileOpenKeepsItsCopyUntilAFlushSucceeded) {
  Open();
  const std::string copy = launcher_.opened[0];
  EditFile(copy, "brought home while open");
  edits_.CheckExternalEdits(archive_, archiveFile_);
  EXPECT_EQ(prompts_.asked573, 1);
  EXPECT_FALSE(CloseWithFailingFlush());
  EXPECT_EQ(prompts_.failures, std::vector<uint32_t>{IDS_EXTERNAL_WRITE_BACK_FAILED});
  EXPECT_EQ(ReadText(copy), "brought home while open");
  // Changes brought home while the program ran are not on the disk either until a flush succeeded.
  Reopen();
  prompts_.failures.clear();
  ASSERT_TRUE(Close());
  EXPECT_EQ(prompts_.asked573, 1);
  EXPECT_TRUE(prompts_.failures.empty());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(edits_.Records().empty());
  ASSERT_TRUE(archive_.Close());
  ASSERT_TRUE(archive_.Open(archiveFile_));
  EXPECT_EQ(Deposit(u"\\report.txt"), "brought home while open");
}

TEST_F(ExternalEditsTest, CloseWithoutChangeOrWithCancelKeepsTheDepositAndRemovesTheCopy) {
  const struct {
    std::string edit;  // "" leaves the copy as it was; "=" rewrites the same bytes later
    bool answer;
    int asked;
  } cases[] = {{"", true, 0}, {"=", true, 0}, {"changed", false, 1}};
  for (const auto& c : cases) {
    prompts_.asked573 = 0;
    prompts_.writeBack = c.answer;
    Open();
    const std::string copy = launcher_.opened.back();
    if (c.edit == "=") EditFile(copy, "first text");
    else if (!c.edit.empty()) EditFile(copy, c.edit);
    Close();
    EXPECT_EQ(prompts_.asked573, c.asked) << c.edit;
    EXPECT_EQ(Deposit(u"\\report.txt"), "first text") << c.edit;
    EXPECT_FALSE(fs::exists(copy)) << c.edit;
    EXPECT_TRUE(edits_.Records().empty());
  }
}

// A question that a signal's close ended decides nothing: the edit stays in its copy, with its record, through
// the close and the signal's own end, for the next start to offer; answered later, it comes home.
TEST_F(ExternalEditsTest, AWriteBackQuestionNobodyAnsweredKeepsTheEditedCopy) {
  Open();
  const std::string copy = launcher_.opened[0];
  EditFile(copy, "edit made before the signal");
  prompts_.unanswered = true;
  edits_.CheckExternalEdits(archive_, archiveFile_);
  EXPECT_TRUE(Close());
  edits_.DropCopiesHome(archiveFile_);
  EXPECT_EQ(prompts_.asked573, 2);
  EXPECT_EQ(Deposit(u"\\report.txt"), "first text");
  EXPECT_EQ(ReadText(copy), "edit made before the signal");
  ASSERT_EQ(edits_.Records().size(), 1u);
  EXPECT_TRUE(prompts_.failures.empty());

  prompts_.unanswered = false;
  EXPECT_TRUE(Close());
  EXPECT_EQ(prompts_.asked573, 3);
  EXPECT_EQ(Deposit(u"\\report.txt"), "edit made before the signal");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(edits_.Records().empty());
}

// A run that ends without its close (kill -9) leaves its copies behind. At the next start those whose bytes the
// archive on the disk holds go unasked, with their folders; those that may hold changes are offered: one changed
// after its write-back reached the disk (same size, other bytes), one written back whose flush never came.
TEST_F(ExternalEditsTest, CopiesLeftBehindThatAreHomeGoAtTheNextStartUnasked) {
  AddDeposit(u"notes.txt", "notes");
  AddDeposit(u"draft.txt", "draft");
  AddDeposit(u"plan.txt", "plan");
  ASSERT_TRUE(archive_.Flush());
  std::vector<std::string> copies;
  {
    CPrivateTempFolder run(Base());
    CExternalEdits edits(launcher_, prompts_, run);
    for (const char16_t* name : {u"\\report.txt", u"\\notes.txt", u"\\draft.txt", u"\\plan.txt"})
      edits.OpenDepositExternally(archive_, archiveFile_, name);
    copies = launcher_.opened;
    ASSERT_EQ(copies.size(), 4u);
    EditFile(copies[0], "report edited");
    EditFile(copies[1], "notes edited");
    edits.CheckExternalEdits(archive_, archiveFile_);
    ASSERT_TRUE(archive_.Flush());
    edits.MarkFlushed(archiveFile_);
    EditFile(copies[2], "draft edited");
    edits.CheckExternalEdits(archive_, archiveFile_);
    EditFile(copies[1], "NOTES EDITED");
    EXPECT_EQ(prompts_.asked573, 3);
  }  // ends as a kill leaves it: no close, the copies where they were

  const std::vector<StaleCopy> found = FindStaleCopies(Base());
  ASSERT_EQ(found.size(), 4u);
  const std::vector<StaleCopy> offered = DropCopiesAtHome(found);
  std::vector<std::string> paths;
  for (const StaleCopy& copy : offered) paths.push_back(copy.path);
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> expected = {copies[1], copies[2]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(ReadText(copies[1]), "NOTES EDITED");
  EXPECT_EQ(ReadText(copies[2]), "draft edited");
  EXPECT_FALSE(fs::exists(copies[0]));
  EXPECT_FALSE(fs::exists(copies[3]));
  RemoveStaleTempFolders(Base());
  EXPECT_FALSE(fs::exists(fs::path(copies[0]).parent_path()));
  EXPECT_FALSE(fs::exists(fs::path(copies[3]).parent_path()));
  EXPECT_EQ(FindStaleCopies(Base()).size(), 2u);
}

// A note that does not name the copy's bytes exactly, or cannot be read as one, leaves the copy to the user.
TEST(HomeMarks, OnlyANoteNamingTheCopysBytesMakesItHome) {
  char pattern[] = "/tmp/cofrix-marks-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string copy = std::string(pattern) + "/report.txt";
  { std::ofstream(copy) << "the text"; }
  FileStamp home;
  home.size = 8;
  home.digest = Sha256Of(reinterpret_cast<const uint8_t*>("the text"), 8);
  ASSERT_TRUE(WriteHomeMark(copy, home));
  EXPECT_TRUE(CopyIsHome(copy));
  std::string valid;
  {
    std::ifstream in(HomeMarkPath(copy));
    std::getline(in, valid);
  }
  ASSERT_EQ(valid.size(), 66u);
  const std::string other(64, '0');
  const std::string damaged[] = {
      "",  valid.substr(0, 40), valid, valid + "\n\n", valid.substr(0, 65) + "9\n", valid.substr(0, 65) + "-8\n",
      other + " 8\n", valid.substr(0, 64) + "  8\n", valid.substr(0, 65) + "99999999999999999999999\n",
      "G" + valid.substr(1) + "\n",
  };
  for (const std::string& text : damaged) {
    { std::ofstream(HomeMarkPath(copy), std::ios::trunc) << text; }
    EXPECT_FALSE(CopyIsHome(copy)) << text;
  }
  ASSERT_TRUE(WriteHomeMark(copy, home));
  { std::ofstream(copy, std::ios::trunc) << "the TEXT"; }
  EXPECT_FALSE(CopyIsHome(copy));
  fs::remove_all(pattern);
}

TEST_F(ExternalEditsTest, PlantedSymbolicLinksAreNeverFollowed) {
  const std::string outside = dir_ + "/outside.txt";
  { std::ofstream(outside) << "keep me"; }
  // A link where the next open's folder would be made: the copy goes into another.
  ASSERT_TRUE(folder_.Ensure());
  const std::string planted = folder_.Path() + "/open1";
  ASSERT_EQ(symlink(dir_.c_str(), planted.c_str()), 0);
  Open();
  ASSERT_EQ(launcher_.opened.size(), 1u);
  EXPECT_EQ(fs::path(launcher_.opened[0]).parent_path().parent_path().string(), folder_.Path());
  EXPECT_NE(fs::path(launcher_.opened[0]).parent_path().string(), planted);
  EXPECT_FALSE(fs::exists(dir_ + "/report.txt"));
  EXPECT_EQ(ReadText(outside), "keep me");
  // A copy swapped for a link is not read back into the archive.
  const std::string copy = launcher_.opened[0];
  ASSERT_EQ(unlink(copy.c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), copy.c_str()), 0);
  Close();
  EXPECT_EQ(prompts_.asked570, 1);
  EXPECT_EQ(Deposit(u"\\report.txt"), "first text");
  EXPECT_EQ(ReadText(outside), "keep me");
}

TEST_F(ExternalEditsTest, HostileNamesStayOneComponentAndTheCopyIsOneArgument) {
  // A name that is one path component is kept as it is: the launcher hands over the copy's absolute path as one
  // argument, never through a shell.
  AddDeposit(u"a.x\" --y", "text");
  Open(u"\\a.x\" --y");
  ASSERT_EQ(launcher_.opened.size(), 1u);
  EXPECT_EQ(fs::path(launcher_.opened[0]).filename().string(), "a.x\" --y");
  EXPECT_EQ(launcher_.opened[0].front(), '/');
  EXPECT_EQ(ReadText(launcher_.opened[0]), "text");

  // Names that are no single plain component on the disk fall back to a numbered name with a safe extension.
  const struct {
    std::u16string path;
    std::string name;
  } cases[] = {
      {u"\\docs\\Report 2024.docx", "Report 2024.docx"},
      {u"\\d\u00E9j\u00E0 vu.jpg", "d\xC3\xA9j\xC3\xA0 vu.jpg"},
      {u"\\-rf", "-rf"},
      {u"\\..", "kotmp7.tmp."},
      {u"\\.", "kotmp7.tmp."},
      {u"\\a\x01" u"b.txt", "kotmp7.tmp.txt"},
      {u"\\a\x7F.png", "kotmp7.tmp.png"},
      {u"\\bad\xD800.txt", "kotmp7.tmp.txt"},
      {LongName(u"\\", 256, u""), "kotmp7.tmp."},
      {LongName(u"\\", 251, u".txt"), Utf16ToUtf8(LongName(u"", 251, u".txt"))},
      // The names of the note beside a copy (HomeMarks.h).
      {u"\\.home", "kotmp7.tmp.home"},
      {u"\\.home.new", "kotmp7.tmp.new"},
      {u"\\.homework", ".homework"},
  };
  for (const auto& c : cases) EXPECT_EQ(CopyFileName(c.path, 7), c.name) << Utf16ToUtf8(c.path);
}

TEST_F(ExternalEditsTest, ShortWriteOpensNothingAndRecordsNothing) {
  std::string big(256 * 1024, 'x');
  AddDeposit(u"big.txt", big);
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Open(u"\\big.txt");
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(launcher_.opened.empty());
  EXPECT_TRUE(edits_.Records().empty());
  EXPECT_EQ(prompts_.failures, std::vector<uint32_t>{IDS_FILE_TO_OPEN_INVALID});
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder_.Path()))
    files += entry.path().filename() != ".lock";
  EXPECT_EQ(files, 0u);
}

TEST_F(ExternalEditsTest, OpeningTwiceKeepsOneRecordAndBringsTheFirstEditHome) {
  Open();
  const std::string copy = launcher_.opened[0];
  EditFile(copy, "edit one");
  Open();
  EXPECT_EQ(prompts_.asked573, 1);
  EXPECT_EQ(Deposit(u"\\report.txt"), "edit one");
  ASSERT_EQ(launcher_.opened.size(), 2u);
  EXPECT_EQ(launcher_.opened[1], copy);
  EXPECT_EQ(edits_.Records().size(), 1u);
  Close();  // nothing changed since the write-back
  EXPECT_EQ(prompts_.asked573, 1);
  EXPECT_EQ(Deposit(u"\\report.txt"), "edit one");
}

TEST_F(ExternalEditsTest, ChangesWhileOpenAreWrittenBackOnceAndADeclinedOneIsAskedAgainAtClose) {
  Open();
  const std::string copy = launcher_.opened[0];
  EditFile(copy, "while open");
  edits_.CheckExternalEdits(archive_, archiveFile_);
  EXPECT_EQ(prompts_.asked573, 1);
  EXPECT_EQ(Deposit(u"\\report.txt"), "while open");
  EXPECT_TRUE(fs::exists(copy));
  prompts_.writeBack = false;
  EditFile(copy, "declined");
  edits_.CheckExternalEdits(archive_, archiveFile_);
  edits_.CheckExternalEdits(archive_, archiveFile_);
  EXPECT_EQ(prompts_.asked573, 2);  // not asked again for the same content
  prompts_.writeBack = true;
  Close();
  EXPECT_EQ(prompts_.asked573, 3);
  EXPECT_EQ(Deposit(u"\\report.txt"), "declined");
}

TEST_F(ExternalEditsTest, RecordsBelongToTheirArchive) {
  ArchiveFileSystem other;
  const std::u16string otherFile = Utf8ToUtf16(dir_ + "/b.cxa");
  ASSERT_TRUE(other.Create(otherFile, kDefaultArchiveSize));
  AddDeposit(u"report.txt", "other text", &other);
  Open();
  EditFile(launcher_.opened[0], "for the first archive");
  edits_.WriteBackExternalEdits(other, otherFile, [&] { return other.Flush(); });
  EXPECT_EQ(prompts_.asked573, 0);
  std::vector<uint8_t> out;
  other.ReadDeposit(u"\\report.txt", out);
  EXPECT_EQ(std::string(out.begin(), out.end()), "other text");
  EXPECT_EQ(edits_.Records().size(), 1u);
  Close();
  EXPECT_EQ(Deposit(u"\\report.txt"), "for the first archive");
  other.Close();
}

TEST_F(ExternalEditsTest, DeletedDepositKeepsTheCopyAndSaysSo) {
  Open();
  const std::string copy = launcher_.opened[0];
  EditFile(copy, "orphaned edit");
  ASSERT_TRUE(archive_.DeleteDeposit(u"\\report.txt"));
  Close();
  EXPECT_EQ(prompts_.failures, std::vector<uint32_t>{IDS_EXTERNAL_DEPOSIT_DELETED});
  EXPECT_EQ(ReadText(copy), "orphaned edit");
  EXPECT_EQ(edits_.Records().size(), 1u);
}

TEST_F(ExternalEditsTest, CopiesThatWouldRunAskFirstAndNoProgramOffersTheChooser) {
  launcher_.runs = true;
  Open();
  EXPECT_EQ(prompts_.askedRunnable, 1);
  EXPECT_TRUE(launcher_.opened.empty());
  EXPECT_TRUE(edits_.Records().empty());
  prompts_.openRunnable = true;
  Open();
  EXPECT_EQ(launcher_.opened.size(), 1u);
  Close();

  launcher_.runs = false;
  launcher_.defaultResult = LaunchResult::NoProgram;
  launcher_.chosenResult = LaunchResult::Cancelled;
  Open();
  ASSERT_EQ(launcher_.chosen.size(), 1u);
  EXPECT_FALSE(fs::exists(launcher_.chosen[0]));
  EXPECT_TRUE(edits_.Records().empty());
  launcher_.chosenResult = LaunchResult::Started;
  Open();
  EXPECT_EQ(edits_.Records().size(), 1u);
}

TEST_F(ExternalEditsTest, UnreadableCopyAsksAndRetryReadsItAgain) {
  Open();
  const std::string copy = launcher_.opened[0];
  ASSERT_EQ(unlink(copy.c_str()), 0);
  ASSERT_EQ(mkdir(copy.c_str(), 0700), 0);  // not a file the archive can take
  prompts_.onInUse = [&] {
    rmdir(copy.c_str());
    EditFile(copy, "held");
  };
  prompts_.inUse = {InUseAnswer::Retry};
  Close();
  EXPECT_EQ(prompts_.asked570, 1);
  EXPECT_EQ(Deposit(u"\\report.txt"), "held");
  EXPECT_TRUE(edits_.Records().empty());
}

TEST_F(ExternalEditsTest, AbortLeavesTheCopyAndItsRecord) {
  Open();
  const std::string copy = launcher_.opened[0];
  ASSERT_EQ(unlink(copy.c_str()), 0);
  ASSERT_EQ(mkdir(copy.c_str(), 0700), 0);
  Close();
  EXPECT_EQ(prompts_.asked570, 1);
  EXPECT_EQ(edits_.Records().size(), 1u);
  EXPECT_EQ(Deposit(u"\\report.txt"), "first text");
  // The message names the copy left behind by its real path.
  EXPECT_EQ(prompts_.inUseNamed, std::vector<std::u16string>{Utf8ToUtf16(copy)});
}

// A read-only archive cannot take the changes of a copy: nothing is asked, the user is told once why, and the
// edited copy stays for the next start's offer; an unchanged copy goes at close as any other.
TEST_F(ExternalEditsTest, CopiesOfAReadOnlyArchiveGoAtCloseAndAnEditedOneIsKeptOnceSaid) {
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "edited" : "unchanged");
    prompts_ = FakePrompts();
    Open();
    ASSERT_EQ(edits_.Records().size(), 1u);
    const std::string copy = edits_.Records()[0].tempPath;
    if (edited) EditFile(copy, "changed where it cannot go");
    archive_.Close();
    {
      struct WritableAgain {
        bool (*probe)(const std::string&) = ArchiveVolume::canWrite;
        ~WritableAgain() { ArchiveVolume::canWrite = probe; }
      } restore;
      ArchiveVolume::canWrite = [](const std::string&) { return false; };
      ASSERT_TRUE(archive_.Open(archiveFile_));
      ASSERT_TRUE(archive_.volume->readOnly);
      edits_.CheckExternalEdits(archive_, archiveFile_);
      edits_.CheckExternalEdits(archive_, archiveFile_);
      EXPECT_TRUE(edits_.WriteBackExternalEdits(archive_, archiveFile_, [] { return true; }));
      EXPECT_EQ(prompts_.asked573, 0);
      EXPECT_EQ(prompts_.failures,
                edited ? std::vector<uint32_t>{IDS_EXTERNAL_READ_ONLY_KEPT} : std::vector<uint32_t>{});
      EXPECT_TRUE(edits_.Records().empty());
      EXPECT_EQ(fs::exists(copy), edited);
      EXPECT_EQ(Deposit(u"\\report.txt"), "first text");
      archive_.Close();
    }
    if (edited) fs::remove(copy);
    ASSERT_TRUE(archive_.Open(archiveFile_));
  }
}

TEST(StaleTempFolders, EndedRunsWithoutCopiesGoCopiesAndRunningOnesStay) {
  char pattern[] = "/tmp/cofrix-stale-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string base = pattern;
  const std::string outside = base + "/outside.txt";
  { std::ofstream(outside) << "keep"; }
  // An ended run (its lock is free) that left a copy: never deleted unasked.
  fs::create_directory(base + "/kotmp-ended1");
  { std::ofstream(base + "/kotmp-ended1/kotmp1.tmp.txt") << "plain text left by a crash"; }
  { std::ofstream(base + "/kotmp-ended1/.lock"); }
  // Ended runs with nothing of the user's: a planted link (removed, not followed) or nothing at all.
  fs::create_directory(base + "/kotmp-ended2");
  fs::create_symlink(outside, base + "/kotmp-ended2/kotmp2.tmp.txt");
  fs::create_directory(base + "/kotmp-ended3");
  { std::ofstream(base + "/kotmp-ended3/.lock"); }
  fs::create_directory(base + "/unrelated");
  // Copies in the folders of single opens: a kept one, and an open's folder left empty.
  fs::create_directories(base + "/kotmp-ended4/open3");
  { std::ofstream(base + "/kotmp-ended4/open3/photo.jpg") << "picture"; }
  fs::create_directories(base + "/kotmp-ended5/open1");
  {
    CPrivateTempFolder running(base);
    ASSERT_TRUE(running.Ensure());
    std::string path;
    const int fd = running.CreateFile(u"\\x.txt", path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(RemoveStaleTempFolders(base), 3);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(ReadText(base + "/kotmp-ended1/kotmp1.tmp.txt"), "plain text left by a crash");
    EXPECT_FALSE(fs::exists(base + "/kotmp-ended2"));
    EXPECT_FALSE(fs::exists(base + "/kotmp-ended3"));
    EXPECT_TRUE(fs::exists(base + "/unrelated"));
    EXPECT_EQ(ReadText(outside), "keep");

    // The copies of ended runs are listed; those of the running one are not.
    const std::vector<StaleCopy> copies = FindStaleCopies(base);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].path, base + "/kotmp-ended1/kotmp1.tmp.txt");
    EXPECT_EQ(copies[0].size, 26u);
    EXPECT_EQ(copies[1].path, base + "/kotmp-ended4/open3/photo.jpg");
    EXPECT_TRUE(fs::exists(base + "/kotmp-ended4/open3/photo.jpg"));
    EXPECT_FALSE(fs::exists(base + "/kotmp-ended5"));
  }
  fs::remove_all(base);
}

TEST(StaleCopies, KeptCopiesMoveIntoTheNamedFolderWithoutReplacingAnything) {
  char pattern[] = "/tmp/cofrix-recover-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string base = pattern;
  fs::create_directory(base + "/kotmp-ended1");
  { std::ofstream(base + "/kotmp-ended1/kotmp1.tmp.txt") << "first"; }
  { std::ofstream(base + "/kotmp-ended1/kotmp2.tmp.txt") << "second"; }
  fs::create_directory(base + "/kotmp-ended2");
  { std::ofstream(base + "/kotmp-ended2/kotmp1.tmp.txt") << "same name, other run"; }
  const std::string target = base + "/Documents/cofrix recovered";
  fs::create_directories(target);
  { std::ofstream(target + "/kotmp2.tmp.txt") << "the user's own"; }

  const std::vector<StaleCopy> copies = FindStaleCopies(base);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_TRUE(MoveStaleCopies(copies, target).empty());
  EXPECT_EQ(ReadText(target + "/kotmp1.tmp.txt"), "first");
  EXPECT_EQ(ReadText(target + "/kotmp1.tmp (2).txt"), "same name, other run");
  EXPECT_EQ(ReadText(target + "/kotmp2.tmp.txt"), "the user's own");
  EXPECT_EQ(ReadText(target + "/kotmp2.tmp (2).txt"), "second");
  EXPECT_TRUE(FindStaleCopies(base).empty());
  EXPECT_EQ(RemoveStaleTempFolders(base), 2);

  // A folder that cannot be made keeps every copy where it was.
  fs::create_directory(base + "/kotmp-ended3");
  { std::ofstream(base + "/kotmp-ended3/kotmp1.tmp.txt") << "stays"; }
  { std::ofstream(base + "/plain-file") << "not a folder"; }
  const std::vector<StaleCopy> more = FindStaleCopies(base);
  EXPECT_EQ(MoveStaleCopies(more, base + "/plain-file/sub"), std::vector<std::string>{more[0].path});
  EXPECT_EQ(ReadText(more[0].path), "stays");
  EXPECT_TRUE(DeleteStaleCopies(more).empty());
  EXPECT_FALSE(fs::exists(more[0].path));
  fs::remove_all(base);
}

TEST(StaleCopies, TheDefaultFolderIsInTheUsersDocuments) {
  char pattern[] = "/tmp/cofrix-home-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string home = pattern;
  const char* oldHome = getenv("HOME");
  const char* oldConfig = getenv("XDG_CONFIG_HOME");
  const std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  EXPECT_EQ(DefaultRecoveryFolder(), home + "/Documents/cofrix recovered");
  fs::create_directories(home + "/config");
  { std::ofstream(home + "/config/user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"; }
  EXPECT_EQ(DefaultRecoveryFolder(), home + "/Dokumente/cofrix recovered");
  { std::ofstream(home + "/config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n"; }
  EXPECT_EQ(DefaultRecoveryFolder(), "/srv/papers/cofrix recovered");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
  if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(home);
}
