#pragma once
// The last-write times of a folder's item details, read once per folder of a walk and without the records'
// pictures: the period tests of the find dialogs need nothing else of the details.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/details/ItemDetailTimes.h"
#include "pictures/find/DepositWalk.h"

class ArchiveFileSystem;

class CFolderDetailTimes {
 public:
  // None when the deposit has no item details (or its folder's details cannot be read).
  std::optional<uint64_t> LastWrite(ArchiveFileSystem& fs, const WalkedDeposit& deposit);
  // The walk left the folder: its times are not needed again.
  void Forget(const KoFolder& folder) { m_folders.erase(&folder); }

 private:
  using Times = ItemDetailTimeList;  // in the archive's name order
  std::unordered_map<const KoFolder*, Times> m_folders;
};
