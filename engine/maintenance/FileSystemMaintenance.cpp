// The file system's side of the consistency checks, the fragmentation report, defragmentation and the key
// change; the work itself is in ConsistencyChecks, Fragmentation, Defragment and VolumeRewrite.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/LastError.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/maintenance/Defragment.h"
#include "engine/maintenance/Fragmentation.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"
#include "engine/volume/VolumeRewrite.h"

namespace {

// Pending listings reach the disk, the live tree will be rebuilt from it, and the check works on a tree of its
// own built from the disk.
bool PrepareCheckTree(ArchiveFileSystem& fs, FolderTree& check) {
  if (!fs.IsOpen()) {
    SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  const bool saved = fs.SaveDirectories();
  fs.treeStale = true;
  MakeRootFolder(check);
  return fs.RebuildFolderTree(check) && saved;
}

void SetCounters(ArchiveFileSystem& fs, uint64_t done, uint64_t total) {
  fs.progressTotal = total;
  fs.progressDone = done;
  fs.progressPercent = total ? static_cast<int32_t>(done * 100 / total) : 0;
}

}  // namespace

bool ArchiveFileSystem::CheckCrossLinks(std::vector<CrossLinkRecord>& out) {
  SetLastErrorId(0);
  FolderTree check;
  if (!PrepareCheckTree(*this, check)) return false;
  FindCrossLinks(*volume, check.get(), out);
  return true;
}

bool ArchiveFileSystem::CheckFolderStructure(std::vector<BadFolderRecord>& out) {
  SetLastErrorId(0);
  FolderTree check;
  if (!PrepareCheckTree(*this, check)) return false;
  FindBadFolders(check.get(), out);
  return true;
}

bool ArchiveFileSystem::RepairFolderStructure(const std::vector<BadFolderRecord>& records) {
  if (IsOpen() && !volume->Writable()) return false;
  SetLastErrorId(0);
  if (treeStale) {
    if (!RebuildFolderTree(root)) return false;
    treeStale = false;
  }
  std::unique_ptr<KoFolder> copy = CloneFolder(*root);
  if (RemoveLaterFolderClaimants(copy.get(), records) == 0) return true;
  root = std::move(copy);
  treeDirty = true;
  return true;
}

bool ArchiveFileSystem::FindLostClusters(std::vector<uint32_t>& out, std::vector<std::string>* kept) {
  SetLastErrorId(0);
  out.clear();
  if (kept) kept->clear();
  FolderTree check;
  if (!PrepareCheckTree(*this, check)) return false;
  return FindLostClusterList(*volume, check.get(), out, kept);
}

bool ArchiveFileSystem::CheckEntries(std::vector<EntryFinding>& out) {
  SetLastErrorId(0);
  FolderTree check;
  if (!PrepareCheckTree(*this, check)) return false;
  FindBrokenEntries(*volume, check.get(), out);
  return true;
}

bool ArchiveFileSystem::ComputeFragmentation(FragmentationStats& stats) {
  return IsOpen() && ::ComputeFragmentation(*volume, stats);
}

bool ArchiveFileSystem::Defragment() {
  if (IsOpen() && !volume->Writable()) return false;
  SetLastErrorId(0);
  if (!IsOpen()) {
    SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  // The counters only: whoever runs the defragmentation owns `busy` (the worker claims it for its run).
  progressPercent = 0;
  progressDone = 0;
  progressTotal = 100;
  bool ok = !treeStale || RebuildFolderTree(root);
  if (ok) treeStale = false;
  // Everything pending reaches the old file first; the listings on disk then match the tree.
  ok = ok && Flush();
  if (ok) {
    DropFolderDetailCache();
    ok = DefragmentVolume(*volume, root, [this](uint64_t done, uint64_t total) { SetCounters(*this, done, total); });
  }
  allocator->Rebuild();
  if (ok) {
    const uint32_t details = FolderDetailCluster(root.get(), currentFolder);
    if (details) PinFolderDetails(details);
  }
  return ok;
}

bool ArchiveFileSystem::Resize(uint64_t requestedSize, const std::function<bool()>& stopRequested) {
  if (IsOpen() && !volume->Writable()) return false;
  SetLastErrorId(0);
  if (!IsOpen()) {
    SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  // The counters only, as for the defragmentation: `busy` is the run's owner's.
  SetCounters(*this, 0, 100);
  // Pending frees reach the disk first, so a shrink sees the archive as it is.
  if (!Flush()) return false;
  return allocator->ResizeArchive(requestedSize, [this, &stopRequested](uint64_t done, uint64_t total) {
    SetCounters(*this, done, total);
    return !stopRequested || !stopRequested();
  });
}

bool ArchiveFileSystem::ChangePassword(const std::string& newKey) {
  if (IsOpen() && !volume->Writable()) return false;
  SetLastErrorId(0);
  if (!IsOpen()) {
    SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  if (!Flush()) return false;
  const bool ok = ChangeVolumePassword(*volume, newKey);
  allocator->Rebuild();
  return ok;
}
