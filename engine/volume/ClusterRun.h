#pragma once
#include <cstdint>
#include <vector>

#include "engine/volume/ArchiveLayout.h"

// An inclusive range of cluster numbers; a chain is an ordered list of runs.
struct ClusterRun {
  uint32_t first = 0;
  uint32_t last = 0;

  uint32_t Length() const { return first >= kFirstCluster && last >= first ? last - first + 1 : 0; }
  uint64_t ByteSize() const { return static_cast<uint64_t>(Length()) * kClusterSize; }
  bool operator==(const ClusterRun&) const = default;
};

using ClusterRuns = std::vector<ClusterRun>;

inline uint64_t RunsByteSize(const ClusterRuns& runs) {
  uint64_t total = 0;
  for (const ClusterRun& r : runs) total += r.ByteSize();
  return total;
}
