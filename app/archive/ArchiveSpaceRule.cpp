/*
 * Rounds a requested size up to whole GiB, turns it into a table entry count and picks the verdict
 * from both.
 */
#include "app/archive/ArchiveSpaceRule.h"

#include "engine/volume/ArchiveLayout.h"

namespace {
constexpr uint64_t kGiB = 1ull << 30;
}

uint64_t CurrentArchiveSize(uint32_t clusterCount) { return ArchiveSpace(clusterCount); }

SpaceDecision DecideArchiveSpace(uint64_t requested, uint32_t clusterCount, uint32_t highWater) {
  SpaceDecision out;
  if (requested == 0) return out;
  uint64_t gib = requested >> 30;
  if ((requested & (kGiB - 1)) != 0) ++gib;
  // A request just under 2^64 rounds up to 2^34 GiB, which the shift below would wrap to 0.
  if (gib > (UINT64_MAX >> 30)) {
    out.verdict = SpaceVerdict::kOutsideFormat;
    return out;
  }
  out.newSize = gib << 30;
  const uint32_t newCount = CapacityFromSize(out.newSize);
  if (newCount < 3) {
    out.verdict = SpaceVerdict::kOutsideFormat;
  } else if (out.newSize == CurrentArchiveSize(clusterCount)) {
    out.verdict = SpaceVerdict::kUnchanged;
  } else if (newCount <= highWater) {
    // Entries are numbered from 0, so a table of highWater entries ends one short of that cluster.
    out.verdict = SpaceVerdict::kBelowUsed;
  } else {
    out.verdict = SpaceVerdict::kResize;
  }
  return out;
}
