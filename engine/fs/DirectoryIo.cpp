#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/LastError.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/FileChanges.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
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

// A child's place in the listing.
struct Placed {
  uint32_t at;
  uint32_t bytes;  // of its records
  FolderItemNode* node;
};

uint32_t BytesOf(const FolderItemNode& node) { return static_cast<uint32_t>(node.entries.FlatSize()); }

std::atomic<uint64_t> g_refusedListingPatches{0};

// New places for the children of a listing whose last write put its `listedBytes` of children where their
// `listedAt` say. Children not touched since keep their places; what lies between them are holes. A child to be
// written takes a hole of its size, else goes to the end; while a hole remains below the end, the last child
// moves out (into a hole of its size, else to the end), so the children stay packed without a gap. Fills
// `order` with every child by its new place, `written` with those whose bytes at their new place differ from what
// the disk holds there, and `end` with the end of the last; false when the places last written cannot be trusted.
bool PlanListing(KoFolder& folder, uint64_t listedBytes, std::vector<Placed>& order, std::vector<Placed>& written,
                 uint64_t& end) {
  // A touched child's old place is left to the holes: it is placed anew like a child not listed before.
  for (const std::u16string& name : folder.touchedNames) {
    const auto it = folder.children.find(name);
    if (it != folder.children.end()) it->second->listedAt = kNotListed;
  }
  // Places are whole records: the children kept are put in order by a table of record places, not a sort.
  std::vector<Placed> byRecord(static_cast<size_t>(listedBytes / kDirectoryRecordSize), Placed{0, 0, nullptr});
  std::vector<FolderItemNode*> toPlace;
  for (const auto& [name, child] : folder.children) {
    if (child->listedAt == kNotListed) {
      toPlace.push_back(child.get());
      continue;
    }
    const size_t record = child->listedAt / kDirectoryRecordSize;
    if (child->listedAt % kDirectoryRecordSize != 0 || record >= byRecord.size() || byRecord[record].node) return false;
    byRecord[record] = {child->listedAt, BytesOf(*child), child.get()};
  }
  std::vector<Placed> kept;  // by place
  kept.reserve(folder.children.size() - toPlace.size());
  for (const Placed& placed : byRecord) {
    if (placed.node) kept.push_back(placed);
  }
  std::vector<Placed>().swap(byRecord);
  std::map<uint32_t, uint32_t> holes;  // start, bytes
  uint64_t at = 0;
  for (const Placed& placed : kept) {
    if (placed.at < at) return false;  // two children claim the same bytes
    if (placed.at > at) holes.emplace(static_cast<uint32_t>(at), static_cast<uint32_t>(placed.at - at));
    at = uint64_t{placed.at} + placed.bytes;
  }
  if (at > listedBytes) return false;
  if (at < listedBytes) holes.emplace(static_cast<uint32_t>(at), static_cast<uint32_t>(listedBytes - at));
  std::multimap<uint32_t, uint32_t> bySize;  // bytes, start
  for (const auto& [start, bytes] : holes) bySize.emplace(bytes, start);
  const auto fill = [&](uint32_t bytes) -> std::optional<uint32_t> {
    const auto it = bySize.find(bytes);
    if (it == bySize.end()) return std::nullopt;
    const uint32_t start = it->second;
    bySize.erase(it);
    holes.erase(start);
    return start;
  };

  std::map<uint32_t, FolderItemNode*> filled;  // children put into holes, by place
  std::deque<FolderItemNode*> tail;            // children going after the last
  for (FolderItemNode* node : toPlace) {
    if (const auto start = fill(BytesOf(*node))) filled.emplace(*start, node);
    else tail.push_back(node);
  }
  end = listedBytes;
  std::vector<Placed> leftKept;  // kept children that left their places, with those places
  while (true) {
    // A hole at the end is no hole: the listing ends before it.
    while (!holes.empty() && uint64_t{holes.rbegin()->first} + holes.rbegin()->second == end) {
      const auto last = std::prev(holes.end());
      end = last->first;
      auto [it, sameSize] = bySize.equal_range(last->second);
      while (it != sameSize && it->second != last->first) ++it;
      if (it != sameSize) bySize.erase(it);
      holes.erase(last);
    }
    if (holes.empty()) break;
    // The last child moves out of its place.
    const bool lastKept = !kept.empty() && (filled.empty() || kept.back().at > filled.rbegin()->first);
    FolderItemNode* node = nullptr;
    uint32_t from = 0;
    if (lastKept) {
      from = kept.back().at;
      node = kept.back().node;
      kept.pop_back();
      leftKept.push_back({from, BytesOf(*node), node});
    } else if (!filled.empty()) {
      from = filled.rbegin()->first;
      node = filled.rbegin()->second;
      filled.erase(std::prev(filled.end()));
    } else {
      return false;
    }
    if (uint64_t{from} + BytesOf(*node) != end) return false;
    end = from;
    if (const auto start = fill(BytesOf(*node))) filled.emplace(*start, node);
    else tail.push_front(node);
  }
  for (const auto& [start, node] : filled) node->listedAt = start;
  for (FolderItemNode* node : tail) {
    if (end + BytesOf(*node) >= kNotListed) return false;
    node->listedAt = static_cast<uint32_t>(end);
    end += BytesOf(*node);
  }
  // What the disk holds at a kept child's place is its records: only one that moved elsewhere is written.
  written.clear();
  for (FolderItemNode* node : toPlace) written.push_back({node->listedAt, BytesOf(*node), node});
  for (const Placed& left : leftKept) {
    if (left.node->listedAt != left.at) written.push_back({left.node->listedAt, left.bytes, left.node});
  }
  const auto byPlace = [](const Placed& a, const Placed& b) { return a.at < b.at; };
  std::sort(written.begin(), written.end(), byPlace);
  // The kept ones and those put into holes lie before the end's; the end's follow in their order.
  order.clear();
  order.reserve(folder.children.size());
  std::vector<Placed> holed;
  holed.reserve(filled.size());
  for (const auto& [start, node] : filled) holed.push_back({start, BytesOf(*node), node});
  std::merge(kept.begin(), kept.end(), holed.begin(), holed.end(), std::back_inserter(order), byPlace);
  for (FolderItemNode* node : tail) order.push_back({node->listedAt, BytesOf(*node), node});
  return order.size() == folder.children.size();
}

// The bytes of a chain read forwards a portion at a time.
class ListingReader {
 public:
  ListingReader(ArchiveVolume& volume, const ClusterRuns& runs) : volume_(volume), runs_(runs) {}
  // The `count` bytes at `at`, never before the last asked for; null when they cannot be read.
  const uint8_t* At(uint64_t at, size_t count) {
    if (at < from_ || at + count > from_ + window_.size()) {
      const uint64_t capacity = RunsByteSize(runs_);
      if (at + count > capacity) return nullptr;
      const uint64_t start = at - at % kClusterSize;
      const uint64_t size = std::min<uint64_t>(std::max<uint64_t>(at + count - start, kListingPortion), capacity - start);
      window_.resize(static_cast<size_t>(size));
      if (!volume_.StreamRunsIn(runs_, start, window_.data(), size)) return nullptr;
      from_ = start;
    }
    return window_.data() + (at - from_);
  }

 private:
  ArchiveVolume& volume_;
  const ClusterRuns& runs_;
  std::vector<uint8_t> window_;
  uint64_t from_ = 0;
};

// Reads the patched listing back (its writes wait in the cache) and tells whether it is exactly the records of
// `order`, packed from the start and closed by the 0 byte at `end`: what the parse of it gives is then the
// folder's children, each at its place.
bool ListedAsPlaced(ArchiveVolume& volume, const ClusterRuns& runs, const std::vector<Placed>& order, uint64_t end) {
  ListingReader reader(volume, runs);
  std::vector<uint8_t> held;
  uint64_t at = 0;
  for (const Placed& placed : order) {
    const size_t bytes = placed.node->entries.FlatSize();
    if (placed.at != at || placed.node->listedAt != at) return false;
    held.resize(bytes);
    placed.node->entries.Flatten(held.data());
    const uint8_t* listed = reader.At(at, bytes);
    if (!listed || std::memcmp(listed, held.data(), bytes) != 0) return false;
    at += bytes;
  }
  const uint8_t* close = reader.At(at, 1);
  return at == end && close && *close == 0;
}

}  // namespace

uint64_t ArchiveFileSystem::RefusedListingPatches() { return g_refusedListingPatches.load(); }

// The listing keeps every child where the last write put it (PlanListing): a change in a large folder then
// writes a few records, not the listing from it on. The children end up out of name order; readers take them
// in any order. The patched listing is read back before the flush commits it and written whole when it does not
// list exactly the folder's children, each at its place with its records.
ArchiveFileSystem::ListingWrite ArchiveFileSystem::SaveListingPatch(KoFolder& folder) {
  if (folder.listingWhole || folder.listedBytes == kNotListed || folder.entries.FirstCluster() != folder.listedCluster) {
    return ListingWrite::kWhole;
  }
  ClusterRuns runs;
  bool damaged = false;
  const uint64_t capacity = volume->ChainToRuns(folder.listedCluster, runs, &damaged);
  if (damaged || runs.empty() || capacity != folder.listedCapacity) return ListingWrite::kWhole;
  std::vector<Placed> order, written;
  uint64_t end = 0;
  // A chain that must grow is written whole.
  if (!PlanListing(folder, folder.listedBytes, order, written, end) || end + 1 > capacity) return ListingWrite::kWhole;

  // Neighbouring records go out in one write.
  SetLastErrorId(0);
  std::vector<uint8_t> span;
  uint64_t spanAt = 0;
  const auto flushSpan = [&] {
    const bool ok = span.empty() || volume->WriteRunsAt(runs, spanAt, span.data(), span.size(), false, true);
    span.clear();
    return ok;
  };
  for (const Placed& placed : written) {
    if (!span.empty() && spanAt + span.size() != placed.at && !flushSpan()) return ListingWrite::kFailed;
    if (span.empty()) spanAt = placed.at;
    const size_t at = span.size();
    span.resize(at + placed.node->entries.FlatSize());
    placed.node->entries.Flatten(span.data() + at);
  }
  if (!flushSpan()) return ListingWrite::kFailed;
  // The closing 0 byte, and zeros where the old listing was longer, as a whole write pads the chain.
  const uint64_t oldEnd = uint64_t{folder.listedBytes} + 1;
  std::vector<uint8_t> close(static_cast<size_t>(std::max<uint64_t>(oldEnd, end + 1) - end), 0);
  if (!volume->WriteRunsAt(runs, end, close.data(), close.size(), false, true)) return ListingWrite::kFailed;
  volume->errorCode = 0;
  if (volume->fatStale) volume->LoadFat();
  if (!ListedAsPlaced(*volume, runs, order, end)) {
    // After a simulated kill the file keeps none of the later changes: then the disk may differ rightly.
    if (!file_changes::Stopped()) g_refusedListingPatches.fetch_add(1);
    return ListingWrite::kWhole;
  }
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
