/*
 * Checks the in-memory folder tree against the cluster chains for clusters used twice, folders
 * that share a listing, and allocated clusters nothing refers to. The searches walk the tree
 * breadth first from the root, and those concerned with whole chains mark each cluster in a bitmap
 * as they go. Walk order matters, because whoever comes first counts as the owner. The records
 * from FindBadFolders are meant to be handed to RemoveLaterFolderClaimants, which takes nodes out
 * of the tree.
 */
#include "engine/ConsistencyChecks.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "engine/LastError.h"

namespace {

// Breadth first over folders, children in name order; `visit` gets each child with its parent's path.
template <class Folder, class Visit>
void WalkBreadthFirst(Folder* root, Visit visit) {
  std::deque<std::pair<Folder*, std::u16string>> queue{{root, u"\\"}};
  while (!queue.empty()) {
    auto [folder, path] = std::move(queue.front());
    queue.pop_front();
    for (auto& [name, child] : folder->children) {
      // The result of visit decides whether a folder is entered. The queue keeps bare pointers, so
      // visit must not delete a folder it returns true for.
      if (visit(*child, path) && child->kind == kFolderKind) {
        queue.emplace_back(static_cast<Folder*>(child.get()), ChildPath(path, name));
      }
    }
  }
}

// One bit per cluster of the table; marks the chain starting at `first` and calls `again` for every cluster
// that was marked before.
class ClusterMarks {
 public:
  explicit ClusterMarks(ArchiveVolume& volume) : volume_(volume), bits_(volume.ClusterCount(), false) {}

  template <class Again>
  void MarkChain(uint32_t first, Again again) {
    // The runs live in a member, so the callback must not call MarkChain on the same object while
    // they are being read.
    volume_.ChainToRuns(first, runs_);
    for (size_t i = 0; i < runs_.size(); ++i) {
      for (uint32_t c = runs_[i].first; c <= runs_[i].last; ++c) {
        // Run ends are inclusive. Testing before marking also catches a chain that comes back to
        // one of its own clusters.
        if (bits_[c]) again(i, c);
        bits_[c] = true;
      }
    }
  }
  void MarkChain(uint32_t first) {
    MarkChain(first, [](size_t, uint32_t) {});
  }
  bool IsMarked(uint32_t c) const { return bits_[c]; }

 private:
  ArchiveVolume& volume_;
  std::vector<bool> bits_;
  ClusterRuns runs_;
};

bool HasDamagedFolder(const KoFolder* root) {
  bool damaged = root->damaged;
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string&) {
    if (const KoFolder* folder = AsFolder(&child)) damaged |= folder->damaged;
    return true;
  });
  return damaged;
}

}  // namespace

void FindCrossLinks(ArchiveVolume& volume, const KoFolder* root, std::vector<CrossLinkRecord>& out) {
  if (!root) return;
  ClusterMarks marks(volume);
  marks.MarkChain(RootFirstCluster(root));
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string& parent) {
    // Only the later user of a cluster is recorded, once per shared cluster. If A holds 10 to 12
    // and B, visited next, holds 12 to 14, the one record names B and cluster 12.
    marks.MarkChain(child.entries.FirstCluster(), [&](size_t run, uint32_t cluster) {
      out.push_back({child.entries, run, cluster, ChildPath(parent, child.name)});
    });
    return true;
  });
}

void FindBadFolders(const KoFolder* root, std::vector<BadFolderRecord>& out) {
  PathEntryMap folders;
  if (!root || !CollectFolders(root, folders)) return;
  // The root counts as a claimant too: a folder that names its listing leads the walk back to the top.
  std::unordered_map<uint32_t, size_t> claims{{RootFirstCluster(root), 1}};
  for (const auto& [path, entries] : folders) ++claims[entries.FirstCluster()];
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string& parent) {
    const uint32_t c = child.entries.FirstCluster();
    // All claimants are reported, the first one included: two folders starting at cluster 9 give
    // claims[9] = 2 and two records. Cluster 0 is left out, so folders that have it in common do
    // not count as sharing.
    if (child.kind == kFolderKind && c != 0 && claims[c] > 1) {
      out.push_back({WithTrailingSeparator(parent), child.name});
    }
    return true;
  });
}

size_t RemoveLaterFolderClaimants(KoFolder* root, const std::vector<BadFolderRecord>& records) {
  if (!root) return 0;
  std::unordered_set<std::u16string> listed;
  for (const BadFolderRecord& r : records) listed.insert(ToLower(WithTrailingSeparator(r.parentPath) + r.name));
  // The root claims its cluster before the walk, so a listed folder pointing back at it is
  // removed.
  std::unordered_set<uint32_t> claimed{RootFirstCluster(root)};
  size_t removed = 0;
  std::deque<std::pair<KoFolder*, std::u16string>> queue{{root, u"\\"}};
  while (!queue.empty()) {
    auto [folder, path] = std::move(queue.front());
    queue.pop_front();
    for (auto it = folder->children.begin(); it != folder->children.end();) {
      KoFolder* sub = AsFolder(it->second.get());
      if (!sub) {
        ++it;
        continue;
      }
      std::u16string childPath = ChildPath(path, it->first);
      const uint32_t c = sub->entries.FirstCluster();
      // A repeated claimant that is not in the records stays and is walked like the others.
      if (c != 0 && claimed.count(c) && listed.count(ToLower(childPath))) {
        DeleteFolderNode(it->second);
        // Erasing during the loop is why WalkBreadthFirst is not used here. The removed folder
        // never enters the queue, so nothing below it is visited.
        it = folder->children.erase(it);
        ++removed;
        continue;
      }
      claimed.insert(c);
      queue.emplace_back(sub, std::move(childPath));
      ++it;
    }
  }
  return removed;
}

bool FindLostClusterList(ArchiveVolume& volume, const KoFolder* root, std::vector<uint32_t>& out) {
  out.clear();
  if (!root) return false;
  // The children of a damaged folder may be unknown, and their clusters would then pass for lost
  // ones.
  if (HasDamagedFolder(root)) {
    SetLastErrorId(kIdsInvalidFolderEntry);
    return false;
  }
  if (volume.fatStale && !volume.LoadFat()) return false;
  ClusterMarks marks(volume);
  marks.MarkChain(RootFirstCluster(root));
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string&) {
    marks.MarkChain(child.entries.FirstCluster());
    return true;
  });
  // Lost means in use by the table but reached by no chain: with 5, 6 and 7 in use and only 5 and
  // 6 marked, 7 is listed.
  for (uint32_t c = kFirstCluster; c < volume.ClusterCount(); ++c) {
    if (volume.fat[c] != kFatFree && !marks.IsMarked(c)) out.push_back(c);
  }
  return true;
}
