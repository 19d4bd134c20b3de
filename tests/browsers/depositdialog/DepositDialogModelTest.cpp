/*
 * Runs the dialog's model without any window. A test builds a DepositDialogRequest, gives the
 * model a start folder and a lookup over the fixture's archive, and compares what comes back: the
 * outcome of Submit, the folder and name, the type pattern or the recent lines. Most checks are
 * tables walked by one loop, with SCOPED_TRACE naming the row that failed. Expected paths such as
 * \Photos\b.png depend on the entries DepositArchiveFixture puts in the archive, so a change there
 * shows up here. The last two tests need no archive content and use plain TEST.
 */
#include "browsers/depositdialog/DepositDialogModel.h"

#include <gtest/gtest.h>

#include "DepositArchiveFixture.h"
#include "app/settings/RecentDepositList.h"
#include "browsers/depositdialog/DepositLookup.h"
#include "engine/labels/TagStore.h"

namespace {

using namespace deposit_dialog;
using Kind = DepositDialogOutcome::Kind;

constexpr uint32_t kOpenFlags = kBaseFlags | kFileMustExist;
constexpr uint32_t kSaveFlags = kBaseFlags | kPathMustExist;

// The default "jpg" is what turns a typed "a" into \a.jpg in the tables below. Tests that need a
// filter or an initial path set it on the returned request before they build the model.
DepositDialogRequest Request(bool open, uint32_t flags, std::u16string defaultExtension = u"jpg") {
  DepositDialogRequest request;
  request.openDialog = open;
  request.flags = flags;
  request.defaultExtension = std::move(defaultExtension);
  return request;
}

class DepositDialogModelTest : public DepositArchiveFixture {
 protected:
  // The base fixture is constructed before this member and destroyed after it, so fs is there for
  // the lookup's whole life.
  ArchiveDepositLookup lookup{fs};
};

// One row of the Submit table. For kStayOpen the loop compares only the kind and the question
// asked, so paths is left empty there.
struct SubmitCase {
  const char* what;
  bool open;
  uint32_t flags;
  std::u16string typed;
  std::u16string folder;
  bool confirm;  // the answer to an overwrite question
  Kind kind;
  std::vector<std::u16string> paths;  // kAccept: the result; kEnterFolder: the one new folder
  std::u16string asked;               // the path an overwrite question named, "" for none
};

}  // namespace

TEST_F(DepositDialogModelTest, OkGivesStayOpenNavigationOrTheResultPaths) {
  // With this flag two quoted names are accepted together; without it the same text keeps the
  // dialog open. A folder among several names keeps it open even with the flag.
  const uint32_t multi = kOpenFlags | kAllowMultiSelect;
  // Rows without an expected question mostly answer false. The tag store row answers true on
  // purpose, so its kStayOpen cannot come from a declined overwrite. "README" gets no ".jpg"
  // because a deposit with exactly that name exists, and "new." keeps its dot because a trailing
  // dot counts as an extension.
  const std::vector<SubmitCase> cases = {
      {"plain name", true, kOpenFlags, u"a.jpg", u"\\", false, Kind::kAccept, {u"\\a.jpg"}, u""},
      {"default extension", true, kOpenFlags, u"a", u"\\", false, Kind::kAccept, {u"\\a.jpg"}, u""},
      {"default extension in save mode", false, kSaveFlags, u"new", u"\\Photos\\", false,
       Kind::kAccept, {u"\\Photos\\new.jpg"}, u""},
      {"a name with a dot keeps it", false, kSaveFlags, u"new.", u"\\", false, Kind::kAccept, {u"\\new."}, u""},
      {"blank inside a name", true, kOpenFlags, u"  my pic.jpg ", u"\\", false, Kind::kAccept,
       {u"\\my pic.jpg"}, u""},
      {"blank inside a quoted name, default extension", true, kOpenFlags, u"\"my pic\"", u"\\", false,
       Kind::kAccept, {u"\\my pic.jpg"}, u""},
      {"two quoted names", true, multi, u"\"a.jpg\" \"my pic.jpg\"", u"\\", false, Kind::kAccept,
       {u"\\a.jpg", u"\\my pic.jpg"}, u""},
      {"two names without multi-selection", true, kOpenFlags, u"\"a.jpg\" \"my pic.jpg\"", u"\\", false,
       Kind::kStayOpen, {}, u""},
      {"a missing name", true, kOpenFlags, u"b.png", u"\\", false, Kind::kStayOpen, {}, u""},
      {"an existing deposit without extension", true, kOpenFlags, u"README", u"\\", false, Kind::kAccept,
       {u"\\README"}, u""},
      {"absolute recent entry from another folder", true, kOpenFlags, u"\\Photos\\b.png", u"\\Empty\\", false,
       Kind::kAccept, {u"\\Photos\\b.png"}, u""},
      {"relative name below the dialog folder", true, kOpenFlags, u"Photos\\b.png", u"\\", false,
       Kind::kAccept, {u"\\Photos\\b.png"}, u""},
      {"an existing folder is entered", true, kOpenFlags, u"Photos", u"\\", false, Kind::kEnterFolder,
       {u"\\Photos\\"}, u""},
      {"an existing folder is entered in save mode too", false, kSaveFlags | kOverwritePrompt, u"Old\\",
       u"\\Photos\\", false, Kind::kEnterFolder, {u"\\Photos\\Old\\"}, u""},
      {"a folder among several names", true, multi, u"\"a.jpg\" \"Photos\"", u"\\", false, Kind::kStayOpen, {},
       u""},
      {"a separator after a missing folder", false, kSaveFlags, u"Nope\\", u"\\", false, Kind::kStayOpen, {},
       u""},
      {"empty box", false, kSaveFlags, u"", u"\\", false, Kind::kStayOpen, {}, u""},
      {"blanks and empty quotes", true, kOpenFlags, u"  \"\"  \" \" ", u"\\", false, Kind::kStayOpen, {}, u""},
      {"save into an absolute existing folder", false, kSaveFlags, u"\\Photos\\c.png", u"\\Empty\\", false,
       Kind::kAccept, {u"\\Photos\\c.png"}, u""},
      {"save into a missing folder", false, kSaveFlags, u"\\Nope\\c.png", u"\\", false, Kind::kStayOpen, {},
       u""},
      {"the tag store is never chosen", false, kSaveFlags | kOverwritePrompt, std::u16string(kTagDepositName),
       u"\\", true, Kind::kStayOpen, {}, u""},
      {"a name the archive cannot store", false, kSaveFlags, u"a\x01" u"b.png", u"\\", false, Kind::kStayOpen, {},
       u""},
      {"overwrite an absolute path, yes", false, kSaveFlags | kOverwritePrompt, u"\\Photos\\b.png", u"\\",
       true, Kind::kAccept, {u"\\Photos\\b.png"}, u"\\Photos\\b.png"},
      {"overwrite a relative name, no", false, kSaveFlags | kOverwritePrompt, u"b.png", u"\\Photos\\", false,
       Kind::kStayOpen, {}, u"\\Photos\\b.png"},
      {"overwrite question only when asked for", false, kExplorer | kPathMustExist, u"b.png", u"\\Photos\\", false,
       Kind::kAccept, {u"\\Photos\\b.png"}, u""},
      {"open mode never asks about overwriting", true, kOpenFlags | kOverwritePrompt, u"b.png", u"\\Photos\\",
       false, Kind::kAccept, {u"\\Photos\\b.png"}, u""},
  };
  for (const SubmitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new model for each row, so a folder set by one row cannot reach the next.
    DepositDialogModel model(Request(c.open, c.flags), u"\\", lookup);
    model.SetDialogFolder(c.folder);
    std::u16string asked;
    const DepositDialogOutcome outcome = model.Submit(c.typed, [&](const std::u16string& path) {
      // The assignment below would hide an earlier question, so a second one is caught here first.
      EXPECT_TRUE(asked.empty()) << "asked twice";
      asked = path;
      return c.confirm;
    });
    EXPECT_EQ(outcome.kind, c.kind);
    // Checked for every kind: an empty expectation proves that no overwrite question named a path,
    // also where the result was accepted.
    EXPECT_EQ(asked, c.asked);
    if (c.kind == Kind::kAccept) {
      EXPECT_EQ(outcome.paths, c.paths);
    } else if (c.kind == Kind::kEnterFolder) {
      // The single folder is wrapped in a vector because the table keeps it in the same field as
      // accepted paths.
      EXPECT_EQ(std::vector<std::u16string>{outcome.folder}, c.paths);
    }
  }
}

TEST_F(DepositDialogModelTest, LongPathsComeBackWhole) {
  // The test means nothing with a short path, so it stops here if the fixture's folder is not
  // longer than 300 UTF-16 units. The string ends in a separator, which is why names are appended
  // to it directly.
  ASSERT_GT(deep.size(), 300u);
  DepositDialogModel model(Request(false, kSaveFlags | kOverwritePrompt), u"\\", lookup);
  // Refuses overwriting, so the path comes back only if the model finds no picture.jpg in that
  // folder.
  const auto never = [](const std::u16string&) { return false; };
  EXPECT_EQ(model.Submit(deep + u"picture", never).paths, std::vector<std::u16string>{deep + u"picture.jpg"});

  model.SetDialogFolder(deep);
  // Added after the model was built and its folder set, so the question below comes only if the
  // archive is looked up when Submit runs.
  AddDeposit(deep + u"there.png");
  // Relative to a long dialog folder, the existing deposit is asked about under its whole path.
  std::u16string asked;
  const DepositDialogOutcome outcome = model.Submit(u"there.png", [&](const std::u16string& path) {
    asked = path;
    return true;
  });
  EXPECT_EQ(asked, deep + u"there.png");
  EXPECT_EQ(outcome.paths, std::vector<std::u16string>{deep + u"there.png"});
}

TEST_F(DepositDialogModelTest, InitialPathSetsTheFolderAndTheName) {
  struct Case {
    std::u16string initialPath, initialFolder, current, folder, name;
  };
  const std::vector<Case> cases = {
      {u"\\Photos\\b.png", u"", u"\\", u"\\Photos\\", u"b.png"},
      {u"c.jpg", u"\\Photos", u"\\", u"\\Photos\\", u"c.jpg"},
      {u"c.jpg", u"", u"\\Empty", u"\\Empty\\", u"c.jpg"},
      {u"Old\\c.jpg", u"", u"\\Photos\\", u"\\Photos\\Old\\", u"c.jpg"},
      {u"\\Photos//", u"", u"\\", u"\\Photos\\", u""},
      {u"\\Nope\\c.jpg", u"", u"\\Empty\\", u"\\Empty\\", u"c.jpg"},  // no such folder: stays where it was
      {u"", u"", u"\\", u"\\", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.initialPath));
    DepositDialogRequest request = Request(true, kOpenFlags);
    request.initialPath = c.initialPath;
    request.initialFolder = c.initialFolder;
    DepositDialogModel model(request, c.current, lookup);
    EXPECT_EQ(model.DialogFolder(), c.folder);
    EXPECT_EQ(model.InitialName(), c.name);
  }
}

TEST_F(DepositDialogModelTest, UpStopsAtTheRoot) {
  DepositDialogModel model(Request(true, kOpenFlags), u"\\Photos\\Old", lookup);
  EXPECT_EQ(model.DialogFolder(), u"\\Photos\\Old\\");
  // Two steps reach the root and the third must leave it there.
  for (const char16_t* expected : {u"\\Photos\\", u"\\", u"\\"}) {
    model.GoUp();
    EXPECT_EQ(model.DialogFolder(), expected);
  }
}

TEST_F(DepositDialogModelTest, FilterEntriesAndTheSelectedOne) {
  struct Case {
    std::u16string filter;
    int index;
    size_t entries;
    std::u16string pattern;
  };
  // The filter alternates labels and patterns, and the index counts from 0: of the two entries, 1
  // selects "*.*", while 2 and -1 are out of range and fall back to the first. A label without a
  // pattern makes no entry, so "Dangling" leaves a count of 1.
  const std::vector<Case> cases = {
      {u"JPG files|*.jpg;*.jpeg|All files|*.*", 1, 2, u"*.*"},
      {u"JPG files|*.jpg;*.jpeg|All files|*.*", 0, 2, u"*.jpg;*.jpeg"},
      {u"JPG files|*.jpg;*.jpeg|All files|*.*", 2, 2, u"*.jpg;*.jpeg"},
      {u"JPG files|*.jpg;*.jpeg|All files|*.*", -1, 2, u"*.jpg;*.jpeg"},
      {u"JPG files|*.jpg|Dangling", 0, 1, u"*.jpg"},
      {u"", 0, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.filter) + " " + std::to_string(c.index));
    DepositDialogRequest request = Request(true, kOpenFlags);
    request.filter = c.filter;
    request.filterIndex = c.index;
    DepositDialogModel model(request, u"\\", lookup);
    EXPECT_EQ(model.FilterEntries().size(), c.entries);
    EXPECT_EQ(model.TypePattern(), c.pattern);
  }
}

TEST(DepositListFilterTest, TypePatternAndReadOnlyDecideWhatIsListed) {
  struct Case {
    std::u16string name;
    // Bit flags: 0x10 marks a folder and 0x01 read-only, so 0x21 is a read-only file and 0x11 a
    // read-only folder.
    uint8_t attributes;
    std::u16string pattern;
    bool hideReadOnly, shown;
  };
  // Patterns match without regard to case, "*.*" also takes names without a dot, and an empty
  // pattern lets each type through. Folders must match the pattern as well, so "*.jpg" drops
  // Photos. Hiding read-only entries applies to files only: ro.jpg goes, Locked stays.
  const std::vector<Case> cases = {
      {u"a.JPG", 0x20, u"*.jpg;*.jpeg", true, true},   {u"a.png", 0x20, u"*.jpg;*.jpeg", true, false},
      {u"Photos", 0x10, u"*.*", true, true},           {u"Photos", 0x10, u"*.jpg", true, false},
      {u"README", 0x20, u"*.*", true, true},           {u"ro.jpg", 0x21, u"*.*", true, false},
      {u"ro.jpg", 0x21, u"*.*", false, true},          {u"ro.jpg", 0x21, u"", true, false},
      {u"Locked", 0x11, u"*.*", true, true},           {u"x.png", 0x20, u"", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name + u" " + c.pattern));
    EXPECT_EQ(PassesDepositFilter(c.name, c.attributes, c.pattern, c.hideReadOnly), c.shown);
  }
}

TEST(DepositNameBoxTest, EachDialogOffersItsOwnRecentListAndCompletesWithCase) {
  // Never opened: the recent section, the recent lines and the completion must work without an
  // archive.
  ArchiveFileSystem closed;
  ArchiveDepositLookup lookup(closed);
  EXPECT_EQ(DepositDialogModel(Request(true, kOpenFlags), u"\\", lookup).RecentSection(),
            kRecentOpenDepositSection);
  EXPECT_EQ(DepositDialogModel(Request(false, kSaveFlags), u"\\", lookup).RecentSection(),
            kRecentSaveDepositSection);

  const std::vector<std::u16string> recent = {u"\\x.jpg", u"\\Photos\\y.png"};
  const std::vector<std::u16string> lines = DepositDialogModel::RecentLines(recent);
  // The two recent paths come first and empty lines fill the list up to eight.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1], u"\\Photos\\y.png");
  EXPECT_EQ(lines[2], u"");

  const std::vector<std::u16string> names = {u"apple.jpg", u"Apple.png", u"ape", u"b a.jpg", u"\u00e4pfel"};
  struct Case {
    std::u16string typed;
    std::vector<std::u16string> offered;
  };
  // Completion compares the start of the name with case and keeps the order of the names: "a"
  // offers apple.jpg and ape but not Apple.png, and a capital umlaut does not find the small one.
  // With nothing typed, the padded recent lines are offered instead.
  const std::vector<Case> cases = {
      {u"a", {u"apple.jpg", u"ape"}},
      {u"A", {u"Apple.png"}},
      {u"app", {u"apple.jpg"}},
      {u"b ", {u"b a.jpg"}},
      {u"\u00c4", {}},
      {u"", lines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.typed));
    EXPECT_EQ(DepositDialogModel::CompletionChoices(c.typed, names, recent), c.offered);
  }
}
