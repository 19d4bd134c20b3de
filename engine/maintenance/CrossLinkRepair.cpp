#include "engine/maintenance/CrossLinkRepair.h"

#include <algorithm>
#include <set>
#include <string>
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

// A looping chain ends where it first came back: its last cluster's link into itself becomes its end.
void CutLoop(ArchiveVolume& v, const std::vector<uint32_t>& chain) {
  if (chain.empty()) return;
  const uint32_t last = chain.back();
  if (v.IsCluster(v.fat[last]) && std::find(chain.begin(), chain.end(), v.fat[last]) != chain.end()) {
    v.fat[last] = kFatEndOfChain;
    v.fatDirty = true;
  }
}

// Clusters copied between two asks whether to go on: a large deposit's copy stops soon too.
constexpr uint32_t kClustersPerAsk = 256;

bool RepairOne(ArchiveFileSystem& fs, const CrossLinkRecord& record, const std::function<bool()>& keepGoing) {
  ArchiveVolume& v = *fs.volume;
  FolderItemNode* node = FindNode(fs.root.get(), record.path);
  if (node == nullptr || node == fs.root.get()) return SetLastErrorId(kIdsInvalidFolderEntry), false;
  const std::vector<uint32_t> chain = ChainClusters(v, node->entries.FirstCluster());
  if (record.loops) {
    CutLoop(v, chain);
    return true;
  }
  size_t shared = 0;
  while (shared < chain.size() && chain[shared] != record.cluster) ++shared;
  if (shared == chain.size()) return true;  // an earlier copy took this cluster out of the chain

  // A deposit owns no more of the chain than its size needs: what runs on past that is the other file's, so it
  // is neither copied nor kept. A folder's listing has no size to go by and keeps the whole chain.
  size_t owned = chain.size();
  if (!node->entries.IsFolder()) {
    const uint64_t needed = std::max<uint64_t>(1, (node->entries.Size() + kClusterSize - 1) / kClusterSize);
    owned = static_cast<size_t>(std::min<uint64_t>(owned, needed));
  }
  if (shared >= owned) {
    v.fat[chain[owned - 1]] = kFatEndOfChain;
    v.fatDirty = true;
    return true;
  }
  const uint64_t count = owned - shared;
  ClusterRuns copies;
  if (fs.allocator->Allocate(count * kClusterSize, copies) < count * kClusterSize)
    return SetLastErrorId(kIdsCannotCreateDeposit), false;
  std::vector<uint8_t> buffer(kClusterSize);
  size_t from = shared;
  for (const ClusterRun& r : copies) {
    for (uint32_t c = r.first; c <= r.last && c >= r.first; ++c, ++from) {
      // Stopped, the entry still points where it did: the copies are given back unused.
      if ((from - shared) % kClustersPerAsk == kClustersPerAsk - 1 && !keepGoing()) {
        fs.allocator->ReleaseRuns(copies);
        return SetLastErrorId(0), false;
      }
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

bool RepairCrossLinks(ArchiveFileSystem& fs, const std::vector<CrossLinkRecord>& records,
                      const std::function<bool(size_t done, size_t total)>& proceed) {
  SetLastErrorId(0);
  if (!fs.IsOpen()) return SetLastErrorId(kIdsCannotOpenArchive), false;
  // The checks leave the live tree stale; the repair edits the tree the listings will be written from.
  if (fs.treeStale) {
    if (!fs.RebuildFolderTree(fs.root)) return false;
    fs.treeStale = false;
  }
  fs.DropFolderDetailCache();  // keyed by first clusters, which may change here
  // Chains only merge, so an entry's first record (in its chain's order) covers every later one of it: those
  // are passed over rather than each walking the entry's chain again, which a long merged chain makes slow.
  std::set<std::u16string> copied;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto keepGoing = [&] { return !proceed || proceed(i, records.size()); };
    if (!keepGoing()) return SetLastErrorId(0), false;
    const CrossLinkRecord& record = records[i];
    if (!record.loops && !copied.insert(record.path).second) continue;
    if (!RepairOne(fs, record, keepGoing)) return false;
  }
  if (proceed) proceed(records.size(), records.size());
  return true;
}
