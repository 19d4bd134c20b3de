/*
 * Adds up the clusters of the collected chains and counts those behind the high-water cluster,
 * both from one loaded table.
 */
#include "app/archive/DefragRoom.h"

#include <vector>

#include "engine/maintenance/Defragment.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/ClusterRun.h"

uint64_t DefragRoom::NeededBytes() const { return neededClusters * kClusterSize; }

DefragRoom MeasureDefragRoom(ArchiveVolume& volume) {
  DefragRoom room;
  DefragTable table;
  if (!volume.isOpen || !LoadDefragTable(volume, table)) return room;
  std::vector<ClusterRuns> chains;
  CollectChains(table, chains);
  for (const ClusterRuns& chain : chains) room.neededClusters += RunsByteSize(chain) / kClusterSize;
  // The last index is the last cluster: 100 entries and a high water of 90 leave clusters 91 to
  // 99, so 9 are free.
  const uint64_t last = table.fat.size() - 1;
  room.freeClusters = last > table.highWater ? last - table.highWater : 0;
  room.known = true;
  return room;
}
