/*
 * Measures fragmentation in one ascending scan up to the high-water cluster. Free stretches count
 * as gaps; a used cluster leads back to its chain's head, and the visited marks keep that chain
 * from being counted again. The table may hold loops or merged chains, so the backward walk is
 * bounded.
 */
#include "engine/maintenance/Fragmentation.h"

#include <algorithm>
#include <vector>

#include "engine/volume/ArchiveVolume.h"

bool ComputeFragmentation(ArchiveVolume& volume, FragmentationStats& stats) {
  std::vector<ReverseFatEntry> reverse;
  if (!volume.BuildReverseFat(reverse)) return false;
  const uint32_t n = volume.ClusterCount();
  FragmentationStats result;
  const uint32_t high = n ? std::min(volume.HighWaterCluster(), n - 1) : 0;
  result.allocatedBytes = high >= kFirstCluster ? static_cast<uint64_t>(high - 1) * kClusterSize : 0;
  std::vector<bool> visited(n, false);
  ClusterRuns runs;
  for (uint32_t i = kFirstCluster; i <= high; ++i) {
    if (volume.fat[i] == kFatFree) {
      // `i` stops on the last free cluster: for 5 to 7 free, start is 5, i ends at 7 and the gap
      // is 3 clusters.
      const uint32_t start = i;
      while (i < high && volume.fat[i + 1] == kFatFree) ++i;
      ++result.gapCount;
      result.gapBytes += static_cast<uint64_t>(i - start + 1) * kClusterSize;
      continue;
    }
    if (visited[i]) continue;
    // Back to the head; a walk that meets a cluster already seen, or comes round again, stops there.
    uint32_t head = i;
    for (uint32_t steps = 0; reverse[head].previous != 0 && steps < n; ++steps) {
      const uint32_t previous = reverse[head].previous;
      if (previous == i || visited[previous]) break;
      head = previous;
    }
    volume.ChainToRuns(head, runs);
    visited[i] = true;
    for (const ClusterRun& r : runs) {
      for (uint32_t c = r.first; c <= r.last; ++c) visited[c] = true;
    }
    // The root directory's chain counts here too, unlike in CollectChains.
    if (runs.size() >= 2) {
      result.fragmentCount += static_cast<uint32_t>(runs.size());
      result.fragmentedBytes += RunsByteSize(runs);
    }
  }
  stats = result;
  return true;
}
