/*
 * Plans a packed layout on a private copy of the cluster table, then has one rewrite of the
 * archive carry it out. The planning needs a table of clean chains, which BuildDefragTable proves
 * while it derives the reverse links and origins. Every planned move is a MoveClusters followed by
 * ExtendRemap, in that order, because the second reads the links at the new place. The remap then
 * goes onto a clone of the folder tree, and listings whose children moved are written from that
 * clone. The caller's tree is replaced only after the rewrite has succeeded.
 */
#include "engine/maintenance/Defragment.h"

#include <algorithm>

#include "engine/base/LastError.h"
#include "engine/volume/VolumeRewrite.h"

namespace {

bool Fail(uint32_t id) {
  SetLastErrorId(id);
  return false;
}

// Follows a chain of a checked table (so the walk ends at 1).
void ChainRuns(const DefragTable& table, uint32_t head, ClusterRuns& runs) {
  runs.clear();
  ClusterRun run{head, head};
  for (uint32_t c = head;;) {
    const uint32_t next = table.fat[c];
    if (next == kFatEndOfChain) break;
    // Only a link to the very next cluster extends a run; a backward link opens a new one. 5 -> 6
    // -> 9 -> end gives {5,6} and {9,9}.
    if (next == c + 1) {
      run.last = next;
    } else {
      runs.push_back(run);
      run = {next, next};
    }
    c = next;
  }
  runs.push_back(run);
}

// Runs here follow used or free state, not chains: neighbouring clusters of different chains share
// one used run. Both lists come out ascending, which the packing relies on.
void CollectRuns(const DefragTable& table, ClusterRuns& freeRuns, ClusterRuns& usedRuns) {
  freeRuns.clear();
  usedRuns.clear();
  for (uint32_t i = kFirstCluster; i <= table.highWater; ++i) {
    const bool used = table.fat[i] != kFatFree;
    ClusterRuns& list = used ? usedRuns : freeRuns;
    // The same state as the cluster below means this list was the last one appended to, so back()
    // exists.
    if (i > kFirstCluster && (table.fat[i - 1] != kFatFree) == used) {
      list.back().last = i;
    } else {
      list.push_back({i, i});
    }
  }
}

// Visits the root too, so it must not be null. The explicit stack keeps deep trees off the call
// stack.
template <class Visit>
void ForEachNode(KoFolder* root, Visit visit) {
  std::vector<FolderItemNode*> pending{root};
  while (!pending.empty()) {
    FolderItemNode* node = pending.back();
    pending.pop_back();
    visit(*node);
    if (KoFolder* folder = AsFolder(node)) {
      for (auto& [name, child] : folder->children) pending.push_back(child.get());
    }
  }
}

// The listings of the folders that list a moved chain, written into the new file from the remapped tree.
// `before` and `after` have the same shape.
bool WriteMovedListings(ArchiveVolume& target, const KoFolder* before, const KoFolder* after) {
  std::vector<std::pair<const KoFolder*, const KoFolder*>> pending{{before, after}};
  ClusterRuns runs;
  while (!pending.empty()) {
    auto [old, now] = pending.back();
    pending.pop_back();
    bool changed = false;
    EntryMap listing;
    auto a = old->children.begin();
    for (auto b = now->children.begin(); b != now->children.end(); ++a, ++b) {
      changed |= a->second->entries.FirstCluster() != b->second->entries.FirstCluster();
      listing.emplace_hint(listing.end(), b->first, b->second->entries);
      // Queued before the `changed` test, since a deeper listing may need writing when this one
      // does not.
      if (const KoFolder* sub = AsFolder(b->second.get())) pending.emplace_back(AsFolder(a->second.get()), sub);
    }
    if (!changed) continue;
    const std::vector<uint8_t> image = BuildListing(listing);
    bool damaged = false;
    // The target already uses the new layout, so the chain is looked up from the folder's remapped
    // first cluster.
    target.ChainToRuns(now->entries.FirstCluster(), runs, &damaged);
    if (damaged || image.size() > RunsByteSize(runs) || !target.WriteRunsDirect(image.data(), image.size(), runs)) {
      return Fail(kIdsInvalidFolderEntry);
    }
  }
  return true;
}

}  // namespace

// On false `table` may be partly filled and must not be used.
bool BuildDefragTable(std::vector<uint32_t> fat, uint32_t highWater, DefragTable& table) {
  const uint32_t n = static_cast<uint32_t>(fat.size());
  if (n <= kFirstCluster) return false;
  table = DefragTable();
  table.reverse.assign(n, ReverseFatEntry{});
  table.origin.assign(n, 0);
  uint32_t high = std::min(highWater, n - 1);
  uint64_t used = 0;
  for (uint32_t k = kFirstCluster; k < n; ++k) {
    const uint32_t e = fat[k];
    if (e == kFatFree) continue;
    ++used;
    high = std::max(high, k);  // a high-water mark that lags behind the table
    table.origin[k] = k;
    if (e == kFatEndOfChain) continue;
    // A predecessor already recorded means two chains merge here. 0 can stand for "none" because
    // no chain cluster is numbered below 2.
    if (e < kFirstCluster || e >= n || e == k || fat[e] == kFatFree || table.reverse[e].previous != 0) return false;
    table.reverse[k].next = e;
    table.reverse[e].previous = k;
  }
  // With one predecessor at most per cluster, a cluster that no walk from a head reaches lies on a loop.
  uint64_t reached = 0;
  for (uint32_t k = kFirstCluster; k < n; ++k) {
    if (fat[k] == kFatFree || table.reverse[k].previous != 0) continue;
    for (uint32_t c = k;; c = fat[c]) {
      ++reached;
      if (fat[c] == kFatEndOfChain) break;
    }
  }
  // With 2 -> end and the loop 5 -> 6 -> 5, three clusters are used but only one is reached, so
  // the table is refused.
  if (reached != used) return false;
  table.fat = std::move(fat);
  table.highWater = high;
  return true;
}

bool LoadDefragTable(ArchiveVolume& volume, DefragTable& table) {
  if (volume.fatStale && !volume.LoadFat()) return false;
  // The table is passed by value, so planning works on a copy and leaves the volume's own table
  // alone.
  return BuildDefragTable(volume.fat, volume.HighWaterCluster(), table);
}

void CollectChains(const DefragTable& table, std::vector<ClusterRuns>& chains) {
  chains.clear();
  std::vector<bool> visited(table.fat.size(), false);
  ClusterRuns runs;
  for (uint32_t i = kFirstCluster; i <= table.highWater; ++i) {
    if (table.fat[i] == kFatFree || visited[i]) continue;
    // The scan can meet a chain in its middle: 9 -> 4 -> end is met at 4 and walked back to 9,
    // giving {9,9} and {4,4}.
    uint32_t head = i;
    while (table.reverse[head].previous != 0) head = table.reverse[head].previous;
    ChainRuns(table, head, runs);
    for (const ClusterRun& r : runs) std::fill(visited.begin() + r.first, visited.begin() + r.last + 1, true);
    if (runs.size() >= 2 && head != kRootCluster) chains.push_back(runs);
  }
}

// Destination clusters outside the source run must be free, as their entries are overwritten. The
// high-water cluster is left to the caller.
void MoveClusters(DefragTable& table, uint32_t from, uint32_t to, uint32_t length) {
  if (from == to || length == 0) return;
  // In the direction of the move, so a destination inside the run is always one already vacated.
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t k = to < from ? from + i : from + length - 1 - i;
    const uint32_t t = to < from ? to + i : to + length - 1 - i;
    if (table.fat[k] == kFatFree) continue;
    // Read afresh for each cluster, because the step before may have patched it. Moving 10 -> 11
    // to 20 takes 11 first, which sets fat[10] to 21; 10 then carries that link to 20.
    const ReverseFatEntry links = table.reverse[k];
    if (links.previous) {
      table.fat[links.previous] = t;
      table.reverse[links.previous].next = t;
    }
    if (links.next) table.reverse[links.next].previous = t;
    table.fat[t] = table.fat[k];
    table.fat[k] = kFatFree;
    table.reverse[t] = links;
    table.reverse[k] = ReverseFatEntry{};
    table.origin[t] = table.origin[k];
    table.origin[k] = 0;
  }
  table.moved = true;
}

void ExtendRemap(DefragTable& table, uint32_t newStart, uint32_t oldStart, uint32_t length) {
  // In the direction of the move, like the move itself: a head's new cluster may be another's old one.
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t step = newStart <= oldStart ? i : length - 1 - i;
    const uint32_t now = newStart + step;
    const uint32_t old = oldStart + step;
    // Entries name only chain heads, so other clusters need no mapping.
    if (table.fat[now] == kFatFree || table.reverse[now].previous != 0) continue;
    auto it = table.keyOf.find(old);
    uint32_t key = old;
    if (it != table.keyOf.end()) {
      // A head moved from 10 to 50 and then to 7 is found under 50 and ends as remap[10] = 7. The
      // old keyOf entry must go, since another head may move into 50.
      key = it->second;
      table.keyOf.erase(it);
    }
    table.remap[key] = now;
    table.keyOf[now] = key;
  }
}

uint32_t PlanDefragment(DefragTable& table, const DefragProgress& progress) {
  std::vector<ClusterRuns> chains;
  CollectChains(table, chains);
  uint64_t done = 0;
  uint64_t total = 5 * chains.size();
  const auto step = [&] {
    done = std::min(total, done + 1);
    if (progress) progress(done, total);
  };
  const uint32_t last = static_cast<uint32_t>(table.fat.size()) - 1;
  uint32_t skipped = 0;
  for (const ClusterRuns& chain : chains) {
    // The whole chain must fit, as the table does not grow. A skipped chain still shifts down with
    // the rest during packing.
    if (static_cast<uint64_t>(table.highWater) + RunsByteSize(chain) / kClusterSize > last) {
      ++skipped;  // moving only part of it would leave it no better
    } else {
      for (const ClusterRun& run : chain) {
        // Each run lands directly behind the one before, which makes the chain contiguous.
        const uint32_t start = table.highWater + 1;
        MoveClusters(table, run.first, start, run.Length());
        table.highWater += run.Length();
        ExtendRemap(table, start, run.first, run.Length());
      }
    }
    step();
  }

  ClusterRuns freeRuns, usedRuns;
  CollectRuns(table, freeRuns, usedRuns);
  // Phase one counted one step per chain, so one more per used run brings `done` exactly to this
  // total.
  total = usedRuns.size() + chains.size();
  size_t nextFree = 0;
  uint32_t gap = 0;  // running sum of the free runs below the current used run
  for (const ClusterRun& u : usedRuns) {
    while (nextFree < freeRuns.size() && freeRuns[nextFree].last < u.first) gap += freeRuns[nextFree++].Length();
    // With used runs {2,3}, {6,8} and {10,12} the gaps are 0, 2 and 3, so 6 moves to 4 and 10 to
    // 7. A move only fills space below its run, so the runs collected earlier stay valid.
    MoveClusters(table, u.first, u.first - gap, u.Length());
    ExtendRemap(table, u.first - gap, u.first, u.Length());
    step();
  }
  while (table.highWater > kFirstCluster && table.fat[table.highWater] == kFatFree) --table.highWater;
  return skipped;
}

void ApplyRemap(KoFolder* root, const ClusterRemap& remap) {
  if (!root) return;
  ForEachNode(root, [&](FolderItemNode& node) {
    // Looked up once per node: with 10 -> 7 and 7 -> 30, an entry at 10 gets 7 and is not mapped
    // on.
    auto it = remap.find(node.entries.FirstCluster());
    if (it != remap.end()) node.entries.main.SetFirstCluster(it->second);
  });
}

bool DefragmentVolume(ArchiveVolume& volume, FolderTree& tree, const DefragProgress& progress) {
  if (!tree || !volume.isOpen) return Fail(kIdsInvalidFolderEntry);
  DefragTable table;
  if (!LoadDefragTable(volume, table)) return Fail(kIdsInvalidFolderEntry);
  // Every entry must name the head of a chain of its own kind: anything else would be pointed at moved data.
  bool sound = true;
  ForEachNode(tree.get(), [&](FolderItemNode& node) {
    const KoFolder* folder = AsFolder(&node);
    const uint32_t c = node.entries.FirstCluster();
    if (folder && folder->damaged) sound = false;
    // A file may have no chain at all; a folder must have one for its listing.
    if (c == 0 && !folder) return;
    if (c < kFirstCluster || c >= table.fat.size() || table.fat[c] == kFatFree || table.reverse[c].previous != 0) {
      sound = false;
    }
  });
  if (!sound) return Fail(kIdsInvalidFolderEntry);

  uint64_t used = 0;
  for (uint32_t k = kFirstCluster; k < table.fat.size(); ++k) used += table.fat[k] != kFatFree;
  uint64_t planned = 0;
  PlanDefragment(table, [&](uint64_t done, uint64_t total) {
    planned = done;
    if (progress) progress(done, total + used);
  });
  // A changed high-water cluster alone is still reason to rewrite.
  if (!table.moved && table.highWater == volume.HighWaterCluster()) {
    if (progress) progress(1, 1);
    return true;
  }

  // The original stays unchanged for a failed rewrite, and for the comparison that finds the
  // listings to write.
  std::unique_ptr<KoFolder> moved = CloneFolder(*tree);
  ApplyRemap(moved.get(), table.remap);
  VolumeRewrite plan;
  plan.fat = std::move(table.fat);
  plan.origin = std::move(table.origin);
  plan.highWater = table.highWater;
  plan.beforeCommit = [&](ArchiveVolume& target) { return WriteMovedListings(target, tree.get(), moved.get()); };
  plan.progress = [&](uint64_t done, uint64_t total) {
    if (progress) progress(planned + done, planned + total);
  };
  if (!RewriteVolume(volume, plan)) return false;
  tree = std::move(moved);
  if (progress) progress(1, 1);
  return true;
}
