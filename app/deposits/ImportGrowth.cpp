/*
 * Turns a shortage of free bytes into whole growth steps and resizes the archive once for all of
 * them.
 */
#include "app/deposits/ImportGrowth.h"

#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

// Rounds up without overflow: a deficit of 2^32 gives 1 step, 2^32 + 1 gives 2, and 0 gives 0.
uint64_t GrowthSteps(uint64_t deficit) { return (deficit >> 32) + ((deficit & 0xFFFFFFFFu) != 0 ? 1 : 0); }

uint64_t GrownArchiveSize(uint64_t steps, uint64_t entryCount) {
  return (steps * kGrowthStepClusters + entryCount - 2) * kClusterSize + 4 * entryCount + 1024;
}

bool GrowForImport(ArchiveFileSystem& fs, uint64_t incomingBytes) {
  const uint64_t free = fs.allocator->FreeBytes();
  if (incomingBytes <= free) return true;
  const uint64_t size = GrownArchiveSize(GrowthSteps(incomingBytes - free), fs.volume->ClusterCount());
  return fs.allocator->ResizeArchive(size);
}
