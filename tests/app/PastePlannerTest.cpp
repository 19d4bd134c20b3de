/*
 * Checks the paste planner by itself, with no archive and no writing. PlanPaste takes a request,
 * asks a FakeTree what exists at a destination, puts questions to ScriptedAnswers, and returns a
 * list of actions or a refused or cancelled plan. The tests compare the destinations, the
 * questions asked and the reasons for skipping, covering name clashes, moves onto or into
 * themselves, and names too long to change.
 */
#include "app/transfer/PastePlanner.h"

#include "engine/base/WideString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Stands in for the archive's tree. Only the listed paths exist, with no parents implied, and
// lookups ignore case. Finding by string view needs NoCaseLess to be a transparent comparator.
struct FakeTree : IPasteTree {
  std::map<std::u16string, PasteEntryKind, NoCaseLess> entries;
  FakeTree(std::initializer_list<std::u16string> folders, std::initializer_list<std::u16string> deposits) {
    for (const auto& f : folders) entries[f] = PasteEntryKind::kFolder;
    for (const auto& d : deposits) entries[d] = PasteEntryKind::kDeposit;
  }
  PasteEntryKind Kind(std::u16string_view path) override {
    auto it = entries.find(path);
    return it == entries.end() ? PasteEntryKind::kNone : it->second;
  }
};

// Answers from a script, recording what was asked.
struct ScriptedAnswers : IPasteAnswers {
  std::vector<ReplaceAnswer> script;
  std::vector<std::u16string> asked;
  // Hands out the answers in order and records each destination. With the script used up it
  // cancels, so an unexpected question also shows up as a cancelled plan.
  ReplaceAnswer Next(std::u16string_view dest) {
    asked.emplace_back(dest);
    if (script.empty()) return ReplaceAnswer::kCancel;
    ReplaceAnswer a = script.front();
    script.erase(script.begin());
    return a;
  }
  ReplaceAnswer ConfirmFolderReplace(std::u16string_view d) override { return Next(d); }
  ReplaceAnswer ConfirmDepositReplace(std::u16string_view d, const FileDescriptor&) override { return Next(d); }
};

// Names are relative to the source folder, and a folder is told from a deposit by the directory
// attribute 0x10. The tests list a folder ahead of its contents.
FileDescriptor Item(std::u16string name, bool folder = false) {
  FileDescriptor d;
  d.name = std::move(name);
  d.attributes = folder ? 0x10 : 0x20;
  return d;
}

// Flattens a plan into text, so that one comparison covers the order, the destinations and which
// entries are skipped.
std::vector<std::u16string> Destinations(const PastePlan& plan) {
  std::vector<std::u16string> out;
  for (const auto& a : plan.actions) out.push_back(a.kind == PasteActionKind::kSkip ? u"skip " + a.destination : a.destination);
  return out;
}

}  // namespace

// Copy a.jpg is taken as well, so the prefix is added twice. Folder T becomes Copy T, and what
// lies below it is redirected there under its old name, which is why only the top entries count as
// renamed.
TEST(PastePlanner, CopyIntoItsOwnFolderGetsCopyNames) {
  FakeTree tree({u"\\Photos", u"\\Photos\\T"}, {u"\\Photos\\a.jpg", u"\\Photos\\Copy a.jpg", u"\\Photos\\T\\x.png"});
  ScriptedAnswers answers;
  PasteRequest request;
  request.target = u"\\Photos\\";
  request.sourceFolder = u"\\Photos";
  request.items = {Item(u"a.jpg"), Item(u"T", true), Item(u"T\\x.png"), Item(u"T\\Sub", true), Item(u"T\\Sub\\y.png")};
  const PastePlan plan = PlanPaste(request, tree, answers);
  EXPECT_TRUE(answers.asked.empty());
  EXPECT_EQ(Destinations(plan), (std::vector<std::u16string>{u"\\Photos\\Copy Copy a.jpg", u"\\Photos\\Copy T",
                                                             u"\\Photos\\Copy T\\x.png", u"\\Photos\\Copy T\\Sub",
                                                             u"\\Photos\\Copy T\\Sub\\y.png"}));
  EXPECT_EQ(plan.actions[0].kind, PasteActionKind::kRename);
  EXPECT_EQ(plan.actions[2].kind, PasteActionKind::kRedirect);
  EXPECT_TRUE(plan.WritesEverything());

  // The same copy at the root, taken from the root.
  FakeTree root({}, {u"\\a.jpg"});
  request.target = u"\\";
  request.sourceFolder = u"";
  request.items = {Item(u"a.jpg")};
  EXPECT_EQ(Destinations(PlanPaste(request, root, answers)), (std::vector<std::u16string>{u"\\Copy a.jpg"}));
}

// The shell block makes a clash end in a new name and not in a question: Copy report.pdf exists,
// so the result is Copy Copy report.pdf. new.txt is free and keeps its name.
TEST(PastePlanner, ShellPasteRenamesWithoutAQuestion) {
  FakeTree tree({u"\\Docs"}, {u"\\Docs\\report.pdf", u"\\Docs\\Copy report.pdf"});
  ScriptedAnswers answers;
  PasteRequest request;
  request.block = PasteBlock::kShell;
  request.target = u"\\Docs";
  request.items = {Item(u"report.pdf"), Item(u"new.txt")};
  const PastePlan plan = PlanPaste(request, tree, answers);
  EXPECT_TRUE(answers.asked.empty());
  EXPECT_EQ(Destinations(plan), (std::vector<std::u16string>{u"\\Docs\\Copy Copy report.pdf", u"\\Docs\\new.txt"}));
}

// Another folder, or a transfer from elsewhere: existing items are replaced after a question.
TEST(PastePlanner, AnswersDecideWhatIsReplaced) {
  const FakeTree base({u"\\y", u"\\y\\T", u"\\Other"},
                      {u"\\y\\T\\a.txt", u"\\y\\T\\b.txt", u"\\y\\c.txt", u"\\y\\d.txt"});
  const std::vector<FileDescriptor> items = {Item(u"T", true), Item(u"T\\a.txt"), Item(u"T\\b.txt"), Item(u"T\\new.txt"),
                                             Item(u"c.txt"), Item(u"d.txt")};
  struct Case {
    const char* what;
    std::vector<ReplaceAnswer> script;
    std::vector<std::u16string> asked;
    std::vector<std::u16string> result;  // empty: cancelled
  };
  // A yes to folder T covers the deposits below it but nothing beside it, so c.txt and d.txt get
  // their own questions. kAll ends the questions from where it is given: in the second case it
  // comes at c.txt and settles d.txt too, while the earlier no to T still stands.
  const std::vector<Case> cases = {
      {"yes to the folder replaces its deposits silently, then each deposit is asked",
       {ReplaceAnswer::kYes, ReplaceAnswer::kNo, ReplaceAnswer::kYes},
       {u"\\y\\T", u"\\y\\c.txt", u"\\y\\d.txt"},
       {u"\\y\\T", u"\\y\\T\\a.txt", u"\\y\\T\\b.txt", u"\\y\\T\\new.txt", u"skip \\y\\c.txt", u"\\y\\d.txt"}},
      {"no to the folder leaves everything below it out",
       {ReplaceAnswer::kNo, ReplaceAnswer::kAll},
       {u"\\y\\T", u"\\y\\c.txt"},
       {u"skip \\y\\T", u"skip \\y\\T\\a.txt", u"skip \\y\\T\\b.txt", u"skip \\y\\T\\new.txt", u"\\y\\c.txt",
        u"\\y\\d.txt"}},
      {"all to the folder replaces folders and deposits",
       {ReplaceAnswer::kAll},
       {u"\\y\\T"},
       {u"\\y\\T", u"\\y\\T\\a.txt", u"\\y\\T\\b.txt", u"\\y\\T\\new.txt", u"\\y\\c.txt", u"\\y\\d.txt"}},
      {"cancel at the first question writes nothing", {ReplaceAnswer::kCancel}, {u"\\y\\T"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTree tree = base;
    ScriptedAnswers answers;
    answers.script = c.script;
    PasteRequest request;
    request.target = u"\\y";
    // The source folder differs from the target, so clashes lead to questions and not to Copy
    // names.
    request.sourceFolder = u"\\x";
    request.items = items;
    const PastePlan plan = PlanPaste(request, tree, answers);
    EXPECT_EQ(answers.asked, c.asked);
    EXPECT_EQ(Destinations(plan), c.result);
    EXPECT_EQ(plan.cancelled, c.result.empty());
    // Comparing the pointers identifies the third case, the only one in which no entry is skipped
    // or cancelled.
    EXPECT_EQ(plan.WritesEverything(), c.what == cases[2].what);
  }
}

TEST(PastePlanner, MovesOntoTheirOwnPlaceOrIntoThemselves) {
  FakeTree tree({u"\\A", u"\\A\\C"}, {u"\\a.jpg", u"\\A\\b.txt", u"\\A\\C\\d.txt"});
  ScriptedAnswers answers;  // any question would cancel
  PasteRequest request;
  request.move = true;
  request.sourceFolder = u"";
  request.items = {Item(u"a.jpg"), Item(u"A", true), Item(u"A\\b.txt"), Item(u"A\\C", true), Item(u"A\\C\\d.txt")};

  // Each entry would land where it already is, so all five are skipped as in place. They remain in
  // the plan as skipped actions, unlike the refused moves below, whose plans are empty.
  request.target = u"\\";
  PastePlan plan = PlanPaste(request, tree, answers);
  EXPECT_EQ(plan.actions.size(), 5u);
  EXPECT_EQ(plan.Skipped(), 5u);
  EXPECT_EQ(plan.actions[1].reason, PasteSkipReason::kInPlace);
  EXPECT_FALSE(plan.WritesEverything());
  EXPECT_TRUE(answers.asked.empty());

  // The moved folder A is itself the target or contains it. The spellings vary on purpose: a
  // trailing backslash, lower case and neither must be recognised alike.
  for (const char16_t* into : {u"\\A\\C\\", u"\\a\\", u"\\A"}) {
    request.target = into;
    plan = PlanPaste(request, tree, answers);
    EXPECT_TRUE(plan.refused);
    EXPECT_TRUE(plan.actions.empty());
  }
  // A copy into its own subtree is fine: its content was read before anything is written.
  request.move = false;
  request.target = u"\\A\\C";
  plan = PlanPaste(request, tree, answers);
  EXPECT_FALSE(plan.refused);
  // The item's relative name A\C\d.txt is appended to the target A\C, so the path repeats.
  EXPECT_EQ(plan.actions[4].destination, u"\\A\\C\\A\\C\\d.txt");
}

// A deposit cannot replace a folder, nor a folder a deposit. x and f are skipped without a
// question, which would have cancelled the plan, and inner.txt goes with the folder it belongs to.
TEST(PastePlanner, KindClashesAndLongNamesAreSkipped) {
  FakeTree tree({u"\\t\\x"}, {u"\\t\\f"});
  ScriptedAnswers answers;
  PasteRequest request;
  request.target = u"\\t";
  request.items = {Item(u"x"), Item(u"f", true), Item(u"f\\inner.txt")};
  const PastePlan plan = PlanPaste(request, tree, answers);
  EXPECT_EQ(Destinations(plan), (std::vector<std::u16string>{u"skip \\t\\x", u"skip \\t\\f", u"skip \\t\\f\\inner.txt"}));
  EXPECT_EQ(plan.actions[0].reason, PasteSkipReason::kKindClash);

  // A 300-unit target works; a name that cannot grow any more is skipped, not cut.
  const std::u16string deep = u"\\" + std::u16string(300, u'd');
  // A deposit of this name already exists in the target, so a shell paste would have to put "Copy
  // " in front, five more units than the name can take. The skip concerns this entry alone: ok.txt
  // is still planned.
  const std::u16string huge(1256, u'n');
  FakeTree full({deep}, {deep + u"\\" + huge});
  request.block = PasteBlock::kShell;
  request.target = deep + u"\\";
  request.items = {Item(huge), Item(u"ok.txt")};
  const PastePlan longPlan = PlanPaste(request, full, answers);
  EXPECT_EQ(longPlan.actions[0].reason, PasteSkipReason::kNoFreeName);
  EXPECT_EQ(longPlan.actions[1].destination, deep + u"\\ok.txt");
}

TEST(PastePlanner, TargetFolderText) {
  EXPECT_EQ(PasteTargetFolder(u""), u"\\");
  EXPECT_EQ(PasteTargetFolder(u"\\"), u"\\");
  // Trailing separators of either kind shrink to a single backslash.
  EXPECT_EQ(PasteTargetFolder(u"\\a\\b/\\"), u"\\a\\b\\");
  // The comparison ignores case, and a prefix counts only if it ends at a separator: \AB begins
  // with \A but is not below it.
  EXPECT_TRUE(IsSameOrBelow(u"\\A\\C", u"\\a"));
  EXPECT_FALSE(IsSameOrBelow(u"\\AB", u"\\A"));
}
