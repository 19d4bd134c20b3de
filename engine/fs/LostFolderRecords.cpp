/*
 * Finds chains in the cluster table that the folder tree does not reach and that still look like a
 * folder's data. The overload taking a root marks each cluster the tree reaches and hands the
 * flags to the other overload. That one picks the first cluster of each remaining chain and lets
 * FolderRecordsIn read the start of it. Listing records are tried before item details, so a chain
 * that could pass for both is reported as a listing.
 */
#include "engine/fs/LostFolderRecords.h"

#include <algorithm>
#include <deque>

#include "engine/details/ItemDetails.h"
#include "engine/tree/DirectoryRecords.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"

namespace {

// Item-detail records lie at fixed places after the header; a zeroed first cluster still leaves those of the
// later clusters. Only the start of a chain is read, so a lost chain of a large file costs little.
constexpr uint64_t kScannedBytes = 4 * uint64_t{kClusterSize};
constexpr size_t kRecordMarkerOffset = kItemDetailRecordSize - 2;

// Only the first cluster is parsed, so running out of data there is as good an ending as a proper
// end. At least one child must have been read, and damage refuses the image even after good
// children.
bool HoldsListingRecords(const std::vector<uint8_t>& image) {
  size_t pos = 0, children = 0;
  DirectoryEntrySet set;
  std::u16string name;
  for (;;) {
    switch (ParseNextChild(image.data(), std::min<size_t>(image.size(), kClusterSize), pos, set, name)) {
      case ListingStep::kChild:
        ++children;
        continue;
      case ListingStep::kEnd:
      case ListingStep::kNeedMore:
        return children > 0;
      case ListingStep::kDamaged:
        return false;
    }
  }
}

bool HoldsDetailHeader(const std::vector<uint8_t>& image) {
  if (image.size() < kFolderDetailHeaderSize) return false;
  FolderDetailHeader header;
  std::copy_n(image.begin(), kFolderDetailHeaderSize, header.bytes.begin());
  return header.Marker() == kFolderDetailMarker && header.Count() > 0;
}

// A record's marker, and a name that starts with a unit and ends within its field.
bool HoldsDetailRecord(const std::vector<uint8_t>& image) {
  for (size_t at = kFolderDetailHeaderSize; at + kItemDetailRecordSize <= image.size(); at += kItemDetailRecordSize) {
    const uint8_t* record = image.data() + at;
    if (ReadLe16(record + kRecordMarkerOffset) != kItemDetailMarker) continue;
    if (ReadLe16(record) == 0) continue;
    // Unit 0 is already known to be non-zero, so the search for the terminator starts at 1. A
    // field filled to its last unit without a zero does not count as a name.
    for (size_t unit = 1; unit < kDetailNameUnits; ++unit) {
      if (ReadLe16(record + 2 * unit) == 0) return true;
    }
  }
  return false;
}

}  // namespace

std::string FolderRecordsIn(ArchiveVolume& volume, uint32_t first) {
  ClusterRuns runs;
  bool broken = false;
  const uint64_t capacity = volume.ChainToRuns(first, runs, &broken);
  const uint64_t length = std::min(capacity, kScannedBytes);
  if (length == 0) return {};
  std::vector<uint8_t> image(length);
  if (!volume.StreamRunsIn(runs, 0, image.data(), length)) return {};
  if (HoldsListingRecords(image)) return "listing records";
  if (HoldsDetailHeader(image) || HoldsDetailRecord(image)) return "item-detail records";
  return {};
}

std::vector<LostFolderChain> FindLostFolderChains(ArchiveVolume& volume, const std::vector<bool>& reached) {
  std::vector<LostFolderChain> out;
  const uint32_t n = volume.ClusterCount();
  // The loops below index `reached` by cluster, so it must cover the whole table.
  if (reached.size() < n) return out;
  std::vector<bool> linkedInto(n, false);
  for (uint32_t c = kFirstCluster; c < n; ++c) {
    // This needs a full pass of its own, because a link may come from a higher cluster: with 9
    // linking to 5, cluster 5 must not be taken for a chain's start when the second loop meets it
    // before 9.
    if (volume.fat[c] != kFatFree && volume.IsCluster(volume.fat[c])) linkedInto[volume.fat[c]] = true;
  }
  for (uint32_t c = kFirstCluster; c < n; ++c) {
    if (volume.fat[c] == kFatFree || reached[c] || linkedInto[c]) continue;
    if (std::string holds = FolderRecordsIn(volume, c); !holds.empty()) out.push_back({c, std::move(holds)});
  }
  return out;
}

std::vector<LostFolderChain> FindLostFolderChains(ArchiveVolume& volume, const KoFolder& root) {
  const uint32_t n = volume.ClusterCount();
  std::vector<bool> reached(n, false);
  const auto mark = [&](uint32_t c) {
    // Stopping at a marked cluster ends the walk on loops and shared tails: 5 to 6 and back to 5
    // stops after 6.
    while (volume.IsCluster(c) && !reached[c]) {
      reached[c] = true;
      c = volume.fat[c];
    }
  };
  // The root's own chain is marked here because the walk below marks only the chains of children.
  mark(RootFirstCluster(&root));
  std::deque<const KoFolder*> folders{&root};
  while (!folders.empty()) {
    const KoFolder* folder = folders.front();
    folders.pop_front();
    for (const auto& [name, child] : folder->children) {
      mark(child->entries.FirstCluster());
      if (const KoFolder* sub = AsFolder(child.get())) folders.push_back(sub);
    }
  }
  return FindLostFolderChains(volume, reached);
}
