#pragma once
// Defragmentation in two phases: every fragmented chain is first moved, run by run, behind the high-water
// cluster, then the used runs are packed down from cluster 2. The moves are planned on a copy of the cluster
// table, which also records where each cluster's data comes from; the data then moves in one pass into a new
// file that replaces the archive (VolumeRewrite.h), so a kill never leaves a chain half moved.
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"

// A chain head's cluster before the defragmentation -> its current cluster.
using ClusterRemap = std::map<uint32_t, uint32_t>;

struct DefragTable {
  std::vector<uint32_t> fat;
  std::vector<ReverseFatEntry> reverse;
  std::vector<uint32_t> origin;  // per cluster, the cluster whose data it holds now (0: none)
  uint32_t highWater = 0;
  ClusterRemap remap;
  std::unordered_map<uint32_t, uint32_t> keyOf;  // current cluster of a remapped head -> its remap key
  bool moved = false;
};

// Takes a table and checks that it can be rearranged: every used cluster lies on exactly one chain that starts
// at a head and ends at 1, with no entry outside the table and no loop. False when it cannot.
bool BuildDefragTable(std::vector<uint32_t> fat, uint32_t highWater, DefragTable& table);
bool LoadDefragTable(ArchiveVolume& volume, DefragTable& table);

// The run lists of the chains of two runs or more, the root directory's chain (head 2) left out, in the order in
// which an ascending scan meets them.
void CollectChains(const DefragTable& table, std::vector<ClusterRuns>& chains);
// Moves `length` used clusters from `from` to `to` in the table, links, reverse links and origins following.
void MoveClusters(DefragTable& table, uint32_t from, uint32_t to, uint32_t length);
// After a move, records the heads that moved: a head moved twice keeps its first key.
void ExtendRemap(DefragTable& table, uint32_t newStart, uint32_t oldStart, uint32_t length);

using DefragProgress = std::function<void(uint64_t done, uint64_t total)>;
// Both phases and the trimming of the high-water cluster. A chain that does not fit behind the high-water
// cluster stays where it is; the count of such chains is returned.
uint32_t PlanDefragment(DefragTable& table, const DefragProgress& progress);

// Every entry of the tree whose first cluster is a key gets the mapped cluster.
void ApplyRemap(KoFolder* root, const ClusterRemap& remap);

// Defragments the archive whose folder tree (in step with the listings on disk) is `tree`: plans the moves,
// writes the new file with the moved chains and the listings that name them, and swaps the remapped tree in.
// Refuses (550) a tree with unreadable listings and a table that is not a set of clean chains. On failure the
// archive, the volume and the tree are as before.
bool DefragmentVolume(ArchiveVolume& volume, FolderTree& tree, const DefragProgress& progress);
