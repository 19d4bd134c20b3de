#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveVolume.h"
#include "engine/LastError.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace {

// Listings are read a few clusters at a time, doubling, so that a damaged chain that claims gigabytes costs
// no more memory than the listing it holds.
constexpr uint64_t kFirstListingRead = 4 * uint64_t{kClusterSize};

}  // namespace

bool ArchiveFileSystem::ReadListing(uint32_t firstCluster,
                                    const std::function<void(DirectoryEntrySet&&, std::u16string&&)>& add) {
  if (!IsOpen() || !volume->IsCluster(firstCluster)) return false;
  ClusterRuns runs;
  const uint64_t capacity = volume->ChainToRuns(firstCluster, runs);
  std::vector<uint8_t> image;
  size_t pos = 0;
  DirectoryEntrySet set;
  std::u16string name;
  while (true) {
    // Each portion is read once and the parse goes on where it stopped.
    const uint64_t have = image.size();
    const uint64_t want = have == 0 ? std::min(capacity, kFirstListingRead) : std::min(capacity, have * 2);
    if (want <= have) break;
    image.resize(want);
    bool ok = true;
    if (volume->ReadRuns(runs, image.data() + have, want - have, have, &ok) != want - have || !ok) return false;
    while (true) {
      const ListingStep step = ParseNextChild(image.data(), image.size(), pos, set, name);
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
      break;  // more of the chain is needed
    }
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
  folder->listingChanged = true;
  listingsChanged = true;
}

void ArchiveFileSystem::ListingChanged(std::u16string_view itemPath) {
  ListingChanged(SplitToParent(root.get(), itemPath).first);
}

bool ArchiveFileSystem::SaveDirectories() {
  if ((!treeDirty && !listingsChanged) || !IsOpen() || !root) return true;
  const bool all = treeDirty;
  bool ok = true;
  uint32_t error = 0;
  std::unordered_set<uint32_t> written;
  std::deque<KoFolder*> queue{root.get()};
  while (!queue.empty()) {
    KoFolder* folder = queue.front();
    queue.pop_front();
    for (const auto& [name, child] : folder->children) {
      if (KoFolder* sub = AsFolder(child.get())) queue.push_back(sub);
    }
    // An unreadable listing is left as the disk has it; a second folder claiming a cluster already written
    // (an ancestor's, say) would overwrite that listing. Unchanged folders still claim theirs, in the same order.
    const uint32_t cluster = folder->entries.FirstCluster();
    const bool claimed = !written.insert(cluster).second;
    if (folder->damaged || claimed || (!all && !folder->listingChanged)) {
      folder->listingChanged = false;
      continue;
    }
    const std::vector<uint8_t> image = BuildListingOf(
        folder->children, [](const ChildMap::value_type& item) -> const DirectoryEntrySet& { return item.second->entries; });
    ClusterRuns runs;
    if (!ChainWithCapacity(cluster, image.size(), runs) || !SaveListingImage(image, runs)) {
      ok = false;
      folder->listingChanged = true;  // tried again at the next flush
      if (GetLastErrorId() != 0) error = GetLastErrorId();
      if (error == 0) error = kIdsCannotCreateDeposit;
      continue;
    }
    folder->listingChanged = false;
  }
  if (!ok) {
    SetLastErrorId(error);
    listingsChanged = true;
    return false;
  }
  treeDirty = listingsChanged = false;
  return true;
}
