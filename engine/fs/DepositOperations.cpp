// Deposit operations: create, write, read, resize, replace, delete, rename, detail updates and queries.
// Tree edits check everything first and then change the live tree in place: all-or-nothing without copying
// the whole tree per edit.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/ArchiveTime.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/fs/ItemName.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

#include <algorithm>

namespace {

constexpr uint64_t kStreamedReadThreshold = 1 << 20;

bool IsDetailName(std::u16string_view name) { return CompareNoCase(name, kItemDetailDepositName) == 0; }

Deposit* AsDeposit(FolderItemNode* node) {
  return node && node->kind == kDepositKind ? static_cast<Deposit*>(node) : nullptr;
}

// The one rule for names, except that the engine keeps its tag and category stores in the root under their
// reserved names.
bool IsStorableAt(std::u16string_view folder, std::u16string_view leaf) {
  if (ValidateItemName(leaf)) return true;
  return folder == u"\\" && (CompareNoCase(leaf, kTagDepositName) == 0 || CompareNoCase(leaf, kCategoryDepositName) == 0);
}

}  // namespace

// Gives the full path of an entry, or an empty string when the path has no last part;
// GetAttributes, DeleteDeposit and UpdateDepositDetails test for that empty result.
std::u16string ArchiveFileSystem::ResolveEntryPath(std::u16string_view path) const {
  // The paths the tree's walks make resolve to themselves, and most reads name one of them.
  if (IsResolvedEntryPath(path)) return std::u16string(path);
  auto [folder, leaf] = SplitEntryPath(path);
  if (leaf.empty()) return {};
  return WithTrailingSeparator(folder) + leaf;
}

std::u16string ArchiveFileSystem::ResolveFolderPath(std::u16string_view path) const {
  const std::u16string stripped = StripTrailingSeparators(path);
  if (stripped.empty() || stripped == u"\\" || stripped == u"/") return u"\\";
  const bool absolute = stripped[0] == u'\\' || stripped[0] == u'/';
  std::u16string full = absolute ? stripped : currentFolder + stripped;
  std::u16string out = u"\\";
  for (const std::u16string& part : SplitPath(full)) out += part + u"\\";
  return out;
}

void ArchiveFileSystem::ReleaseChain(uint32_t firstCluster) {
  // Callers pass whatever the entry holds, which is 0 for a deposit that was resized to 0, so the
  // number is checked before the chain is followed.
  if (!volume->IsCluster(firstCluster)) return;
  ClusterRuns runs;
  bool damaged = false;
  volume->ChainToRuns(firstCluster, runs, &damaged);
  // A damaged chain may run into another one; its clusters are left as lost rather than freed twice.
  if (!damaged) allocator->ReleaseRuns(runs);
}

// Makes an entry of size 0 that already owns one cluster and returns that cluster's number, 0
// meaning failure. With mode 1 an existing name is refused; with other modes an existing deposit
// is replaced, while a folder of that name is refused in each mode.
uint32_t ArchiveFileSystem::CreateDepositEntry(std::u16string_view path, const DepositInfo& info, int mode) {
  // The volume is asked only while an archive is open; without one the call goes on to the IsOpen
  // test below. A volume that cannot be written ends the call before the last error is reset.
  if (IsOpen() && !volume->Writable()) return 0;
  RefreshTree();
  SetLastErrorId(0);
  if (FileNamePart(StripTrailingSeparators(path)).size() >= kNameLimit) {
    SetLastErrorId(kIdsNameTooLong);
    return 0;
  }
  if (!IsOpen()) return 0;
  auto [folder, leaf] = SplitEntryPath(path);
  if (!IsStorableAt(folder, leaf)) return 0;
  KoFolder* parent = AsFolder(FindNode(root.get(), folder));
  if (!parent) return 0;
  if (parent->damaged) {
    SetLastErrorId(kIdsFolderListingUnreadable);
    return 0;
  }
  auto existing = parent->children.find(leaf);
  if (existing != parent->children.end() && (mode == 1 || existing->second->kind == kFolderKind)) {
    SetLastErrorId(kIdsDepositAlreadyExists);  // before allocating: the free space stays as it was
    return 0;
  }
  ClusterRuns runs;
  if (allocator->Allocate(kClusterSize, runs) == 0) return 0;
  DirectoryEntrySet entries;
  entries.SetName(leaf);
  // The folder bit is masked out, so attributes copied from a folder cannot make this deposit's
  // entry look like one.
  entries.main.SetAttributes(static_cast<uint8_t>(info.attributes & ~kFolderAttribute));
  entries.main.SetFirstCluster(runs.front().first);
  entries.main.SetSize(0);
  entries.SetCreationTime(info.creation);
  entries.SetLastAccessTime(info.lastAccess);
  entries.SetLastWriteTime(info.lastWrite);
  uint32_t replacedChain = 0;
  // Taken before AddDepositNode changes the tree, because afterwards the name leads to the new
  // chain and the old one could no longer be found to release.
  if (existing != parent->children.end()) replacedChain = existing->second->entries.FirstCluster();
  const std::u16string full = WithTrailingSeparator(folder) + leaf;
  if (!AddDepositNode(root.get(), full, entries, mode)) {
    // The tree did not take the entry, so nothing names the new cluster; it goes back to the
    // allocator or it would stay in use without an owner.
    allocator->ReleaseRuns(runs);
    SetLastErrorId(kIdsDepositAlreadyExists);
    return 0;
  }
  ListingChanged(parent, leaf);
  if (replacedChain != 0) {
    // The replaced deposit's data and record go with it.
    ReleaseChain(replacedChain);
    if (!IsDetailName(leaf)) DeleteItemDetail(full);
    // The new entry is in place, so an error left by removing the old record must not make the
    // call look failed.
    SetLastErrorId(0);
  }
  return entries.FirstCluster();
}

// Writes into the existing chain, lengthening it when the range ends past its capacity. The result
// is count or 0, with no partial count in between.
uint64_t ArchiveFileSystem::WriteDeposit(std::u16string_view path, const uint8_t* data, uint64_t count,
                                         uint64_t position, bool keepTimes) {
  if (IsOpen() && !volume->Writable()) return 0;
  RefreshTree();
  if (data == nullptr || count == 0 || !IsOpen()) return 0;
  Deposit* node = AsDeposit(FindNode(root.get(), ResolveEntryPath(path)));
  if (!node) return 0;
  const uint64_t end = position + count;
  // An unsigned sum that overflows wraps to a smaller value: position 2^64 - 1 with count 2 gives
  // end 1, which would pass the capacity test below.
  if (end < position) return 0;
  ClusterRuns runs;
  bool damaged = false;
  uint64_t capacity = volume->ChainToRuns(node->entries.FirstCluster(), runs, &damaged);
  if (damaged) return 0;
  // A deposit resized to 0 owns no cluster: it gets a new chain, and its entry names it.
  if (capacity < end && allocator->Reallocate(end, runs) == 0) return 0;
  if (!volume->WriteRunsAt(runs, position, data, count, false)) return 0;
  DirectoryEntrySet& entries = node->entries;
  entries.main.SetFirstCluster(runs.front().first);
  if (!keepTimes) {
    const uint64_t now = ArchiveTimeNow();
    entries.SetLastWriteTime(now);
    entries.SetLastAccessTime(now);
  }
  // The size only grows here. In a deposit of 100 bytes, 20 bytes at position 10 leave it at 100,
  // and 20 bytes at position 90 make it 110.
  if (entries.Size() < end) entries.main.SetSize(end);
  ListingChanged(ResolveEntryPath(path));
  return count;
}

uint64_t ArchiveFileSystem::ReadDeposit(std::u16string_view path, std::vector<uint8_t>& out) {
  RefreshTree();
  const FolderItemNode* node = FindNode(root.get(), ResolveEntryPath(path));
  // Here the caller's vector is left untouched; past this point it is cleared first, so a failed
  // read leaves it empty. The result 0 covers a failure and an empty deposit alike.
  if (!node || node->kind != kDepositKind) return 0;
  out.clear();
  const uint64_t size = node->entries.Size();
  if (size == 0) return 0;
  ClusterRuns runs;
  bool damaged = false;
  const uint64_t capacity = volume->ChainToRuns(node->entries.FirstCluster(), runs, &damaged);
  // Never more than the chain holds, whatever size a damaged entry claims.
  if (damaged || capacity < size) return 0;
  out.resize(size);
  bool ok = true;
  // A short read counts as a failure, so callers get the whole deposit or no bytes.
  if (volume->ReadRuns(runs, out.data(), size, 0, &ok) != size || !ok) {
    out.clear();
    return 0;
  }
  return size;
}

uint64_t ArchiveFileSystem::ReadDepositAt(std::u16string_view path, uint8_t* buffer, uint64_t count,
                                          uint64_t offset) {
  return ReadDepositRange(path, buffer, count, offset, false);
}

uint64_t ArchiveFileSystem::ReadDepositOnce(std::u16string_view path, uint8_t* buffer, uint64_t count,
                                            uint64_t offset) {
  // The true flag streams even small ranges past the cache; ReadDepositAt does so only from
  // kStreamedReadThreshold, 1 MiB, upwards.
  return ReadDepositRange(path, buffer, count, offset, true);
}

uint64_t ArchiveFileSystem::ReadDepositOnce(const DirectoryEntrySet& entries, uint8_t* buffer, uint64_t count,
                                            uint64_t offset) {
  // With the entries at hand there is no tree refresh and no path lookup. The open test is made
  // here because ReadEntriesRange uses the volume without checking.
  return IsOpen() ? ReadEntriesRange(entries, buffer, count, offset, true) : 0;
}

uint64_t ArchiveFileSystem::ReadDepositRange(std::u16string_view path, uint8_t* buffer, uint64_t count,
                                             uint64_t offset, bool passCache) {
  RefreshTree();
  if (!buffer) return 0;
  const FolderItemNode* node = FindNode(root.get(), ResolveEntryPath(path));
  if (!node || node->kind != kDepositKind) return 0;
  return ReadEntriesRange(node->entries, buffer, count, offset, passCache);
}

uint64_t ArchiveFileSystem::ReadEntriesRange(const DirectoryEntrySet& entries, uint8_t* buffer, uint64_t count,
                                             uint64_t offset, bool passCache) {
  if (!buffer) return 0;
  const uint64_t size = entries.Size();
  if (offset >= size) return 0;
  // The test above keeps size - offset from wrapping below zero. With size 100, offset 90 and
  // count 50, the read is cut to 10 bytes, and the result tells the caller so.
  count = std::min(count, size - offset);
  ClusterRuns runs;
  bool damaged = false;
  volume->ChainToRuns(entries.FirstCluster(), runs, &damaged);
  if (damaged) return 0;
  // Large reads pass the cache by, so reading a big deposit neither fills it nor pushes out what it holds.
  if (passCache || count >= kStreamedReadThreshold)
    return volume->StreamRunsIn(runs, offset, buffer, count) ? count : 0;
  bool ok = true;
  const uint64_t got = volume->ReadRuns(runs, buffer, count, offset, &ok);
  return ok ? got : 0;
}

bool ArchiveFileSystem::ResizeDeposit(std::u16string_view path, uint64_t newSize) {
  if (IsOpen() && !volume->Writable()) return false;
  RefreshTree();
  SetLastErrorId(0);
  if (!IsOpen()) return false;
  const std::u16string full = ResolveEntryPath(path);
  Deposit* node = AsDeposit(FindNode(root.get(), full));
  if (!node) return false;
  DirectoryEntrySet& entries = node->entries;
  // An unchanged size is a success that touches neither the times nor the detail record.
  if (entries.Size() == newSize) return true;
  ClusterRuns runs;
  bool damaged = false;
  const uint64_t capacity = volume->ChainToRuns(entries.FirstCluster(), runs, &damaged);
  if (damaged) return false;
  if (capacity < newSize) {
    // Rounded up to whole clusters: one byte more than two clusters gives a target of three.
    const uint64_t target = (newSize + kClusterSize - 1) / kClusterSize * kClusterSize;
    if (allocator->Reallocate(target, runs) == 0) return false;
    // Clusters that join the chain may hold an earlier deposit's bytes.
    const std::vector<uint8_t> zeros(kClusterSize, 0);
    for (uint64_t at = capacity; at < target; at += kClusterSize) {
      if (!volume->WriteRunsAt(runs, at, zeros.data(), kClusterSize, false)) return false;
    }
  } else {
    // Also rounded up, so a partly used last cluster is kept; a new size of 0 gives 0 and releases
    // the whole chain.
    const uint64_t keep = (newSize + kClusterSize - 1) / kClusterSize;
    ClusterRuns kept, released;
    uint64_t counted = 0;
    // Divides the runs after the first keep clusters; the ends of a run are inclusive. With runs
    // 10-14 and 30-34 and keep 7, the first run is kept whole and counts 5, so the second splits
    // at 30 + 2 = 32: 30-31 stay and 32-34 are released.
    for (const ClusterRun& r : runs) {
      if (counted >= keep) {
        released.push_back(r);
      } else if (counted + r.Length() <= keep) {
        kept.push_back(r);
      } else {
        const uint32_t split = r.first + static_cast<uint32_t>(keep - counted);
        kept.push_back({r.first, split - 1});
        released.push_back({split, r.last});
      }
      counted += r.Length();
    }
    // The shortened chain gets its new end before the tail is released. Otherwise it would still
    // lead into clusters that the allocator may give to another deposit.
    if (!kept.empty()) volume->LinkRuns(kept);
    allocator->ReleaseRuns(released);
    runs = std::move(kept);
  }
  const uint64_t now = ArchiveTimeNow();
  entries.SetLastWriteTime(now);
  entries.SetLastAccessTime(now);
  entries.main.SetSize(newSize);
  entries.main.SetFirstCluster(runs.empty() ? 0 : runs.front().first);
  ListingChanged(full);
  auto [folder, leaf] = SplitEntryPath(full);
  const uint32_t detailCluster = FolderDetailCluster(root.get(), folder);
  // The folder's detail record holds a size of its own, so it is brought in line with the entry
  // when there is one.
  if (std::unique_ptr<ItemDetailRecord> record = FindItemDetail(leaf, detailCluster)) {
    record->SetSize(newSize);
    PutItemDetail(leaf, detailCluster, std::move(*record));
  }
  return true;
}

// Stores the given bytes as the whole content of the deposit, whether or not it existed before.
// The checks come first, so a name that cannot be stored, a missing or damaged parent or a folder
// of the same name ends the call before a cluster is taken.
bool ArchiveFileSystem::ReplaceDeposit(std::u16string_view path, const DepositInfo& info) {
  if (IsOpen() && !volume->Writable()) return false;
  RefreshTree();
  SetLastErrorId(0);
  if (!IsOpen()) return false;
  const std::u16string full = ResolveEntryPath(path);
  auto [folder, leaf] = SplitEntryPath(full);
  if (leaf.size() >= kNameLimit) {
    SetLastErrorId(kIdsNameTooLong);
    return false;
  }
  if (!IsStorableAt(folder, leaf)) return false;
  KoFolder* parent = AsFolder(FindNode(root.get(), folder));
  if (!parent) return false;
  if (parent->damaged) {
    SetLastErrorId(kIdsFolderListingUnreadable);
    return false;
  }
  auto existing = parent->children.find(leaf);
  if (existing != parent->children.end() && existing->second->kind != kDepositKind) {
    SetLastErrorId(kIdsDepositAlreadyExists);
    return false;
  }
  // The new chain is written before the old one is let go: a failed write keeps the old data.
  ClusterRuns runs;
  // The order matters: InstallChain runs only once WriteNewChain has succeeded. If either fails,
  // the clusters collected in runs are given back, since no entry names them.
  if ((info.size > 0 && !info.data) || !WriteNewChain(info, runs, false) || !InstallChain(full, info, runs)) {
    if (!runs.empty()) allocator->ReleaseRuns(runs);
    SetLastErrorId(kIdsCannotCreateDeposit);
    return false;
  }
  ProgressStep(1);
  // For an empty deposit this is false although it was stored, with the last error still 0; the
  // free function WriteDeposit at the end turns that case into a success.
  return info.size > 0;
}

bool ArchiveFileSystem::DeleteDeposit(std::u16string_view path) {
  if (IsOpen() && !volume->Writable()) return false;
  RefreshTree();
  SetLastErrorId(0);
  if (!IsOpen()) return false;
  const std::u16string full = ResolveEntryPath(path);
  if (full.empty()) return false;
  auto [parent, leaf] = SplitToParent(root.get(), full);
  if (!parent) return false;
  auto it = parent->children.find(leaf);
  if (it == parent->children.end() || it->second->kind != kDepositKind) return false;
  // Chain and name are copied out because erasing the node ends both the iterator and the entry it
  // refers to. ListingChanged comes before the erase for the same reason: it is given the node's
  // own key.
  const uint32_t chain = it->second->entries.FirstCluster();
  const std::u16string name = it->first;
  ListingChanged(parent, it->first);
  parent->children.erase(it);
  // Cached details of a folder whose detail deposit goes must not be written back into its freed clusters.
  if (IsDetailName(name)) DropFolderDetails(chain);
  ReleaseChain(chain);
  // The detail deposit has no record of its own to remove, and its deletion is not counted as a
  // progress step.
  if (!IsDetailName(name)) {
    DeleteItemDetail(full);
    SetLastErrorId(0);
    ProgressStep(1);
  }
  return true;
}

bool ArchiveFileSystem::RenameEntry(std::u16string_view path, std::u16string_view newName, const uint8_t* icon,
                                    uint32_t iconLength, const uint8_t* thumbnail, uint32_t thumbnailLength) {
  if (IsOpen() && !volume->Writable()) return false;
  RefreshTree();
  SetLastErrorId(0);
  const std::u16string stripped = StripTrailingSeparators(path);
  if (FileNamePart(stripped).size() >= kNameLimit || newName.size() >= kNameLimit) {
    SetLastErrorId(kIdsNameTooLong);
    return false;
  }
  if (!IsOpen()) {
    SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  auto [folder, oldLeaf] = SplitEntryPath(stripped);
  // The new name must pass the general rule, without the exception that IsStorableAt makes for the
  // engine's stores, and an entry whose present name is reserved cannot be renamed.
  if (!ValidateItemName(newName) || oldLeaf.empty() || IsReservedItemName(oldLeaf)) {
    SetLastErrorId(kIdsNameUnusable);
    return false;
  }
  const std::u16string folderPath = WithTrailingSeparator(folder);
  const std::u16string source = folderPath + oldLeaf;
  const std::u16string destination = folderPath + std::u16string(newName);
  const FolderItemNode* node = FindNode(root.get(), source);
  if (!node) {
    SetLastErrorId(kIdsInvalidFolderEntry);
    return false;
  }
  // Read before MoveNode changes the tree; the node pointer is not used after the move.
  const bool isFolder = node->kind == kFolderKind;
  // Another entry of that name (in any letter case) stays; renaming to the same name in another case is fine.
  if (const FolderItemNode* other = FindNode(root.get(), destination); other && other != node) {
    SetLastErrorId(kIdsDepositAlreadyExists);
    return false;
  }
  ListingChanged(source);  // where it was listed
  if (!MoveNode(root.get(), source, destination)) {
    SetLastErrorId(kIdsCannotCreateDeposit);
    return false;
  }
  ListingChanged(destination);
  // A current folder at or below the renamed folder follows it.
  if (isFolder) {
    const std::u16string oldPrefix = source + u"\\";
    if (currentFolder.size() >= oldPrefix.size() &&
        CompareNoCase(std::u16string_view(currentFolder).substr(0, oldPrefix.size()), oldPrefix) == 0) {
      currentFolder = destination + u"\\" + currentFolder.substr(oldPrefix.size());
    }
  }
  const uint32_t detailCluster = FolderDetailCluster(root.get(), folderPath);
  std::unique_ptr<ItemDetailRecord> record = FindItemDetail(oldLeaf, detailCluster);
  if (record) {
    // The caller's icon and thumbnail are taken only when the extension changes: a.txt to b.txt
    // keeps the stored ones, a.txt to a.png replaces them.
    if (FileExtension(record->Name()) != FileExtension(newName)) {
      record->SetIcon(icon, iconLength);
      record->SetThumbnail(thumbnail, thumbnailLength);
    }
    record->SetName(newName);
    // The old record goes before the new one is stored; the other way round, a rename that changes
    // only letter case could remove the record just put. The record is held here meanwhile, so its
    // contents outlive the deletion.
    DeleteItemDetail(source);
    PutItemDetail(newName, detailCluster, std::move(*record));
  }
  // The entry has been moved by now, so whatever the record steps left as the last error is
  // cleared.
  SetLastErrorId(0);
  return true;
}

// Builds the detail record anew from the tree entry's name, attributes, size and times, adding the
// type name and pictures from the caller. It works for folders too, as the entry is looked up
// without regard to its kind.
bool ArchiveFileSystem::UpdateDepositDetails(std::u16string_view path, std::u16string_view typeName,
                                             const uint8_t* icon, uint32_t iconLength, const uint8_t* thumbnail,
                                             uint32_t thumbnailLength) {
  if (IsOpen() && !volume->Writable()) return false;
  RefreshTree();
  SetLastErrorId(0);
  if (!IsOpen()) return false;
  const std::u16string full = ResolveEntryPath(path);
  auto [folder, leaf] = SplitEntryPath(full);
  DirectoryEntrySet entries;
  if (full.empty() || !GetEntryByPath(root.get(), full, entries)) return false;
  uint32_t cluster = FolderDetailCluster(root.get(), folder);
  // A folder without a detail deposit gets one on first need; cluster 0 means there is none.
  if (cluster == 0 && (cluster = CreateDetailDeposit(folder)) == 0) return false;
  // Through the detail cache and written back at once, as what changed: restoring the records of a large
  // folder one by one costs neither a commit nor a rewrite of the folder per record.
  if (IsDetailName(leaf)) {
    // The detail deposit is not described in its own listing, so a record under its name is
    // removed instead of written.
    detailCache.Remove(leaf, cluster);
  } else {
    ItemDetailRecord record;
    record.SetThumbnail(thumbnail, thumbnailLength);
    record.SetIcon(icon, iconLength);
    record.SetName(leaf);
    record.SetTypeName(typeName);
    record.SetAttributes(entries.Attributes());
    record.SetSize(entries.Size());
    record.SetCreationTime(entries.creation);
    record.SetLastWriteTime(entries.lastWrite);
    record.SetLastAccessTime(entries.lastAccess);
    if (!PutItemDetail(leaf, cluster, std::move(record))) return false;
  }
  return LoadFolderDetails(cluster) && WriteBackFolderDetails(cluster);
}

bool ArchiveFileSystem::Exists(std::u16string_view path, int kind) {
  RefreshTree();
  CDepositPath split(std::optional<std::u16string_view>(path), kind, std::u16string_view(u"\\"),
                     std::u16string_view(u"\\"));
  // The split above counts only for kModeRelative; for other kinds the path is parsed again by
  // itself.
  if (kind != CDepositPath::kModeRelative) split = CDepositPath(path);
  return DepositNodeExists(root.get(), split.folderPath + split.fileName);
}

uint8_t ArchiveFileSystem::GetAttributes(std::u16string_view path) {
  RefreshTree();
  DirectoryEntrySet entries;
  const std::u16string full = ResolveEntryPath(path);
  // A missing entry gives 0, just like an entry without attributes, so a caller that must tell
  // them apart asks Exists first, as ReadSpecialDeposit does.
  if (full.empty() || !GetEntryByPath(root.get(), full, entries)) return 0;
  return entries.Attributes();
}

bool WriteDeposit(ArchiveFileSystem& fs, std::u16string_view path, const DepositInfo& info) {
  if (fs.ReplaceDeposit(path, info)) return true;
  // ReplaceDeposit reports false for an empty deposit it did store.
  return info.size == 0 && GetLastErrorId() == 0 && fs.Exists(path, CDepositPath::kModeAbsolute);
}
