#pragma once
// What a caller asks of the archive's own file dialog, and what it gets back.
#include <cstdint>
#include <string>
#include <vector>

namespace deposit_dialog {
// The option bits the dialog acts on (values of the common file dialogs, so callers' flag words keep meaning).
inline constexpr uint32_t kOverwritePrompt = 0x2;
inline constexpr uint32_t kHideReadOnly = 0x4;
inline constexpr uint32_t kAllowMultiSelect = 0x200;
inline constexpr uint32_t kPathMustExist = 0x800;
inline constexpr uint32_t kFileMustExist = 0x1000;
inline constexpr uint32_t kExplorer = 0x80000;
// Every dialog carries these beside the caller's own.
inline constexpr uint32_t kBaseFlags = kExplorer | kHideReadOnly | kOverwritePrompt;
}  // namespace deposit_dialog

struct DepositDialogRequest {
  bool openDialog = true;
  std::u16string title;
  uint32_t flags = deposit_dialog::kBaseFlags;
  // "description|patterns|description|patterns", patterns ";"-separated.
  std::u16string filter;
  int filterIndex = 0;  // 0-based entry selected at start; out of range selects the first
  std::u16string defaultExtension;  // without the dot; empty for none
  // A name to start with, possibly with its folder ("\Photos\a.jpg"); a relative folder lies below the
  // archive's current folder.
  std::u16string initialPath;
  // The folder to start in when `initialPath` has no folder part; empty for the archive's current folder.
  std::u16string initialFolder;
};

struct DepositDialogResult {
  std::vector<std::u16string> paths;  // absolute archive paths, one unless multi-selection is allowed
};
