#pragma once
// The archive space the user asks for, in whole GiB, against what the archive holds and what the format allows.
#include <cstdint>

enum class SpaceVerdict {
  kNothing,       // 0 asked: no change, no message
  kUnchanged,     // the rounded size is the current size exactly
  kResize,
  kBelowUsed,     // the table would end below a cluster in use
  kOutsideFormat, // below the smallest or above the largest size the table can describe
};

struct SpaceDecision {
  SpaceVerdict verdict = SpaceVerdict::kNothing;
  uint64_t newSize = 0;  // the request rounded up to a whole GiB
};

// Bytes an archive of `clusterCount` table entries occupies: (N - 2) x 16384 + 4 x N + 1024.
uint64_t CurrentArchiveSize(uint32_t clusterCount);
// `requested` bytes rounded up to a GiB, weighed against an archive of `clusterCount` entries whose highest
// cluster in use is `highWater`.
SpaceDecision DecideArchiveSpace(uint64_t requested, uint32_t clusterCount, uint32_t highWater);
