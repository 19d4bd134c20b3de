/*
 * Renames deposits and folders and makes new folders, checking each name before the engine is
 * called. A rename runs in a fixed order: the refusals first, then the change in the archive, and
 * after it succeeded the tags, the categories and, for a deposit, the sidecar. A failure up to the
 * archive's own rename leaves all of these as they were.
 */
#include "app/editing/model/ItemEdits.h"

#include "app/deposits/SidecarCarry.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/labels/CategoryTree.h"
#include "engine/tree/FolderTree.h"
#include "engine/fs/ItemName.h"
#include "engine/base/LastError.h"
#include "engine/labels/TagStore.h"
#include "engine/base/WideString.h"

#include <memory>

namespace {

bool IsBlank(std::u16string_view name) { return name.find_first_not_of(u" \t") == std::u16string_view::npos; }

// The item keeps its icon and thumbnail; the engine would drop them when the extension changes.
bool RenameKeepingPictures(ArchiveFileSystem& fs, std::u16string_view old, std::u16string_view newName) {
  // The record must live until RenameEntry returns, because the call gets raw pointers into it. An
  // item without a record is renamed with null pictures of length 0.
  std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(old);
  return record ? fs.RenameEntry(old, newName, record->icon.data(), record->IconLength(), record->thumbnail.data(),
                                 record->ThumbnailLength())
                : fs.RenameEntry(old, newName, nullptr, 0, nullptr, 0);
}

}  // namespace

RenameOutcome RenameItemChecked(ArchiveFileSystem& fs, std::u16string_view oldPath, std::u16string_view newName,
                                const EntryRenamer& renamer) {
  RenameOutcome outcome;
  const std::u16string old = StripTrailingSeparators(oldPath);
  // These refusals are silent: messageId stays 0 and renamed stays false.
  if (old.empty() || ArchiveFileSystem::IsRootPath(old) || newName == u"\\") return outcome;
  if (!ValidateItemName(newName) || IsBlank(newName)) {
    outcome.messageId = kIdsNameNotAllowed;
    return outcome;
  }
  // For `\Docs\a.txt` the parent is `\Docs\`, so the new name `b.txt` gives `\Docs\b.txt`. A path
  // without a separator gives an empty parent, since npos + 1 is 0.
  const std::u16string parent = old.substr(0, old.rfind(u'\\') + 1);
  const std::u16string renamed = parent + std::u16string(newName);
  if (fs.FolderExists(renamed) || fs.Exists(renamed, 1)) {
    outcome.messageId = kIdsNameTaken;
    return outcome;
  }
  // Asked before the rename, as the old path no longer names the item afterwards.
  const bool isFolder = fs.FolderExists(old);
  if (!(renamer ? renamer(fs, old, newName) : RenameKeepingPictures(fs, old, newName))) {
    outcome.messageId = GetLastErrorId();
    return outcome;
  }
  if (isFolder) {
    g_tagStore.RenameFolder(old, newName);
    RenameFolderInCategories(old, newName);
  } else {
    g_tagStore.RenameDeposit(old, newName);
    RenameDepositInCategories(old, newName);
    RenameSidecarAlong(fs, old, renamed);
  }
  outcome.renamed = true;
  outcome.newPath = renamed;
  return outcome;
}

std::u16string CreateNewFolder(ArchiveFileSystem& fs, std::u16string_view parent, std::u16string_view baseName) {
  const std::u16string folder = StripTrailingSeparators(parent);
  // The name is checked after it was made unique, so a suffix that was added is covered too.
  const std::u16string name = fs.MakeUniqueName(baseName, std::nullopt, std::u16string_view(folder), std::nullopt, true);
  // The root already ends in its separator: `\` gives `\New`, while `\Docs` gives `\Docs\New`. The
  // engine gets the path with a trailing separator, the caller without one.
  const std::u16string path = (folder == u"\\" ? folder : folder + u"\\") + name;
  if (!ValidateItemName(name) || !fs.CreateFolder(path + u"\\")) return {};
  return path;
}
