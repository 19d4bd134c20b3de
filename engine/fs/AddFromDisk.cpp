// Storing disk files and folders, unique names, deposits lacking details, and the size of item details.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/fs/ItemName.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <span>

namespace {

constexpr uint64_t kWritePortion = 0x10000000;  // 256 MiB
constexpr uint64_t kStreamChunk = 4 << 20;
constexpr uint64_t kStreamThreshold = 1 << 20;

bool IsDetailName(std::u16string_view name) { return CompareNoCase(name, kItemDetailDepositName) == 0; }

// The archive path a disk path maps to below `folder`: its part below g_defaultDiskFolder.
std::u16string MapDiskPath(std::u16string_view diskPath, std::u16string_view folder) {
  CDepositPath split(std::optional<std::u16string_view>(diskPath), CDepositPath::kModeRelative, std::nullopt,
                     folder);
  std::u16string path = split.folderPath + split.fileName;
  std::replace(path.begin(), path.end(), u'/', u'\\');
  return path;
}

// Every component of a disk path below g_defaultDiskFolder is one storable name: a "\\" inside a disk name
// would otherwise turn into a folder of the archive.
bool DiskNamesStorable(std::u16string_view diskPath) {
  if (diskPath.starts_with(g_defaultDiskFolder)) diskPath.remove_prefix(g_defaultDiskFolder.size());
  while (!diskPath.empty() && diskPath.back() == u'/') diskPath.remove_suffix(1);
  for (size_t start = 0; start <= diskPath.size();) {
    const size_t end = std::min(diskPath.find(u'/', start), diskPath.size());
    if (end > start && !ValidateItemName(diskPath.substr(start, end - start))) return false;
    start = end + 1;
  }
  return !diskPath.empty();
}

// The disk file the walk saw at the info's path: a link, a device or another file put there since is not
// followed or read. -1 when it is not that file any more.
int OpenWalkedFile(const DepositInfo& info) {
  const int fd = ::open(Utf16ToUtf8(info.path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  const bool known = info.diskDevice != 0 || info.diskInode != 0;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (known && (static_cast<uint64_t>(st.st_dev) != info.diskDevice || static_cast<uint64_t>(st.st_ino) != info.diskInode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

uint64_t FolderDetailSize(const ItemDetailMap& records) {
  uint64_t size = kFolderDetailHeaderSize;
  for (const auto& [name, record] : records) size += kItemDetailRecordSize + record.ThumbnailLength() + record.IconLength();
  return size;
}

bool ArchiveFileSystem::WriteNewChain(const DepositInfo& info, ClusterRuns& runs, bool progressBytes) {
  runs.clear();
  if (allocator->Allocate(std::max<uint64_t>(info.size, 1), runs) == 0) return false;
  const uint64_t capacity = (std::max<uint64_t>(info.size, 1) + kClusterSize - 1) / kClusterSize * kClusterSize;
  auto fail = [&] {
    allocator->ReleaseRuns(runs);
    runs.clear();
    return false;
  };
  int fd = -1;
  if (!info.data && info.size > 0) {
    fd = OpenWalkedFile(info);
    if (fd < 0) return fail();
  }
  // Large deposits stream past the cache, each cluster enciphered and written once; small ones gather in the
  // cache until the commit.
  const bool stream = capacity >= kStreamThreshold;
  const auto write = [&](uint64_t at, const uint8_t* data, uint64_t length) {
    return stream ? volume->StreamRunsOut(runs, at, data, length) : volume->WriteRunsAt(runs, at, data, length, false);
  };
  // Not zeroed here: only the slack past the data is, below.
  const uint64_t chunkSize = std::min<uint64_t>(info.data && !stream ? kClusterSize : kStreamChunk, capacity);
  const auto chunkBuffer = std::make_unique_for_overwrite<uint8_t[]>(chunkSize);
  const std::span<uint8_t> chunk(chunkBuffer.get(), chunkSize);
  bool ok = true;
  for (uint64_t at = 0; ok && at < capacity;) {
    if (at > 0 && addStopRequested && addStopRequested()) {
      ok = false;
      break;
    }
    const uint64_t inData = at < info.size ? info.size - at : 0;
    if (info.data && inData >= kClusterSize) {
      // Data in memory goes straight from the caller's buffer, in bounded portions.
      const uint64_t step = std::min(stream ? kStreamChunk : kWritePortion, inData) / kClusterSize * kClusterSize;
      ok = write(at, info.data + at, step);
      if (ok && progressBytes) ProgressStep(step);
      at += step;
      continue;
    }
    const uint64_t want = std::min<uint64_t>(chunk.size(), capacity - at);
    const uint64_t dataPart = std::min(want, inData);
    // Whole clusters are written: the slack past the data is zeroed, so it never keeps bytes of a deposit
    // freed earlier.
    std::fill(chunk.begin() + static_cast<ptrdiff_t>(dataPart), chunk.begin() + static_cast<ptrdiff_t>(want), 0);
    uint64_t got = 0;
    if (info.data) {
      std::copy_n(info.data + at, dataPart, chunk.data());
      got = dataPart;
    }
    while (got < dataPart) {
      const ssize_t n = ::pread(fd, chunk.data() + got, dataPart - got, static_cast<off_t>(at + got));
      if (n <= 0) break;
      got += static_cast<uint64_t>(n);
    }
    ok = got == dataPart && write(at, chunk.data(), want);
    if (ok && progressBytes && dataPart) ProgressStep(dataPart);
    at += want;
  }
  if (fd >= 0) ::close(fd);
  return ok || fail();
}

bool ArchiveFileSystem::InstallChain(const std::u16string& full, const DepositInfo& info, const ClusterRuns& runs) {
  DirectoryEntrySet entries;
  entries.SetName(FileNamePart(full));
  entries.main.SetAttributes(static_cast<uint8_t>(info.attributes & ~kFolderAttribute));
  entries.main.SetFirstCluster(runs.front().first);
  entries.main.SetSize(info.size);
  entries.SetCreationTime(info.creation);
  entries.SetLastAccessTime(info.lastAccess);
  entries.SetLastWriteTime(info.lastWrite);
  const FolderItemNode* old = FindNode(root.get(), full);
  if (old && old->kind != kDepositKind) return false;
  const uint32_t oldChain = old ? old->entries.FirstCluster() : 0;
  if (!AddDepositNode(root.get(), full, entries, 2)) return false;
  ListingChanged(full);
  // Only now that the entry names the new chain does the old one go.
  if (oldChain != 0) ReleaseChain(oldChain);
  DeleteItemDetail(full);
  SetLastErrorId(0);
  return true;
}

bool ArchiveFileSystem::AddFile(const DepositInfo& info, OptionalFolder folder) {
  if (IsOpen() && !volume->Writable()) return false;
  SetLastErrorId(0);
  const std::u16string base = folder ? WithTrailingSeparator(*folder) : currentFolder;
  const std::u16string path = MapDiskPath(info.path, base);
  if (!IsOpen()) {
    SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  if (IsDetailName(FileNamePart(path))) return false;
  if (!DiskNamesStorable(info.path)) {
    SetLastErrorId(kIdsCannotCreateDeposit);
    return false;
  }
  return AddFileAt(path, info);
}

bool ArchiveFileSystem::AddFileAt(std::u16string_view path, const DepositInfo& info) {
  if (IsOpen() && !volume->Writable()) return false;
  SetLastErrorId(0);
  if (!IsOpen()) {
    SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  RefreshTree();
  auto [parentPath, leaf] = SplitEntryPath(path);
  const std::u16string full = WithTrailingSeparator(parentPath) + leaf;
  const FolderItemNode* existing = FindNode(root.get(), full);
  if (!ValidateItemName(leaf) || !AsFolder(FindNode(root.get(), parentPath)) ||
      (existing && existing->kind != kDepositKind)) {
    SetLastErrorId(kIdsCannotCreateDeposit);
    return false;
  }
  if (AsFolder(FindNode(root.get(), parentPath))->damaged) {
    SetLastErrorId(kIdsFolderListingUnreadable);  // before any data is written
    return false;
  }
  // The data is stored in a chain of its own before the entry changes: a file that cannot be read leaves an
  // earlier deposit of that name as it was.
  ClusterRuns runs;
  if (!WriteNewChain(info, runs, true) || !InstallChain(full, info, runs)) {
    const uint32_t why = GetLastErrorId();  // a full disk, a write error: said as it is
    const int reason = GetLastSystemError();
    if (!runs.empty()) allocator->ReleaseRuns(runs);
    SetLastErrorId(why != 0 ? why : kIdsCannotCreateDeposit);
    SetLastSystemError(reason);
    return false;
  }
  SetItemDetail(full, info);
  return true;
}

bool ArchiveFileSystem::AddFolder(const DepositInfo& info, OptionalFolder folder) {
  if (IsOpen() && !volume->Writable()) return false;
  SetLastErrorId(0);
  if (!IsOpen() || !(info.attributes & kFolderAttribute)) return false;
  const std::u16string base = folder ? WithTrailingSeparator(*folder) : currentFolder;
  const std::u16string path = StripTrailingSeparators(MapDiskPath(StripTrailingSeparators(info.path), base));
  if (!DiskNamesStorable(info.path) || !CreateFolder(path + u"\\")) return false;
  SetItemDetail(path, info);
  return true;
}

std::u16string ArchiveFileSystem::MakeUniqueName(std::optional<std::u16string_view> name,
                                                 std::optional<std::u16string_view> extension, OptionalFolder folder,
                                                 std::optional<std::u16string_view> prefix, bool counter) {
  RefreshTree();
  if (!name) return {};
  const std::u16string ext(extension.value_or(u""));
  const std::u16string pre(prefix.value_or(u""));
  const std::u16string dir = folder ? WithTrailingSeparator(*folder) : currentFolder;
  std::u16string candidate(*name);
  auto exists = [&] { return NodeExists(root.get(), dir + candidate + ext); };
  // Bounded by the name limit: a name that only grows must stop before it cannot be stored.
  if (counter || pre.empty()) {
    for (int n = 1; exists() && candidate.size() + ext.size() < kNameLimit; ++n) {
      candidate += u" (" + Utf8ToUtf16(std::to_string(n)) + u")";
    }
  } else {
    while (exists() && candidate.size() + ext.size() < kNameLimit) candidate = pre + u" " + candidate;
  }
  return candidate + ext;
}

void ArchiveFileSystem::FindDepositsWithoutDetails(std::vector<std::u16string>& deposits,
                                                   std::vector<std::u16string>& folders) {
  RefreshTree();
  PathEntryMap all;
  CollectFolders(root.get(), all);
  std::vector<std::u16string> paths{u"\\"};
  for (const auto& [path, set] : all) paths.push_back(WithTrailingSeparator(path));
  for (const std::u16string& folder : paths) {
    EntryMap children;
    if (!ListChildren(root.get(), folder, children)) break;
    ItemDetailCacheEntry details;
    if (!ReloadFolderDetails(std::u16string_view(folder), details)) {
      folders.push_back(folder);
      continue;
    }
    for (const auto& [name, set] : children) {
      if (IsDetailName(name)) continue;
      auto it = details.records.find(ItemDetailKey(name));
      if (it == details.records.end() || it->second.ThumbnailLength() == 0 || it->second.IconLength() == 0) {
        deposits.push_back(folder + name);
      }
    }
  }
}
