#include "engine/details/SpareDetailLayout.h"

#include <algorithm>
#include <cstring>

#include "engine/base/WideString.h"

namespace {

// The two picture lengths, the only bytes in which a stand-in differs from the record it stands in for.
constexpr size_t kLengthsOffset = 553;
// Bytes 553 to 560, thumbnail length first; the type name starts right after, at 561.
constexpr size_t kLengthsBytes = 8;

// Written byte by byte because the fields lie at odd offsets; 0x01020304 is stored as 04 03 02 01.
void WriteLe32At(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

DetailSlotLengths SlotLengthsOf(const ItemDetailRecord& record) { return {record.ThumbnailLength(), record.IconLength()}; }

std::array<uint8_t, kItemDetailRecordSize> StandInImage(const ItemDetailRecord& last, DetailSlotLengths lengths) {
  std::array<uint8_t, kItemDetailRecordSize> image = last.image;
  WriteLe32At(&image[kLengthsOffset], lengths.thumbnail);
  WriteLe32At(&image[kLengthsOffset + 4], lengths.icon);
  return image;
}

bool IsStandInFor(const uint8_t* image, const uint8_t* last) {
  return std::memcmp(image, last, kLengthsOffset) == 0 &&
         std::memcmp(image + kLengthsOffset + kLengthsBytes, last + kLengthsOffset + kLengthsBytes,
                     kItemDetailRecordSize - kLengthsOffset - kLengthsBytes) == 0;
}

uint64_t CountStandIns(const uint8_t* records, uint64_t count) {
  std::map<std::u16string, uint64_t, NoCaseLess> lastOf;
  std::vector<std::u16string> keys(count);
  for (uint64_t i = 0; i < count; ++i) {
    ItemDetailRecord record;
    std::memcpy(record.image.data(), records + i * kItemDetailRecordSize, kItemDetailRecordSize);
    keys[i] = ItemDetailKey(record.Name());
    // Overwritten on each repeat, so after the loop it holds the highest index of the name.
    lastOf[keys[i]] = i;
  }
  uint64_t standIns = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t last = lastOf[keys[i]];
    // The last record matches itself and must not count. For a, z, z, z with equal z images the
    // result is 2; an earlier z with, say, another size is merely replaced.
    if (last != i && IsStandInFor(records + i * kItemDetailRecordSize, records + last * kItemDetailRecordSize)) {
      ++standIns;
    }
  }
  return standIns;
}

// Needs at least one record, since it divides by the count and takes the last one, and needs the
// pictures loaded: the image gets the buffers' bytes while the slot lengths come from the record
// images.
SpareDetailLayout BuildSpareFolderDetails(ItemDetailCacheEntry& entry) {
  SpareDetailLayout out;
  const size_t count = entry.records.size();
  uint64_t thumbnails = 0, icons = 0;
  for (auto& [key, record] : entry.records) {
    thumbnails += record.ThumbnailLength();
    icons += record.IconLength();
  }
  // Room for about one record in 32 more, each with pictures of the folder's mean size.
  const uint32_t spareSlots = static_cast<uint32_t>(std::clamp<size_t>(count / 32, 16, 4096));
  // 640 records with 3,200,000 thumbnail bytes get 20 spare slots and 20 * (5000 + 64) = 101,280
  // spare bytes. The added 64 and 16 leave some room even where no record has a picture.
  const DetailSlotLengths spareBytes{
      static_cast<uint32_t>(std::min<uint64_t>(spareSlots * (thumbnails / count + 64), UINT32_MAX / 2)),
      static_cast<uint32_t>(std::min<uint64_t>(spareSlots * (icons / count + 16), UINT32_MAX / 2))};
  ItemDetailRecord& last = std::prev(entry.records.end())->second;
  for (auto it = entry.records.begin(); std::next(it) != entry.records.end(); ++it) out.bySlot.push_back(&it->second);
  for (uint32_t i = 0; i <= spareSlots; ++i) {
    out.standIns[static_cast<uint32_t>(out.bySlot.size())] = i == spareSlots ? spareBytes : DetailSlotLengths{};
    out.bySlot.push_back(nullptr);
  }
  out.bySlot.push_back(&last);
  const uint64_t slots = out.bySlot.size();
  out.image.reserve(kFolderDetailHeaderSize + slots * kItemDetailRecordSize + thumbnails + icons +
                    spareBytes.thumbnail + spareBytes.icon);
  FolderDetailHeader header = entry.header;
  header.SetCount(static_cast<uint32_t>(slots));
  out.image.insert(out.image.end(), header.bytes.begin(), header.bytes.end());
  out.slotLengths.resize(slots);
  for (uint32_t slot = 0; slot < slots; ++slot) {
    out.slotLengths[slot] = out.bySlot[slot] ? SlotLengthsOf(*out.bySlot[slot]) : out.standIns.at(slot);
    if (ItemDetailRecord* record = out.bySlot[slot]) {
      record->slot = slot;
      out.image.insert(out.image.end(), record->image.begin(), record->image.end());
    } else {
      const auto standIn = StandInImage(last, out.standIns.at(slot));
      out.image.insert(out.image.end(), standIn.begin(), standIn.end());
    }
  }
  // A stand-in's picture bytes are never read: zeros.
  for (uint32_t slot = 0; slot < slots; ++slot) {
    const ItemDetailRecord* record = out.bySlot[slot];
    if (record) {
      out.image.insert(out.image.end(), record->thumbnail.begin(), record->thumbnail.end());
    } else {
      // As many zeros as the slot claims, since a picture's place is the sum of the lengths before
      // it.
      out.image.insert(out.image.end(), out.standIns.at(slot).thumbnail, 0);
    }
  }
  for (uint32_t slot = 0; slot < slots; ++slot) {
    const ItemDetailRecord* record = out.bySlot[slot];
    if (record) {
      out.image.insert(out.image.end(), record->icon.begin(), record->icon.end());
    } else {
      out.image.insert(out.image.end(), out.standIns.at(slot).icon, 0);
    }
  }
  return out;
}
