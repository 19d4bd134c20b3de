#include "app/deposits/LostThumbnails.h"

#include <algorithm>
#include <vector>

#include "app/deposits/DepositQuestions.h"
#include "app/deposits/DepositRecords.h"
#include "engine/base/WideString.h"
#include "engine/details/ItemDetailCache.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ItemName.h"
#include "engine/tree/FolderTree.h"

RestoreResult RestoreLostThumbnails(ArchiveFileSystem& fs, CDepositRecords& records, DepositQuestions& questions,
                                    const ProgressSteps& progress, const RestoreControl& control) {
  std::vector<std::u16string> deposits, folders;
  fs.FindDepositsWithoutDetails(deposits, folders);
  // The archive's own deposits (tags, categories, item details) never carry details of their own, so they are
  // not lost, and a folder holding nothing else has lost nothing.
  std::erase_if(deposits, [](const std::u16string& path) { return IsReservedItemName(FileNamePart(path)); });
  uint64_t units = deposits.size();
  std::erase_if(folders, [&](const std::u16string& folder) {
    EntryMap children;
    if (!ListChildren(fs.root.get(), folder, children)) return false;
    const auto items = std::count_if(children.begin(), children.end(),
                                     [](const auto& child) { return !IsReservedItemName(child.first); });
    units += static_cast<uint64_t>(items);
    return items == 0;
  });
  const bool took = progress.take && progress.take(units);
  auto finish = [&] {
    if (took && progress.finish) progress.finish();
  };
  RestoreResult result;
  if (deposits.empty() && folders.empty()) {
    finish();
    return result;
  }
  if (questions.Message(kIdsLostThumbsFound, {}, kStyleYesNo) != kAnswerYes) {
    finish();
    result.end = RestoreEnd::kDeclined;
    return result;
  }
  std::optional<CImportCheckpoints> checkpoint;
  if (control.checkpoints) checkpoint.emplace(fs, *control.checkpoints, false);
  // Between two items: false ends the run (a stop, or a checkpoint that did not reach the disk).
  auto step = [&] {
    if (took && progress.step) progress.step();
    if (checkpoint && checkpoint->Due(0) && !checkpoint->Take()) {
      result.end = RestoreEnd::kWriteFailed;
      return false;
    }
    if (control.stopRequested && control.stopRequested()) {
      result.end = RestoreEnd::kStopped;
      return false;
    }
    return true;
  };
  uint64_t& rebuilt = result.rebuilt;
  result.end = RestoreEnd::kDone;
  // Each folder's restored records are written back as they come; the cache lets go of a folder once it is
  // done, so a large archive's pictures are not all held at once.
  std::u16string lastFolder;
  for (const std::u16string& path : deposits) {
    std::u16string folder = DirectoryPart(path);
    if (folder != lastFolder) fs.TrimFolderDetailCache();
    lastFolder = std::move(folder);
    if (records.RebuildItemDetails(fs, path)) ++rebuilt;
    if (!step()) break;
  }
  fs.TrimFolderDetailCache();
  for (const std::u16string& folder : folders) {
    if (result.end != RestoreEnd::kDone) break;
    EntryMap children;
    if (!ListChildren(fs.root.get(), folder, children)) continue;
    if (!children.empty()) {
      // The folder's details are rebuilt whole, from an empty header.
      ItemDetailCacheEntry header;
      header.header.SetCount(0);
      header.header.SetFormat(static_cast<uint32_t>(fs.thumbnailFormat));
      header.header.SetVersion(fs.detailVersion);
      fs.SetFolderDetailHeader(std::u16string_view(folder), header);
    }
    std::u16string parent = StripTrailingSeparators(folder);
    if (parent.empty()) parent.assign(1, u'\\');
    for (const auto& [name, entries] : children) {
      if (IsReservedItemName(name)) continue;
      if (records.RebuildItemDetails(fs, ChildPath(parent, name))) ++rebuilt;
      if (!step()) break;
    }
    fs.TrimFolderDetailCache();
  }
  // The end is a checkpoint; a stopped run takes none of its own, the close that stopped it writes the archive.
  if (result.end == RestoreEnd::kDone && checkpoint && !checkpoint->Take()) result.end = RestoreEnd::kWriteFailed;
  finish();
  if (result.end == RestoreEnd::kDone)
    questions.Message(kIdsDetailsRestored, {Utf8ToUtf16(std::to_string(units))}, kStylePlain);
  return result;
}
