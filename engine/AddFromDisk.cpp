// Storing disk files and folders, unique names, deposits lacking details, and the size of item details.
#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveVolume.h"
#include "engine/ClusterAllocator.h"
#include "engine/DepositPath.h"
#include "engine/LastError.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Bounds one WriteDeposit call for data already in memory, and with it each progress step: 600 MiB
// goes out as 256, 256 and 88.
constexpr uint64_t kWritePortion = 0x10000000;  // 256 MiB
constexpr uint64_t kStreamChunk = 4 << 20;

bool IsDetailName(std::u16string_view name) { return CompareNoCase(name, kItemDetailDepositName) == 0; }

// The archive path a disk path maps to below `folder`: its part below g_defaultDiskFolder.
std::u16string MapDiskPath(std::u16string_view diskPath, std::u16string_view folder) {
  CDepositPath split(std::optional<std::u16string_view>(diskPath), CDepositPath::kModeRelative, std::nullopt,
                     folder);
  std::u16string path = split.folderPath + split.fileName;
  std::replace(path.begin(), path.end(), u'/', u'\\');
  return path;
}

}  // namespace

// Names add nothing to the size, although they key the map; an empty map gives the header size
// alone.
uint64_t FolderDetailSize(const ItemDetailMap& records) {
  uint64_t size = kFolderDetailHeaderSize;
  for (const auto& [name, record] : records) size += kItemDetailRecordSize + record.ThumbnailLength() + record.IconLength();
  return size;
}

// Fills an existing deposit and stops at the first short read or write. What was stored by then
// stays, so the caller has to remove the deposit, as AddFile does.
bool ArchiveFileSystem::StreamIntoDeposit(std::u16string_view path, const DepositInfo& info) {
  if (info.data) {
    for (uint64_t at = 0; at < info.size;) {
      const uint64_t step = std::min(kWritePortion, info.size - at);
      if (WriteDeposit(path, info.data + at, step, at, true) != step) return false;
      ProgressStep(step);
      at += step;
    }
    return true;
  }
  // No data in memory: the disk file streams in bounded chunks into a chain reserved once.
  const int fd = ::open(Utf16ToUtf8(info.path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<uint8_t> chunk(std::min(kStreamChunk, info.size));
  // A failed reservation skips the loop but still reaches the close below.
  bool ok = ResizeDeposit(path, info.size);
  for (uint64_t at = 0; ok && at < info.size;) {
    const uint64_t want = std::min<uint64_t>(chunk.size(), info.size - at);
    uint64_t got = 0;
    // pread may return less than asked, so a chunk can take several calls. End of file also leaves
    // this loop, with got below want: a file now shorter than info.size fails the copy, and its
    // partial chunk is not written.
    while (got < want) {
      const ssize_t n = ::pread(fd, chunk.data() + got, want - got, static_cast<off_t>(at + got));
      if (n <= 0) break;
      got += static_cast<uint64_t>(n);
    }
    ok = got == want && WriteDeposit(path, chunk.data(), want, at, true) == want;
    if (ok) ProgressStep(want);
    at += want;
  }
  ::close(fd);
  return ok;
}

bool ArchiveFileSystem::AddFile(const DepositInfo& info, OptionalFolder folder) {
  SetLastErrorId(0);
  const std::u16string base = folder ? WithTrailingSeparator(*folder) : currentFolder;
  const std::u16string path = MapDiskPath(info.path, base);
  if (!IsOpen()) {
    SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  const std::u16string name = FileNamePart(path);
  // A folder's item details are kept under this name, so a disk file called that, in upper or
  // lower case, is refused. No error id is set here.
  if (IsDetailName(name)) return false;
  if (CreateDepositEntry(path, info, 2) == 0) {
    SetLastErrorId(kIdsCannotCreateDeposit);
    return false;
  }
  if (info.size > 0 && !StreamIntoDeposit(path, info)) {
    // A deposit that holds only part of its data is not left behind as if it were complete.
    DeleteDeposit(path);
    SetLastErrorId(kIdsCannotCreateDeposit);
    return false;
  }
  // The result does not change the outcome: the file counts as added even if its details were not
  // stored. FindDepositsWithoutDetails can list it later.
  SetItemDetail(path, info);
  return true;
}

bool ArchiveFileSystem::AddFolder(const DepositInfo& info, OptionalFolder folder) {
  SetLastErrorId(0);
  if (!IsOpen() || !(info.attributes & kFolderAttribute)) return false;
  const std::u16string base = folder ? WithTrailingSeparator(*folder) : currentFolder;
  // Stripped before and after mapping, so that CreateFolder gets exactly one trailing separator
  // and SetItemDetail none.
  const std::u16string path = StripTrailingSeparators(MapDiskPath(StripTrailingSeparators(info.path), base));
  if (!CreateFolder(path + u"\\")) return false;
  SetItemDetail(path, info);
  return true;
}

// Returns the leaf name with its extension, without the folder. If photo.png is taken, the counter
// tries photo (1).png and then, since suffixes pile up, photo (1) (2).png; the prefix Copy gives
// Copy photo.png, then Copy Copy photo.png.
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
    // An empty prefix lands here too, as it would only put spaces before the name.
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
    // Without readable details the folder is reported as a whole, and its children are not listed
    // one by one.
    if (!ReloadFolderDetails(std::u16string_view(folder), details)) {
      folders.push_back(folder);
      continue;
    }
    for (const auto& [name, set] : children) {
      if (IsDetailName(name)) continue;
      auto it = details.records.find(ItemDetailKey(name));
      // One missing image is enough: a record with a thumbnail but a zero-length icon still puts
      // the deposit on the list.
      if (it == details.records.end() || it->second.ThumbnailLength() == 0 || it->second.IconLength() == 0) {
        deposits.push_back(folder + name);
      }
    }
  }
}
