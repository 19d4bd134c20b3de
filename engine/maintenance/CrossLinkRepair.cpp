#include "engine/maintenance/CrossLinkRepair.h"

#include <vector>

#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

namespace {

// The entry's chain cluster by cluster, in chain order.
std::vector<uint32_t> ChainClusters(ArchiveVolume& volume, uint32_t first) {
  ClusterRuns runs;
  volume.ChainToRuns(first, runs);
  std::vector<uint32_t> clusters;
  for (const ClusterRun& r : runs)
    for (uint32_t c = r.first; c <= r.last && c >= r.first; ++c) clusters.push_back(c);
  return clusters;
}

bool RepairOne(ArchiveFileSystem& fs, const CrossLinkRecord& record) {
  ArchiveVolume& v = *fs.volume;
  FolderItemNode* node = FindNode(fs.root.get(), record.path);
  if (node == nullptr || node == fs.root.get()) return SetLastErrorId(kIdsInvalidFolderEntry), false;
  const std::vector<uint32_t> chain = ChainClusters(v, node->entries.FirstCluster());
  size_t shared = 0;
  while (shared < chain.size() && chain[shared] != record.cluster) ++shared;
  if (shared == chain.size()) return true;  // an earlier copy took this cluster out of the chain

  const uint64_t count = chain.size() - shared;
  ClusterRuns copies;
  if (fs.allocator->Allocate(count * kClusterSize, copies) < count * kClusterSize)
    return SetLastErrorId(kIdsCannotCreateDeposit), false;
  std::vector<uint8_t> buffer(kClusterSize);
  size_t from = shared;
  for (const ClusterRun& r : copies) {
    for (uint32_t c = r.first; c <= r.last && c >= r.first; ++c, ++from) {
      if (!v.ReadClusterCached(buffer.data(), chain[from]) || !v.WriteClusterCached(buffer.data(), c)) {
        fs.allocator->ReleaseRuns(copies);
        return SetLastErrorId(kIdsCannotCreateDeposit), false;
      }
    }
  }
  // The copies are whole before the entry points at them.
  if (shared == 0) {
    node->entries.main.SetFirstCluster(copies.front().first);
    fs.treeDirty = true;
  } else {
    v.fat[chain[shared - 1]] = copies.front().first;
    v.fatDirty = true;
  }
  return true;
}

}  // namespace

bool RepairCrossLinks(ArchiveFileSystem& fs, const std::vector<CrossLinkRecord>& records) {
  SetLastErrorId(0);
  if (!fs.IsOpen()) return SetLastErrorId(kIdsCannotOpenArchive), false;
  // The checks leave the live tree stale; the repair edits the tree the listings will be written from.
  if (fs.treeStale) {
    if (!fs.RebuildFolderTree(fs.root)) return false;
    fs.treeStale = false;
  }
  fs.DropFolderDetailCache();  // keyed by first clusters, which may change here
  for (const CrossLinkRecord& record : records)
    if (!RepairOne(fs, record)) return false;
  return true;
}
