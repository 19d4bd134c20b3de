// The write-back of a folder's details laid out with room (SpareDetailLayout.h): the records that changed, the
// stand-ins of those that went, and the pictures of new or changed records, each over its own slot's bytes.
#include <algorithm>
#include <set>

#include "engine/base/LastError.h"
#include "engine/details/SpareDetailLayout.h"
#include "engine/fs/DetailRecordSpans.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"

namespace {

bool SamePictures(const FolderDetailChanges::SlotPictures& held, const ItemDetailRecord& record) {
  return held.thumbnail == record.thumbnail && held.icon == record.icon;
}

}  // namespace

ArchiveFileSystem::DetailWrite ArchiveFileSystem::WriteDetailStandIns(ItemDetailCacheEntry& entry,
                                                                      const ClusterRuns& runs,
                                                                      std::vector<ItemDetailRecord*>& bySlot,
                                                                      std::map<uint32_t, DetailSlotLengths>& standIns,
                                                                      std::vector<DetailSlotLengths>& slotLengths) {
  SetLastErrorId(0);
  const FolderDetailChanges& changes = entry.changes;
  bySlot = changes.bySlot;
  standIns = changes.standIns;
  const uint32_t slots = static_cast<uint32_t>(bySlot.size());
  if (slots < 2 || !standIns.count(slots - 2)) return DetailWrite::kWhole;
  const uint32_t last = slots - 1, spareBytesSlot = slots - 2;

  // The lengths each slot claims on disk now.
  const std::vector<DetailSlotLengths>& before = changes.slotLengths;
  if (before.size() != slots) return DetailWrite::kWhole;
  std::vector<DetailSlotLengths> after = before;

  std::set<uint32_t> records, pictures;  // slots whose record, whose pictures are written
  std::vector<ItemDetailRecord*> newcomers;
  for (const auto& [slot, held] : changes.touched) {
    if (slot >= slots || standIns.count(slot)) return DetailWrite::kWhole;
    records.insert(slot);
    ItemDetailRecord* record = bySlot[slot];
    if (record && SlotLengthsOf(*record) == before[slot]) {
      if (!SamePictures(held, *record)) pictures.insert(slot);
      continue;
    }
    // Gone, or its pictures no longer fit the slot: a stand-in keeps the slot's bytes.
    if (held.thumbnailLength != before[slot].thumbnail || held.iconLength != before[slot].icon) {
      return DetailWrite::kWhole;
    }
    standIns[slot] = before[slot];
    bySlot[slot] = nullptr;
    if (record) newcomers.push_back(record);
  }
  std::set<const ItemDetailRecord*> seen(newcomers.begin(), newcomers.end());
  for (const std::u16string& key : changes.added) {
    const auto it = entry.records.find(key);
    if (it != entry.records.end() && it->second.slot == kNoDetailSlot && seen.insert(&it->second).second) {
      newcomers.push_back(&it->second);
    }
  }

  // The spare slots are the zero-length stand-ins right before the one holding the spare bytes.
  uint32_t spareFrom = spareBytesSlot;
  while (spareFrom > 0 && standIns.count(spareFrom - 1) && standIns[spareFrom - 1] == DetailSlotLengths{}) --spareFrom;
  // Stand-ins elsewhere that a record of the same lengths can take over as they are.
  std::multimap<std::pair<uint32_t, uint32_t>, uint32_t> fitting;
  for (const auto& [slot, lengths] : standIns) {
    if (slot < spareFrom || slot == last) fitting.emplace(std::make_pair(lengths.thumbnail, lengths.icon), slot);
  }
  for (ItemDetailRecord* record : newcomers) {
    const DetailSlotLengths lengths = SlotLengthsOf(*record);
    uint32_t slot;
    // A renamed record finds its own slot back: the one whose pictures it has.
    auto match = fitting.end();
    for (auto [it, end] = fitting.equal_range({lengths.thumbnail, lengths.icon}); it != end; ++it) {
      const auto held = changes.touched.find(it->second);
      if (match == fitting.end() || (held != changes.touched.end() && SamePictures(held->second, *record))) match = it;
    }
    if (match != fitting.end()) {
      slot = match->second;
      fitting.erase(match);
    } else {
      DetailSlotLengths& spare = standIns[spareBytesSlot];
      if (spareFrom >= spareBytesSlot || spare.thumbnail < lengths.thumbnail || spare.icon < lengths.icon) {
        return DetailWrite::kWhole;
      }
      spare.thumbnail -= lengths.thumbnail;
      spare.icon -= lengths.icon;
      after[spareBytesSlot] = spare;
      records.insert(spareBytesSlot);
      slot = spareFrom++;
    }
    standIns.erase(slot);
    bySlot[slot] = record;
    after[slot] = lengths;
    records.insert(slot);
    const auto held = changes.touched.find(slot);
    if (held == changes.touched.end() || !SamePictures(held->second, *record)) pictures.insert(slot);
  }
  if (!bySlot[last]) return DetailWrite::kWhole;
  // Stand-ins copy the last record: when it changed, all of them follow.
  if (records.count(last)) {
    if (standIns.size() > 8192) return DetailWrite::kWhole;
    for (const auto& [slot, lengths] : standIns) records.insert(slot);
  }
  // Stand-ins of records that went cost their bytes until the next whole write.
  if (standIns.size() - (spareBytesSlot - spareFrom) - 1 > entry.records.size() / 8 + 64) return DetailWrite::kWhole;

  // Every picture not written again must lie where it lay: the lengths before it claim as many bytes as they
  // did, and all of them as many as the deposit holds.
  std::vector<bool> written(slots, false);
  for (uint32_t slot : pictures) written[slot] = true;
  std::map<uint32_t, std::pair<uint64_t, uint64_t>> placeOf;  // thumbnail and icon of each slot written
  const uint64_t picturesAt = kFolderDetailHeaderSize + uint64_t{slots} * kItemDetailRecordSize;
  uint64_t wasAt = picturesAt, nowAt = picturesAt;
  for (int icons = 0; icons < 2; ++icons) {
    for (uint32_t slot = 0; slot < slots; ++slot) {
      const uint32_t was = icons ? before[slot].icon : before[slot].thumbnail;
      const uint32_t now = icons ? after[slot].icon : after[slot].thumbnail;
      if (written[slot]) {
        (icons ? placeOf[slot].second : placeOf[slot].first) = nowAt;
      } else if (bySlot[slot] && now != 0 && wasAt != nowAt) {
        return DetailWrite::kWhole;
      }
      wasAt += was;
      nowAt += now;
    }
  }
  if (wasAt != changes.writtenSize || nowAt != wasAt) return DetailWrite::kWhole;

  ArchiveVolume& v = *volume;
  CDetailRecordSpans spans(v, runs);
  if (!spans.WriteHeader(entry.header, slots)) return DetailWrite::kFailed;
  for (uint32_t slot : records) {
    const ItemDetailRecord* record = bySlot[slot];
    if (!spans.Add(slot, record ? record->image : StandInImage(*bySlot[last], standIns.at(slot)))) return DetailWrite::kFailed;
  }
  if (!spans.Flush()) return DetailWrite::kFailed;
  for (uint32_t slot : pictures) {
    const ItemDetailRecord& record = *bySlot[slot];
    if (record.thumbnail.size() != after[slot].thumbnail || record.icon.size() != after[slot].icon) {
      return DetailWrite::kFailed;
    }
    const auto [thumbnailAt, iconAt] = placeOf.at(slot);
    if ((!record.thumbnail.empty() &&
         !v.WriteRunsAt(runs, thumbnailAt, record.thumbnail.data(), record.thumbnail.size(), false, true)) ||
        (!record.icon.empty() && !v.WriteRunsAt(runs, iconAt, record.icon.data(), record.icon.size(), false, true))) {
      return DetailWrite::kFailed;
    }
  }
  for (uint32_t slot : records) {
    if (bySlot[slot]) bySlot[slot]->slot = slot;
  }
  slotLengths = std::move(after);
  if (v.fatStale) v.LoadFat();
  return DetailWrite::kWritten;
}

bool ArchiveFileSystem::WriteSpareDetails(ItemDetailCacheEntry& entry) {
  SetLastErrorId(0);
  SpareDetailLayout layout = BuildSpareFolderDetails(entry);
  ClusterRuns runs;
  if (!ChainWithCapacity(entry.cluster, layout.image.size(), runs) ||
      !volume->WriteRuns(layout.image.data(), layout.image.size(), runs)) {
    return false;
  }
  if (volume->fatStale) volume->LoadFat();
  FolderDetailChanges& changes = entry.changes;
  changes = FolderDetailChanges{};
  changes.known = true;
  changes.spare = true;
  changes.writtenSize = layout.image.size();
  changes.writtenCapacity = RunsByteSize(runs);
  changes.bySlot = std::move(layout.bySlot);
  changes.standIns = std::move(layout.standIns);
  changes.slotLengths = std::move(layout.slotLengths);
  return true;
}
