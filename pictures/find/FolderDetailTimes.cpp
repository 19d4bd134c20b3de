/*
 * Looks up a deposit's last write in its folder's list, which is read at the first question and
 * kept under the folder's address until Forget. Sorting and searching must use the same
 * comparison.
 */
#include "pictures/find/FolderDetailTimes.h"

#include <algorithm>

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

std::optional<uint64_t> CFolderDetailTimes::LastWrite(ArchiveFileSystem& fs, const WalkedDeposit& deposit) {
  auto found = m_folders.find(&deposit.folder);
  if (found == m_folders.end()) {
    Times times;
    if (fs.GetFolderLastWrites(deposit.folder, times)) {
      // Records of cut names come back under their full names, which may sort elsewhere.
      std::sort(times.begin(), times.end(),
                [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
    }
    // Stored even when the read failed, so the folder's other deposits do not repeat it.
    found = m_folders.emplace(&deposit.folder, std::move(times)).first;
  }
  const Times& times = found->second;
  const std::u16string_view name = deposit.Name();
  auto at = std::lower_bound(times.begin(), times.end(), name,
                             [](const auto& row, std::u16string_view key) { return CompareNoCase(row.first, key) < 0; });
  // The search stops at the first name not below the key: "b" among "a" and "c" gives "c".
  if (at == times.end() || CompareNoCase(at->first, name) != 0) return std::nullopt;
  return at->second;
}
