/*
 * Sets up and tears down the archive file system, and gives its operations two shared helpers: one
 * splits an entry path, the other makes a cluster chain long enough. The constructor wires the
 * detail cache to callbacks that read and write through this object.
 */
#include "engine/fs/ArchiveFileSystem.h"

#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

ArchiveFileSystem::ArchiveFileSystem() : volume(std::make_unique<ArchiveVolume>()) {
  allocator = std::make_unique<ClusterAllocator>(*volume);
  MakeRootFolder(root);
  detailCache.SetIo(
      [this](uint32_t cluster, ItemDetailCacheEntry& out) {
        // With no archive open every folder's details read as empty.
        if (!IsOpen()) return true;
        // Header and records only; pictures come later through the picture reader set below.
        return ReadFolderDetailsFrom(cluster, out, false, false);
      },
      [this](ItemDetailCacheEntry& entry) { return !IsOpen() || WriteBackDetailChanges(entry); });
  detailCache.SetPictureReader(
      [this](uint32_t cluster, ItemDetailMap& records, bool one) { return ReadDetailPictures(cluster, records, one); });
  CDepositPath::GetCwd();
}

ArchiveFileSystem::~ArchiveFileSystem() {
  detailCache.DropAll();
  DeleteFolderTree(root);
  // Members die in reverse order of declaration, the volume first, so the allocator built on it
  // must go here.
  allocator.reset();
}

bool ArchiveFileSystem::IsOpen() const { return volume && volume->isOpen; }

std::pair<std::u16string, std::u16string> ArchiveFileSystem::SplitEntryPath(std::u16string_view path) const {
  const std::u16string trimmed = StripTrailingSeparators(path);
  // With the current folder "\work\", "docs\a" splits into "\work\docs\" and "a".
  const bool absolute = !trimmed.empty() && (trimmed[0] == u'\\' || trimmed[0] == u'/');
  CDepositPath split = absolute ? CDepositPath(trimmed)
                                : CDepositPath(std::u16string_view(trimmed), CDepositPath::kModeRelative,
                                               std::u16string_view(u"\\"), std::u16string_view(currentFolder));
  return {std::move(split.folderPath), std::move(split.fileName)};
}

// Never shrinks: a chain of 8192 bytes asked for 5000 returns unchanged.
bool ArchiveFileSystem::ChainWithCapacity(uint32_t cluster, uint64_t bytes, ClusterRuns& runs,
                                           uint64_t* capacityBefore) {
  runs.clear();
  bool damaged = false;
  // An invalid cluster leaves the runs empty, which fails below even for zero bytes.
  const uint64_t capacity = volume->IsCluster(cluster) ? volume->ChainToRuns(cluster, runs, &damaged) : 0;
  if (capacityBefore) *capacityBefore = capacity;
  // Growing a broken chain, or one that starts nowhere, would write where nothing records it.
  if (runs.empty() || damaged || (capacity < bytes && allocator->Reallocate(bytes, runs) == 0)) {
    SetLastErrorId(kIdsCannotCreateDeposit);
    return false;
  }
  return true;
}
