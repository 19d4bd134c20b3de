#pragma once
// Checked renames of deposits and folders and new folders, as the tree and the list do them. Every new name
// goes through ValidateItemName; a renamed item is carried into the tag items and category references that
// point at it or below it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ArchiveFileSystem;

inline constexpr uint32_t kIdsNameNotAllowed = 575;  // "File name not allowed found, ...:\n%1"
inline constexpr uint32_t kIdsNameTaken = 146;       // "Can not rename %1: ..."

struct RenameOutcome {
  bool renamed = false;
  uint32_t messageId = 0;  // 575, 146, the engine's last error, or 0 for a silent refusal
  std::u16string newPath;  // without a trailing separator
};

// Renames the entry in the archive once the checks passed (old path without a trailing separator); false
// leaves the engine's last error.
using EntryRenamer =
    std::function<bool(ArchiveFileSystem& fs, std::u16string_view oldPath, std::u16string_view newName)>;

// `oldPath` is the item's archive path (trailing separators allowed). The root is never renamed. A name the
// rule refuses (or that is blank) gives 575; a name taken in the folder, in any letter case, even by the item
// itself, gives 146. Without `renamer` the item keeps its stored icon and thumbnail. A deposit's sidecar is
// renamed with it (RenameSidecarAlong).
RenameOutcome RenameItemChecked(ArchiveFileSystem& fs, std::u16string_view oldPath, std::u16string_view newName,
                                const EntryRenamer& renamer = {});

// A new folder in `parent` named `baseName`, or `baseName (n)` with the first free n. Empty when the engine
// refused it (its last error says why).
std::u16string CreateNewFolder(ArchiveFileSystem& fs, std::u16string_view parent, std::u16string_view baseName);
