#pragma once
// The folder tree walked in place, deposits in the archive's order of full paths, nothing copied: the visitor
// sees each deposit's full path in a buffer the walk reuses.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/tree/FolderTree.h"

struct WalkedDeposit {
  const std::u16string& path;   // full path, valid during the visit
  size_t nameStart;             // path.substr(0, nameStart) is the folder with its trailing "\"
  const DirectoryEntrySet& entries;
  const KoFolder& folder;

  std::u16string_view FolderPath() const { return std::u16string_view(path).substr(0, nameStart); }
  std::u16string_view Name() const { return std::u16string_view(path).substr(nameStart); }
};

struct DepositWalkHooks {
  // False stops the walk.
  std::function<bool(const WalkedDeposit&)> visit;
  // After the last deposit at or below the folder was visited.
  std::function<void(const KoFolder&)> leave;
};

// False when the walk was stopped or there is no tree.
bool WalkDeposits(const KoFolder* root, const DepositWalkHooks& hooks);
