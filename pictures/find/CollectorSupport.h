#pragma once
// What the collectors share: the tree made current, the hit of a deposit, extension tests without copies.
#include <string_view>

#include "browsers/output/FindResult.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "pictures/find/DepositWalk.h"

// A tree marked stale is rebuilt first; the mark is cleared when that succeeds.
inline void RefreshStaleTree(ArchiveFileSystem& fs) {
  if (fs.treeStale && fs.IsOpen() && fs.RebuildFolderTree(fs.root)) fs.treeStale = false;
}

// The line of a deposit hit: its folder, its name, and the full path shown.
inline FindResult DepositHit(const WalkedDeposit& deposit) {
  return {std::u16string(deposit.FolderPath()), std::u16string(deposit.Name()), deposit.path};
}

// The path's extension (from its last ".") equals `extension` without regard to case.
inline bool HasExtension(std::u16string_view path, std::u16string_view extension) {
  const size_t dot = path.rfind(u'.');
  return dot != std::u16string_view::npos && CompareNoCase(path.substr(dot), extension) == 0;
}
