/*
 * Turns a list of descriptors into one action per item without writing anything. Items are handled
 * in order, and each decision can affect later ones through the overlay of planned entries and the
 * lists of renamed, skipped and replaced folders. A folder must therefore come before its content
 * in the request. Moves inside the archive are first checked for landing on or inside their own
 * source.
 */
#include "app/transfer/PastePlanner.h"

#include "engine/base/WideString.h"
#include "engine/tree/DirectoryRecords.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {


bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// The prefixes passed here end in "\", so "\A\" covers "\A\x" but neither "\A" itself nor "\AB".
bool UnderAny(std::u16string_view path, const std::vector<std::u16string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::u16string& p) { return StartsWithNoCase(path, p); });
}

// The tree with what the plan has already decided to write laid over it.
class PlannedTree {
 public:
  explicit PlannedTree(IPasteTree& tree) : tree_(tree) {}
  PasteEntryKind Kind(std::u16string_view path) {
    // A planned entry wins over the real tree, so two items of one paste with the same destination
    // clash just as with an existing item.
    auto it = planned_.find(path);
    return it != planned_.end() ? it->second : tree_.Kind(path);
  }
  void Plan(const std::u16string& path, PasteEntryKind kind) { planned_[path] = kind; }

 private:
  IPasteTree& tree_;
  std::map<std::u16string, PasteEntryKind, NoCaseLess> planned_;
};

// The question names the deposit's own size where the request knows it.
ReplaceAnswer AskDepositReplace(const PasteRequest& request, size_t index, std::u16string_view destination,
                                IPasteAnswers& answers) {
  if (!request.depositSize) return answers.ConfirmDepositReplace(destination, request.items[index]);
  // Works on a copy, because the request's own descriptor must keep its size.
  FileDescriptor incoming = request.items[index];
  incoming.size = request.depositSize(index);
  return answers.ConfirmDepositReplace(destination, incoming);
}

}  // namespace

size_t PastePlan::Skipped() const {
  return static_cast<size_t>(std::count_if(actions.begin(), actions.end(),
                                           [](const PasteAction& a) { return a.kind == PasteActionKind::kSkip; }));
}

std::u16string PasteTargetFolder(std::u16string_view target) {
  size_t end = target.size();
  while (end > 0 && (target[end - 1] == u'\\' || target[end - 1] == u'/')) --end;
  return std::u16string(target.substr(0, end)) + u"\\";
}

bool IsSameOrBelow(std::u16string_view path, std::u16string_view folder) {
  // Both sides end in exactly one "\" before the comparison, so "\A" counts as below "\A" while
  // "\AB" does not.
  return StartsWithNoCase(PasteTargetFolder(path), PasteTargetFolder(folder));
}

PastePlan PlanPaste(const PasteRequest& request, IPasteTree& tree, IPasteAnswers& answers) {
  PastePlan plan;
  const std::u16string target = PasteTargetFolder(request.target);
  const bool fromHere = request.sourceFolder.has_value();
  const std::u16string sourceText = fromHere ? *request.sourceFolder + u"\\" : u"";

  if (fromHere && request.move) {
    // A move onto its own place changes nothing; a move into itself would remove what it wrote.
    const bool inPlace = CompareNoCase(target, sourceText) == 0;
    for (size_t i = 0; i < request.items.size(); ++i) {
      const FileDescriptor& item = request.items[i];
      const bool isFolder = (item.attributes & kFolderAttribute) != 0;
      // Only top-level names need the test, as deeper items travel inside a listed folder. Moving
      // "X" from "\A" to "\A\X\Y" is refused because "\A\X\Y\" starts with "\A\X\".
      if (!inPlace && isFolder && item.name.find(u'\\') == std::u16string::npos &&
          IsSameOrBelow(target, sourceText + item.name)) {
        plan.actions.clear();
        plan.refused = true;
        return plan;
      }
      if (inPlace) {
        // Recording each item as skipped makes WritesEverything() false, which keeps the sources
        // from being removed.
        plan.actions.push_back({i, PasteActionKind::kSkip, target + item.name, isFolder, false, PasteSkipReason::kInPlace});
      }
    }
    if (inPlace) return plan;
  }

  PlannedTree planned(tree);
  std::vector<std::pair<std::u16string, std::u16string>> redirects;  // old folder + "\" -> new folder + "\"
  std::vector<std::u16string> skippedBelow;   // folders whose content stays out
  std::vector<std::u16string> replacedBelow;  // folders answered Yes: their deposits replace without a question
  bool allDeposits = false;
  bool allFolders = false;

  for (size_t i = 0; i < request.items.size(); ++i) {
    const FileDescriptor& item = request.items[i];
    PasteAction action;
    action.index = i;
    action.isFolder = (item.attributes & kFolderAttribute) != 0;
    std::u16string dest = target + item.name;
    // The loop goes on after a match, because a nested rename is stored under the already
    // redirected path. After "\T\F\" -> "\T\Copy F\", item "\T\F\a" becomes "\T\Copy F\a", and a
    // later entry may change it again.
    for (const auto& [from, to] : redirects) {
      if (StartsWithNoCase(dest, from)) {
        dest = to + dest.substr(from.size());
        action.kind = PasteActionKind::kRedirect;
      }
    }
    auto skip = [&](PasteSkipReason reason) {
      action.kind = PasteActionKind::kSkip;
      action.reason = reason;
      if (action.isFolder) skippedBelow.push_back(dest + u"\\");
    };

    const PasteEntryKind wanted = action.isFolder ? PasteEntryKind::kFolder : PasteEntryKind::kDeposit;
    // Content below a skipped folder reports kAnsweredNo, whatever the folder's own reason was.
    if (UnderAny(dest, skippedBelow)) {
      skip(PasteSkipReason::kAnsweredNo);
    } else if (const PasteEntryKind existing = planned.Kind(dest); existing != PasteEntryKind::kNone) {
      const size_t cut = dest.rfind(u'\\') + 1;
      const std::u16string folderPath = dest.substr(0, cut);
      // Shell blocks rename on every clash. Archive blocks do so only when the item lands in its
      // own source folder, where replacing would mean overwriting itself. The cut removes the
      // final "\", which gives "" for the root like sourceFolder.
      const bool rename = request.block == PasteBlock::kShell ||
                          (fromHere && folderPath.substr(0, folderPath.size() - 1) == *request.sourceFolder);
      if (rename) {
        std::u16string leaf = dest.substr(cut);
        // The prefix piles up until a name is free: "a", "Copy a", "Copy Copy a". The length test
        // ends the search, and a name that reaches kNameLimit is skipped even if it is free.
        do {
          leaf = request.copyPrefix + u" " + leaf;
        } while (planned.Kind(folderPath + leaf) != PasteEntryKind::kNone && leaf.size() < kNameLimit);
        if (leaf.size() >= kNameLimit) {
          skip(PasteSkipReason::kNoFreeName);
        } else {
          // Must run before dest changes, since the redirect needs the old path as its key.
          if (action.isFolder) redirects.emplace_back(dest + u"\\", folderPath + leaf + u"\\");
          dest = folderPath + leaf;
          action.kind = PasteActionKind::kRename;
        }
      } else if (existing != wanted) {
        skip(PasteSkipReason::kKindClash);
      } else {
        // All for a folder silences every later replace question, All for a deposit only those
        // about deposits. Yes for a folder covers the deposits below it, but its subfolders are
        // still asked about.
        const bool ask = action.isFolder ? !allFolders : !allFolders && !allDeposits && !UnderAny(dest, replacedBelow);
        const ReplaceAnswer answer = !ask              ? ReplaceAnswer::kYes
                                     : action.isFolder ? answers.ConfirmFolderReplace(dest)
                                                       : AskDepositReplace(request, i, dest, answers);
        if (answer == ReplaceAnswer::kCancel) {
          plan.actions.clear();
          plan.cancelled = true;
          return plan;
        }
        if (answer == ReplaceAnswer::kNo) skip(PasteSkipReason::kAnsweredNo);
        if (answer == ReplaceAnswer::kAll) (action.isFolder ? allFolders : allDeposits) = true;
        if (answer == ReplaceAnswer::kYes && action.isFolder) replacedBelow.push_back(dest + u"\\");
        // Also true when no question was asked, since the answer then counts as Yes.
        action.replaces = answer != ReplaceAnswer::kNo;
      }
    }
    // Skipped items are not planned, as nothing will appear there. This has to precede the move of
    // dest below.
    if (action.kind != PasteActionKind::kSkip) planned.Plan(dest, wanted);
    action.destination = std::move(dest);
    plan.actions.push_back(std::move(action));
  }
  return plan;
}
