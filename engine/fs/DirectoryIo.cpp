#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/LastError.h"
#include "engine/volume/ArchiveVolume.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_set>

namespace {

// A listing is read and parsed a portion at a time, so neither a long listing nor a damaged chain that claims
// gigabytes is ever held whole: memory stays at one portion and the child that straddles it.
constexpr uint64_t kListingPortion = 8 * uint64_t{kClusterSize};
// Most listings end within their first few KiB: the first portion is that much, so that only it is read and
// deciphered.
constexpr uint64_t kFirstListingPortion = 4096;

}  // namespace

bool ArchiveFileSystem::ReadListing(uint32_t firstCluster,
                                    const std::function<void(DirectoryEntrySet&&, std::u16string&&)>& add,
                                    uint64_t* capacityOut) {
  if (!IsOpen() || !volume->IsCluster(firstCluster)) return false;
  ClusterRuns runs;
  bool damaged = false;
  const uint64_t capacity = volume->ChainToRuns(firstCluster, runs, &damaged);
  if (capacityOut) *capacityOut = damaged ? 0 : capacity;
  std::vector<uint8_t> window;
  size_t kept = 0;  // the start of a child the last portion cut, at the window's front
  DirectoryEntrySet set;
  std::u16string name;
  for (uint64_t read = 0; read < capacity;) {
    // After the first, portions end on a cluster's end again.
    const uint64_t count =
        std::min(capacity - read, read == 0 ? kFirstListingPortion : kListingPortion - read % kListingPortion);
    window.resize(kept + count);
    // Past the cluster cache (clusters it holds are taken from it): the tree keeps what a listing holds, so a
    // large listing's deciphered clusters would only sit in memory a second time.
    if (!volume->StreamRunsIn(runs, read, window.data() + kept, count)) return false;
    read += count;
    size_t pos = 0;
    while (true) {
      const ListingStep step = ParseNextChild(window.data(), window.size(), pos, set, name);
      if (step == ListingStep::kChild) {
        add(std::move(set), std::move(name));
        continue;
      }
      if (step == ListingStep::kEnd) {
        SetLastErrorId(0);
        return true;
      }
      if (step == ListingStep::kDamaged) {
        SetLastErrorId(kIdsInvalidFolderEntry);
        return false;
      }
      break;  // the next portion is needed
    }
    kept = window.size() - pos;
    std::memmove(window.data(), window.data() + pos, kept);
  }
  SetLastErrorId(kIdsInvalidFolderEntry);  // the chain ends before the listing does
  return false;
}

bool ArchiveFileSystem::LoadDirectory(uint32_t firstCluster, EntryMap& map) {
  map.clear();
  const bool ok = ReadListing(firstCluster, [&map](DirectoryEntrySet&& set, std::u16string&& name) {
    PutListedChild(map, std::move(name), std::move(set));
  });
  if (!ok) map.clear();
  return ok;
}

bool ArchiveFileSystem::SaveDirectory(const EntryMap& map, const ClusterRuns& runs) {
  return SaveListingImage(BuildListing(map), runs);
}

bool ArchiveFileSystem::SaveListingImage(const std::vector<uint8_t>& image, const ClusterRuns& runs) {
  SetLastErrorId(0);
  if (RunsByteSize(runs) < image.size()) return false;
  if (!volume->WriteRuns(image.data(), image.size(), runs)) return false;
  volume->errorCode = 0;
  if (volume->fatStale) volume->LoadFat();
  return true;
}

void ArchiveFileSystem::ListingChanged(KoFolder* folder) {
  if (!folder) {
    treeDirty = true;
    return;
  }
  folder->WholeListingChanged();
  listingsChanged = true;
}

void ArchiveFileSystem::ListingChanged(KoFolder* folder, std::u16string_view key) {
  if (!folder) {
    treeDirty = true;
    return;
  }
  const auto it = folder->children.find(key);
  if (it == folder->children.end()) folder->WholeListingChanged();
  else folder->ChildChanged(it->first, *it->second);
  listingsChanged = true;
}

void ArchiveFileSystem::ListingChanged(std::u16string_view itemPath) {
  const auto [folder, leaf] = SplitToParent(root.get(), itemPath);
  if (leaf.empty()) ListingChanged(folder);
  else ListingChanged(folder, leaf);
}

namespace {

const DirectoryEntrySet& EntriesOf(const ChildMap::value_type& item) { return item.second->entries; }

// Records where each child from `from` on starts, `at` being where `from` does; returns the end of the last.
uint64_t NoteListedFrom(ChildMap::iterator from, ChildMap::iterator end, uint64_t at) {
  for (auto it = from; it != end; ++it) {
    it->second->listedAt = at < kNotListed ? static_cast<uint32_t>(at) : kNotListed;
    at += it->second->entries.FlatSize();
  }
  return at;
}

void NoteWritten(KoFolder& folder, uint64_t childBytes, uint64_t capacity) {
  folder.NoteListed(folder.entries.FirstCluster(), childBytes, capacity);
}

}  // namespace

namespace {

// A child given a place in the listing by a patch.
struct Placed {
  uint32_t at;
  FolderItemNode* node;
};

// The listed children in their order in the listing.
std::vector<Placed> ListedOrder(const KoFolder& folder) {
  std::vector<Placed> order;
  order.reserve(folder.children.size());
  for (const auto& [name, child] : folder.children) {
    if (child->listedAt != kNotListed) order.push_back({child->listedAt, child.get()});
  }
  std::sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) { return a.at < b.at; });
  return order;
}

uint32_t BytesOf(const FolderItemNode& node) { return static_cast<uint32_t>(node.entries.FlatSize()); }

}  // namespace

// The listing keeps every child where the last write put it: a changed child of the same size is written over
// its old records, a new one takes a gap of its size or goes to the end, and the children at the end move into
// the gaps that remain. A change in a large folder then writes a few records, not the listing from it on. The
// children end up out of name order; readers take them in any order.
ArchiveFileSystem::ListingWrite ArchiveFileSystem::SaveListingPatch(KoFolder& folder) {
  if (folder.listingWhole || folder.listedBytes == kNotListed || folder.entries.FirstCluster() != folder.listedCluster) {
    return ListingWrite::kWhole;
  }
  ClusterRuns runs;
  bool damaged = false;
  const uint64_t capacity = volume->ChainToRuns(folder.listedCluster, runs, &damaged);
  if (damaged || runs.empty() || capacity != folder.listedCapacity) return ListingWrite::kWhole;

  // Gaps: places of touched children that no child holds any more.
  std::map<uint32_t, uint32_t> gaps(folder.touchedSlots.begin(), folder.touchedSlots.end());
  std::vector<FolderItemNode*> dirty, newcomers;
  std::unordered_set<const FolderItemNode*> seen;
  for (const std::u16string& name : folder.touchedNames) {
    const auto it = folder.children.find(name);
    if (it == folder.children.end() || !seen.insert(it->second.get()).second) continue;
    FolderItemNode* child = it->second.get();
    if (child->listedAt == kNotListed) {
      newcomers.push_back(child);
    } else if (const auto gap = gaps.find(child->listedAt); gap != gaps.end()) {
      if (gap->second != BytesOf(*child)) return ListingWrite::kWhole;
      dirty.push_back(child);
      gaps.erase(gap);
    }
  }
  // A child that came or went without its name being noted would be missed: then the listing is written whole.
  if (folder.listedCount < gaps.size() || folder.listedCount - gaps.size() + newcomers.size() != folder.children.size()) {
    return ListingWrite::kWhole;
  }
  // Every listed child changed here shows its place; a gap left over once the listed children are placed
  // belongs to one that went, so the places below stay as written.
  uint64_t end = folder.listedBytes;
  const auto take = [&](FolderItemNode* node, uint32_t at) {
    node->listedAt = at;
    dirty.push_back(node);
  };
  std::vector<FolderItemNode*> appended;
  for (FolderItemNode* node : newcomers) {
    auto gap = std::find_if(gaps.begin(), gaps.end(), [&](const auto& g) { return g.second == BytesOf(*node); });
    if (gap == gaps.end()) {
      appended.push_back(node);
      continue;
    }
    take(node, gap->first);
    gaps.erase(gap);
  }
  if (!gaps.empty()) {
    std::vector<Placed> order = ListedOrder(folder);
    while (!gaps.empty()) {
      const auto last = std::prev(gaps.end());
      if (uint64_t{last->first} + last->second == end) {
        end = last->first;
        gaps.erase(last);
        continue;
      }
      if (order.empty() || uint64_t{order.back().at} + BytesOf(*order.back().node) != end) return ListingWrite::kWhole;
      // The last child of the gap's size moves into it; the few after it (the item-detail deposit, say, whose
      // name is longer) close up behind.
      size_t mover = order.size();
      uint64_t behind = 0;
      while (mover > 0 && order[mover - 1].at > last->first && behind <= kListingPortion) {
        --mover;
        if (BytesOf(*order[mover].node) == last->second) break;
        behind += BytesOf(*order[mover].node);
      }
      if (mover == order.size() || order[mover].at <= last->first || BytesOf(*order[mover].node) != last->second) break;
      uint64_t at = order[mover].at;
      take(order[mover].node, last->first);
      gaps.erase(last);
      for (size_t k = mover + 1; k < order.size(); ++k) {
        take(order[k].node, static_cast<uint32_t>(at));
        order[k].at = static_cast<uint32_t>(at);
        at += BytesOf(*order[k].node);
      }
      order.erase(order.begin() + static_cast<std::ptrdiff_t>(mover));
      end = at;
    }
    if (!gaps.empty()) {
      // No child at the end fits a gap left: everything from the first one on closes up.
      const uint32_t first = gaps.begin()->first;
      std::vector<Placed> rest;
      for (const Placed& placed : ListedOrder(folder)) {
        if (placed.at >= first) rest.push_back(placed);
      }
      uint64_t at = first;
      for (const Placed& placed : rest) {
        take(placed.node, static_cast<uint32_t>(at));
        at += BytesOf(*placed.node);
      }
      end = at;
      gaps.clear();
    }
  }
  for (FolderItemNode* node : appended) {
    if (end + BytesOf(*node) >= kNotListed) return ListingWrite::kWhole;
    take(node, static_cast<uint32_t>(end));
    end += BytesOf(*node);
  }
  // A chain that must grow is written whole.
  const uint64_t oldEnd = uint64_t{folder.listedBytes} + 1;
  if (end + 1 > capacity) return ListingWrite::kWhole;

  // Neighbouring records go out in one write.
  std::sort(dirty.begin(), dirty.end(), [](const FolderItemNode* a, const FolderItemNode* b) { return a->listedAt < b->listedAt; });
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  SetLastErrorId(0);
  std::vector<uint8_t> span;
  uint64_t spanAt = 0;
  const auto flushSpan = [&] {
    const bool ok = span.empty() || volume->WriteRunsAt(runs, spanAt, span.data(), span.size(), false, true);
    span.clear();
    return ok;
  };
  for (const FolderItemNode* node : dirty) {
    if (node->listedAt >= end) continue;  // moved into a gap since
    if (!span.empty() && spanAt + span.size() != node->listedAt && !flushSpan()) return ListingWrite::kFailed;
    if (span.empty()) spanAt = node->listedAt;
    const size_t at = span.size();
    span.resize(at + node->entries.FlatSize());
    node->entries.Flatten(span.data() + at);
  }
  if (!flushSpan()) return ListingWrite::kFailed;
  // The closing 0 byte, and zeros where the old listing was longer, as a whole write pads the chain.
  std::vector<uint8_t> close(static_cast<size_t>(std::max<uint64_t>(oldEnd, end + 1) - end), 0);
  if (!volume->WriteRunsAt(runs, end, close.data(), close.size(), false, true)) return ListingWrite::kFailed;
  volume->errorCode = 0;
  if (volume->fatStale) volume->LoadFat();
  NoteWritten(folder, end, capacity);
  return ListingWrite::kWritten;
}

bool ArchiveFileSystem::SaveWholeListing(KoFolder& folder) {
  const std::vector<uint8_t> image = BuildListingOf(folder.children, EntriesOf);
  ClusterRuns runs;
  if (!ChainWithCapacity(folder.entries.FirstCluster(), image.size(), runs) || !SaveListingImage(image, runs)) {
    return false;
  }
  NoteWritten(folder, NoteListedFrom(folder.children.begin(), folder.children.end(), 0), RunsByteSize(runs));
  return true;
}

void ArchiveFileSystem::RenewListingWalk() {
  ListingWalk& walk = listingWalk;
  walk.shape = FolderShapeGeneration();
  walk.folders.clear();
  walk.clusters.clear();
  walk.claimed.clear();
  std::unordered_set<uint32_t> seen;
  std::deque<KoFolder*> queue{root.get()};
  while (!queue.empty()) {
    KoFolder* folder = queue.front();
    queue.pop_front();
    for (const auto& [name, child] : folder->children) {
      if (KoFolder* sub = AsFolder(child.get())) queue.push_back(sub);
    }
    const uint32_t cluster = folder->entries.FirstCluster();
    walk.folders.push_back(folder);
    walk.clusters.push_back(cluster);
    walk.claimed.push_back(!seen.insert(cluster).second);
  }
}

bool ArchiveFileSystem::SaveDirectories() {
  if ((!treeDirty && !listingsChanged) || !IsOpen() || !root) return true;
  const bool all = treeDirty;
  // The walk is redone only when folders came, went or moved, or a listing moved to another cluster.
  bool renew = all || listingWalk.shape != FolderShapeGeneration() || listingWalk.folders.empty() ||
               listingWalk.folders.front() != root.get();
  for (size_t i = 0; !renew && i < listingWalk.folders.size(); ++i) {
    renew = listingWalk.folders[i]->entries.FirstCluster() != listingWalk.clusters[i];
  }
  if (renew) RenewListingWalk();
  bool ok = true;
  uint32_t error = 0;
  for (size_t i = 0; i < listingWalk.folders.size(); ++i) {
    KoFolder* folder = listingWalk.folders[i];
    // An unreadable listing is left as the disk has it; a second folder claiming a cluster already written
    // (an ancestor's, say) would overwrite that listing. Unchanged folders still claim theirs, in the same order.
    if (folder->damaged || listingWalk.claimed[i]) {
      folder->listingChanged = false;
      folder->listingWhole = true;
      continue;
    }
    if (!all && !folder->listingChanged) continue;
    ListingWrite written = all ? ListingWrite::kWhole : SaveListingPatch(*folder);
    if (written == ListingWrite::kWhole) written = SaveWholeListing(*folder) ? ListingWrite::kWritten : ListingWrite::kFailed;
    if (written == ListingWrite::kFailed) {
      ok = false;
      folder->WholeListingChanged();  // tried again at the next flush
      if (GetLastErrorId() != 0) error = GetLastErrorId();
      if (error == 0) error = kIdsCannotCreateDeposit;
    }
  }
  if (!ok) {
    SetLastErrorId(error);
    listingsChanged = true;
    return false;
  }
  treeDirty = listingsChanged = false;
  return true;
}
