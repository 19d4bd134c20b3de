#pragma once
// What a paste of descriptors will do, decided before anything is written: for each item a write, a write
// under a new "Copy " name, a write below a renamed folder, or a skip. The replace questions are asked here,
// so a Cancel ends the paste before its first write.
#include "app/transfer/FileDescriptor.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PasteBlock {
  kArchive,  // "CFCFX_FILEDESCRIPTOR": existing items are replaced after a question
  kShell,    // "FileGroupDescriptorW": existing items get a new name, nothing is asked
};

enum class ReplaceAnswer { kYes, kNo, kAll, kCancel };
enum class PasteEntryKind { kNone, kDeposit, kFolder };

// The archive as the planner sees it (names compare without regard to letter case).
class IPasteTree {
 public:
  virtual ~IPasteTree() = default;
  virtual PasteEntryKind Kind(std::u16string_view path) = 0;
};

class IPasteAnswers {
 public:
  virtual ~IPasteAnswers() = default;
  virtual ReplaceAnswer ConfirmFolderReplace(std::u16string_view destination) = 0;
  virtual ReplaceAnswer ConfirmDepositReplace(std::u16string_view destination, const FileDescriptor& item) = 0;
};

struct PasteRequest {
  PasteBlock block = PasteBlock::kArchive;
  std::u16string target;  // the receiving folder; trailing separators do not matter
  std::vector<FileDescriptor> items;  // names relative, already checked component by component
  // The transfer's source folder ("" for the root) when the items come from this process's transfer of the
  // open archive; none for anything else.
  std::optional<std::u16string> sourceFolder;
  bool move = false;
  std::u16string copyPrefix = u"Copy";
  // The size a replace question names for item i, where the descriptor's size counts more than the deposit's
  // own bytes (a program's transfer counts its whole stream); none: the descriptor's size.
  std::function<uint64_t(size_t index)> depositSize;
};

enum class PasteActionKind {
  kWrite,     // at its own name
  kRename,    // under a new name, because its name is taken
  kRedirect,  // below a folder that got a new name
  kSkip,
};

enum class PasteSkipReason { kNone, kAnsweredNo, kInPlace, kKindClash, kNoFreeName };

struct PasteAction {
  size_t index = 0;
  PasteActionKind kind = PasteActionKind::kWrite;
  std::u16string destination;  // absolute; a folder's without a trailing separator
  bool isFolder = false;
  bool replaces = false;  // an existing item of the same kind is there
  PasteSkipReason reason = PasteSkipReason::kNone;
};

struct PastePlan {
  std::vector<PasteAction> actions;  // one per item, in item order; empty when cancelled or refused
  bool cancelled = false;
  bool refused = false;  // a move into the moved folder itself or below it

  size_t Skipped() const;
  // Every item will be written: only then may a move remove its sources.
  bool WritesEverything() const { return !cancelled && !refused && Skipped() == 0; }
};

// The target with its trailing "\" and "/" removed and one "\" added ("\" for the root).
std::u16string PasteTargetFolder(std::u16string_view target);
// True when `path` is `folder` itself or lies below it (letter case ignored; trailing separators ignored).
bool IsSameOrBelow(std::u16string_view path, std::u16string_view folder);

PastePlan PlanPaste(const PasteRequest& request, IPasteTree& tree, IPasteAnswers& answers);
