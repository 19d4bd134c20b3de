#pragma once
// Whether the archive has the room its defragmentation needs: every chain of two runs or more is first moved,
// whole, into the free clusters behind the highest cluster in use, so those clusters must hold them all.
#include <cstdint>

class ArchiveVolume;

struct DefragRoom {
  bool known = false;           // false: the table is not a set of clean chains (the defragmentation refuses it)
  uint64_t neededClusters = 0;  // clusters of the fragmented chains
  uint64_t freeClusters = 0;    // free clusters behind the highest cluster in use
  bool Enough() const { return !known || freeClusters >= neededClusters; }
  uint64_t NeededBytes() const;
};

DefragRoom MeasureDefragRoom(ArchiveVolume& volume);
