#pragma once
// Growing an archive before an import, once, from the bytes the import will write.
#include <cstdint>

class ArchiveFileSystem;

// Clusters added per growth step.
inline constexpr uint64_t kGrowthStepClusters = 0x40000;

// Steps for a deficit: one per started 2^32 bytes.
uint64_t GrowthSteps(uint64_t deficit);
// The archive size in bytes after `steps` steps from a table of `entryCount` entries.
uint64_t GrownArchiveSize(uint64_t steps, uint64_t entryCount);
// Grows the open archive when `incomingBytes` exceed its free space; false when it had to grow and could not.
bool GrowForImport(ArchiveFileSystem& fs, uint64_t incomingBytes);
