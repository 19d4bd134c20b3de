#pragma once
// How fragmented an archive is, for the user's report.
#include <cstdint>

class ArchiveVolume;

struct FragmentationStats {
  uint32_t fragmentCount = 0;  // runs of all chains made of two runs or more
  uint32_t gapCount = 0;       // free runs between cluster 2 and the high-water cluster
  uint64_t fragmentedBytes = 0;
  uint64_t gapBytes = 0;
  uint64_t allocatedBytes = 0;  // (high-water cluster - 1) x cluster size
};

// Fills `stats`; leaves it untouched (false) when the table cannot be walked.
bool ComputeFragmentation(ArchiveVolume& volume, FragmentationStats& stats);
