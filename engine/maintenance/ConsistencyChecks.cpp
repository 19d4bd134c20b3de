#include "engine/maintenance/ConsistencyChecks.h"

#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/LastError.h"
#include "engine/details/ItemDetails.h"
#include "engine/details/SpareDetailLayout.h"
#include "engine/fs/ItemName.h"
#include "engine/fs/LostFolderRecords.h"

namespace {

// One bit per cluster of the table; marks the chain starting at `first` and calls `again` for every cluster
// that was marked before.
class ClusterMarks {
 public:
  explicit ClusterMarks(ArchiveVolume& volume) : volume_(volume), bits_(volume.ClusterCount(), false) {}

  // `again(run, cluster, loops)`: once per cluster an earlier chain claimed, and once where this chain loops.
  // Returns the bytes the chain holds.
  template <class Again>
  uint64_t MarkChain(uint32_t first, Again again) {
    uint32_t loopsTo = 0;
    const uint64_t bytes = volume_.ChainToRuns(first, runs_, nullptr, &loopsTo);
    for (size_t i = 0; i < runs_.size(); ++i) {
      for (uint32_t c = runs_[i].first; c <= runs_[i].last; ++c) {
        if (bits_[c]) again(i, c, false);
        bits_[c] = true;
      }
    }
    if (loopsTo) again(runs_.size(), loopsTo, true);
    return bytes;
  }
  uint64_t MarkChain(uint32_t first) {
    return MarkChain(first, [](size_t, uint32_t, bool) {});
  }
  bool IsMarked(uint32_t c) const { return bits_[c]; }
  const std::vector<bool>& Marks() const { return bits_; }

 private:
  ArchiveVolume& volume_;
  std::vector<bool> bits_;
  ClusterRuns runs_;
};

bool HasDamagedFolder(const KoFolder* root) {
  bool damaged = root->damaged;
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string&, const std::u16string&) {
    if (const KoFolder* folder = AsFolder(&child)) damaged |= folder->damaged;
    return true;
  });
  return damaged;
}

std::string Number(uint64_t n) { return std::to_string(n); }

std::string LostFolderChainText(const LostFolderChain& chain) {
  return "the lost chain from cluster " + Number(chain.first) + " holds " + chain.holds +
         ": a folder lost its listing";
}

// Why the chain from `first` does not hold together, or "" when it does; `capacity` gets the bytes it holds up
// to the fault. Walked along the table itself: a walk that stops quietly at a free cluster would hide it.
// A cluster the file does not hold whole (a cut-off archive) is damage too: it would read as zeros.
std::string ChainProblem(ArchiveVolume& volume, uint32_t first, uint64_t& capacity) {
  capacity = 0;
  if (first == 0) return {};
  if (!volume.IsCluster(first)) return "its first cluster " + Number(first) + " lies outside the table";
  const uint32_t n = volume.ClusterCount();
  const uint64_t fileLength = volume.FileLength();
  uint32_t c = first;
  for (uint64_t steps = 1;; ++steps) {
    const uint32_t next = volume.fat[c];
    if (next == kFatFree) return "its chain runs into cluster " + Number(c) + ", which is free";
    if (!volume.ClusterHeld(c, fileLength)) {
      return "cluster " + Number(c) + " of its chain lies past the end of the file (the archive is cut off)";
    }
    capacity += kClusterSize;
    if (next == kFatEndOfChain) return {};
    if (!volume.IsCluster(next)) return "cluster " + Number(c) + " of its chain links outside the table";
    if (steps >= n) {
      // Only what lies before the first cluster reached again counts: the size check then says what is missing.
      ClusterRuns runs;
      uint32_t loopsTo = 0;
      capacity = volume.ChainToRuns(first, runs, nullptr, &loopsTo);
      const uint64_t walked = capacity / kClusterSize;
      return "its chain loops back to cluster " + Number(loopsTo) + " after " + Number(walked) +
             (walked == 1 ? " cluster" : " clusters");
    }
    c = next;
  }
}

// Why a folder's item-detail deposit does not hold the records its count names, or "".
std::string DetailProblem(ArchiveVolume& volume, uint32_t first) {
  ClusterRuns runs;
  const uint64_t capacity = volume.ChainToRuns(first, runs);
  std::vector<uint8_t> image(capacity);
  bool ok = true;
  if (capacity && volume.ReadRuns(runs, image.data(), capacity, 0, &ok) != capacity) ok = false;
  if (!ok) return "its item details cannot be read";
  ItemDetailCacheEntry entry;
  if (!ParseFolderDetails(image.data(), image.size(), entry)) {
    uint32_t count = 0;
    if (image.size() >= kFolderDetailHeaderSize) {
      std::memcpy(entry.header.bytes.data(), image.data(), kFolderDetailHeaderSize);
      count = entry.header.Count();
    }
    return "its item details do not hold the " + Number(count) + " records their count names";
  }
  // A deposit laid out with room holds stand-ins that a later record of their name replaces.
  if (entry.records.size() != entry.header.Count() &&
      entry.records.size() + CountStandIns(image.data() + kFolderDetailHeaderSize, entry.header.Count()) !=
          entry.header.Count()) {
    return "its item details count " + Number(entry.header.Count()) + " records but hold " +
           Number(entry.records.size()) + " names";
  }
  return {};
}

}  // namespace

void FindCrossLinks(ArchiveVolume& volume, const KoFolder* root, std::vector<CrossLinkRecord>& out) {
  if (!root) return;
  ClusterMarks marks(volume);
  marks.MarkChain(RootFirstCluster(root));
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string& name, const std::u16string& parent) {
    marks.MarkChain(child.entries.FirstCluster(), [&](size_t run, uint32_t cluster, bool loops) {
      out.push_back({child.entries, run, cluster, ChildPath(parent, name), loops});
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
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string& name, const std::u16string& parent) {
    const uint32_t c = child.entries.FirstCluster();
    if (child.kind == kFolderKind && c != 0 && claims[c] > 1) {
      out.push_back({WithTrailingSeparator(parent), name});
    }
    return true;
  });
}

size_t RemoveLaterFolderClaimants(KoFolder* root, const std::vector<BadFolderRecord>& records) {
  if (!root) return 0;
  std::unordered_set<std::u16string> listed;
  for (const BadFolderRecord& r : records) listed.insert(ToLower(WithTrailingSeparator(r.parentPath) + r.name));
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
      if (c != 0 && claimed.count(c) && listed.count(ToLower(childPath))) {
        DeleteFolderNode(it->second);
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

bool FindLostClusterList(ArchiveVolume& volume, const KoFolder* root, std::vector<uint32_t>& out,
                         std::vector<std::string>* kept) {
  out.clear();
  if (kept) kept->clear();
  if (!root) return false;
  if (volume.fatStale && !volume.LoadFat()) return false;
  ClusterMarks marks(volume);
  marks.MarkChain(RootFirstCluster(root));
  // A deposit whose chain ends before its size (a link lost or turned into a loop) may have the rest of its
  // data in the lost clusters.
  std::vector<std::string> shortDeposits;
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string& name, const std::u16string& parent) {
    const uint64_t bytes = marks.MarkChain(child.entries.FirstCluster());
    if (child.kind != kFolderKind && child.entries.Size() > bytes) {
      shortDeposits.push_back(Utf16ToUtf8(ChildPath(parent, name)) + " holds " + Number(bytes) + " of its " +
                              Number(child.entries.Size()) + " bytes: the lost clusters may hold the rest");
    }
    return true;
  });
  std::vector<uint32_t> lost;
  for (uint32_t c = kFirstCluster; c < volume.ClusterCount(); ++c) {
    if (volume.fat[c] != kFatFree && !marks.IsMarked(c)) lost.push_back(c);
  }
  // What a listing that cannot be read holds is unknown, and a lost chain that holds a folder's records means
  // a folder lost its listing: either way the lost clusters may be a folder's files, and all of them are kept;
// so too while a deposit is short of its size.
  std::vector<std::string> why;
  const bool damaged = HasDamagedFolder(root);
  if (damaged && !lost.empty()) {
    if (root->damaged) why.push_back("the listing of \\ cannot be read");
    WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string& name, const std::u16string& parent) {
      if (const KoFolder* folder = AsFolder(&child); folder && folder->damaged) {
        why.push_back("the listing of " + Utf16ToUtf8(ChildPath(parent, name)) + " cannot be read");
      }
      return true;
    });
  }
  if (!lost.empty()) {
    for (const LostFolderChain& chain : FindLostFolderChains(volume, marks.Marks())) {
      why.push_back(LostFolderChainText(chain));
    }
    why.insert(why.end(), shortDeposits.begin(), shortDeposits.end());
  }
  if (!why.empty()) {
    if (kept) *kept = std::move(why);
    SetLastErrorId(damaged ? kIdsInvalidFolderEntry : kIdsLostClustersKept);
    return false;
  }
  out = std::move(lost);
  return true;
}

void FindBrokenEntries(ArchiveVolume& volume, const KoFolder* root, std::vector<EntryFinding>& out) {
  if (!root) return;
  if (volume.fatStale && !volume.LoadFat()) {
    out.push_back({u"\\", "the cluster table cannot be read"});
    return;
  }
  uint64_t capacity = 0;
  if (std::string problem = ChainProblem(volume, RootFirstCluster(root), capacity); !problem.empty()) {
    out.push_back({u"\\", "the root listing: " + problem});
  }
  if (root->damaged) out.push_back({u"\\", "the folder's listing cannot be read"});
  for (const LostFolderChain& chain : FindLostFolderChains(volume, *root)) {
    out.push_back({u"\\", LostFolderChainText(chain)});
  }
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string& name, const std::u16string& parent) {
    const std::u16string path = ChildPath(parent, name);
    if (!IsListedNameSound(name)) {
      out.push_back({path, std::string("the listed name cannot be used: ") + ItemNameProblem(name)});
    }
    const uint32_t first = child.entries.FirstCluster();
    const std::string problem = ChainProblem(volume, first, capacity);
    const KoFolder* folder = AsFolder(&child);
    // One line per entry for its chain: what is wrong with it and, for a deposit, how much of the size is missing.
    const bool shortOfSize = !folder && child.entries.Size() > capacity;
    const std::string size = "its size of " + Number(child.entries.Size()) + " bytes runs past its chain of " +
                             Number(capacity) + " bytes";
    if (!problem.empty()) out.push_back({path, shortOfSize ? problem + "; " + size : problem});
    if (folder) {
      if (first == 0) out.push_back({path, "the folder names no listing"});
      if (folder->damaged) out.push_back({path, "the folder's listing cannot be read"});
    } else if (shortOfSize) {
      if (problem.empty()) out.push_back({path, size});
    } else if (problem.empty() && CompareNoCase(name, kItemDetailDepositName) == 0) {
      if (std::string details = DetailProblem(volume, first); !details.empty()) out.push_back({path, details});
    }
    return true;
  });
}
