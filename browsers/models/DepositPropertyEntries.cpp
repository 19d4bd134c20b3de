/*
 * Turns selected archive paths into property entries, in the order given. The root takes its times
 * from the archive file on disk, other paths from their item record or a placeholder; the root and
 * folders also get counts over their subtree. When the archive file's times cannot be read the
 * call ends at once, and out keeps the entries gathered before that.
 */
#include "browsers/models/DepositPropertyEntries.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "app/helpers/PlaceholderItem.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

namespace {

// Creation (birth where the file system keeps it, else the status change), write and access times.
bool ArchiveFileTimes(const std::u16string& path, PropertyEntry& entry) {
  struct statx info {};
  if (statx(AT_FDCWD, Utf16ToUtf8(path).c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_ATIME | STATX_CTIME, &info) != 0)
    return false;
  // A successful statx does not promise a birth time: stx_mask tells which fields were filled, so
  // its bit decides. Fractions of a second are dropped.
  entry.created = uint64_t((info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec);
  entry.modified = uint64_t(info.stx_mtime.tv_sec);
  entry.accessed = uint64_t(info.stx_atime.tv_sec);
  return true;
}

void AddSubtreeCounts(ArchiveFileSystem& fs, std::u16string_view folder, PropertyEntry& entry) {
  const std::u16string path = WithTrailingSeparator(folder);
  entry.deposits = CountDeposits(fs.root.get(), path);
  entry.folders = CountFolders(fs.root.get(), path) + 1;
  entry.size = uint64_t(TotalDepositSize(fs.root.get(), path));
}

}  // namespace

bool GatherDepositPropertyEntries(ArchiveFileSystem& fs, const std::vector<std::u16string>& paths,
                                  std::vector<PropertyEntry>& out) {
  out.clear();
  for (const std::u16string& selected : paths) {
    const std::u16string path = StripTrailingSeparators(selected);
    if (path.empty() || ArchiveFileSystem::IsRootPath(path)) {
      PropertyEntry entry;
      entry.kind = PropertyEntry::kRoot;
      entry.path = u"\\";
      if (!ArchiveFileTimes(fs.archivePath, entry)) return false;
      fs.FolderExists(u"\\");  // brings a stale tree up to date before it is counted
      AddSubtreeCounts(fs, u"\\", entry);
      out.push_back(std::move(entry));
      continue;
    }
    // Asked separately from the record, since a folder without details still needs its kind and
    // counts.
    const bool folder = fs.FolderExists(path);
    std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(path);
    if (!record) record = MakePlaceholderItemRecord(fs.thumbnailFormat, FileNamePart(path));
    PropertyEntry entry = DepositPropertyEntry(path, *record);
    if (folder) {
      entry.kind = PropertyEntry::kFolder;
      AddSubtreeCounts(fs, path, entry);
    }
    out.push_back(std::move(entry));
  }
  return true;
}
