#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/LastError.h"
#include "engine/volume/ArchiveVolume.h"

#include <algorithm>
#include <cstring>
#include <deque>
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
                                    const std::function<void(DirectoryEntrySet&&, std::u16string&&)>& add) {
  if (!IsOpen() || !volume->IsCluster(firstCluster)) return false;
  ClusterRuns runs;
  const uint64_t capacity = volume->ChainToRuns(firstCluster, runs);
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
  else folder->ChildChanged(it->first, it->second->listedAt);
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
  folder.listingChanged = false;
  folder.listingWhole = childBytes >= kNotListed;
  folder.listedBytes = folder.listingWhole ? kNotListed : static_cast<uint32_t>(childBytes);
  folder.listedCluster = folder.entries.FirstCluster();
  folder.listedCapacity = capacity;
  folder.changedFrom.clear();
  folder.changedAt = kNotListed;
}

}  // namespace

ArchiveFileSystem::ListingWrite ArchiveFileSystem::SaveListingTail(KoFolder& folder) {
  if (folder.listingWhole || folder.listedBytes == kNotListed || folder.entries.FirstCluster() != folder.listedCluster) {
    return ListingWrite::kWhole;
  }
  // Everything before the first changed child is as the last write left it, and so is its offset: that of the
  // first child from there on that was listed then, unless a child removed since lay before it.
  const auto from = folder.children.lower_bound(folder.changedFrom);
  uint64_t at = std::min(folder.changedAt, folder.listedBytes);
  for (auto it = from; it != folder.children.end(); ++it) {
    if (it->second->listedAt != kNotListed) {
      at = std::min<uint64_t>(at, it->second->listedAt);
      break;
    }
  }
  ClusterRuns runs;
  bool damaged = false;
  const uint64_t capacity = volume->ChainToRuns(folder.listedCluster, runs, &damaged);
  std::vector<uint8_t> tail = BuildListingRange(from, folder.children.end(), EntriesOf);
  const uint64_t end = at + tail.size();
  // A chain that must grow, or that changed under the listing, is written whole.
  if (damaged || runs.empty() || capacity != folder.listedCapacity || end > capacity) return ListingWrite::kWhole;
  // What the old listing held past the new end becomes the zeros a whole write pads the chain with.
  const uint64_t oldEnd = uint64_t{folder.listedBytes} + 1;
  if (oldEnd > end) tail.resize(static_cast<size_t>(oldEnd - at), 0);
  SetLastErrorId(0);
  if (!volume->WriteRunsAt(runs, at, tail.data(), tail.size(), false, true)) return ListingWrite::kFailed;
  volume->errorCode = 0;
  if (volume->fatStale) volume->LoadFat();
  NoteWritten(folder, NoteListedFrom(from, folder.children.end(), at), capacity);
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
    ListingWrite written = all ? ListingWrite::kWhole : SaveListingTail(*folder);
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
