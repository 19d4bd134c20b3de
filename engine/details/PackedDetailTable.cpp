/*
 * Packs 768-byte record images into one byte buffer and gives them back whole or field by field.
 * Records go in through Add in the deposit's order; Finish then builds the name-order index, so
 * lookups by position or key work only after it. Each slot remembers where its record starts and
 * how many bytes of the two text fields were kept. Readers walk name, fixed part, type name and
 * tail in the order Add wrote them, so the two sides must change together.
 */
#include "engine/details/PackedDetailTable.h"

#include "engine/base/WideString.h"
#include "engine/details/ItemDetails.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kNameBytes = 2 * kDetailNameUnits;
constexpr size_t kTypeNameEnd = kDetailTypeNameOffset + 2 * kDetailTypeNameUnits;
// The name fills bytes 0 to 519 and the type name 561 to 720, which leaves 41 bytes between them
// and 47 after.
constexpr size_t kFixedBytes = kDetailTypeNameOffset - kNameBytes;
constexpr size_t kTailBytes = kItemDetailRecordSize - kTypeNameEnd;

// Bytes of the field at `field` up to its last non-zero byte: only zeros are left out, so unpacking gives back
// the stored image byte for byte, whatever lies past a terminator.
uint16_t UsedBytes(const uint8_t* field, size_t size) {
  while (size > 0 && field[size - 1] == 0) --size;
  // A count of bytes, which may be odd: 41 00 42 00 and then zeros gives 3. An all-zero field
  // gives 0.
  return static_cast<uint16_t>(size);
}

}  // namespace

void PackedDetailTable::Clear() {
  bytes_ = {};
  slots_ = {};
  index_ = {};
  iconsAt_ = 0;
}

void PackedDetailTable::Reserve(size_t records) {
  // Names and type names of a few dozen units: about a fifth of a record's image.
  bytes_.reserve(records * (kFixedBytes + kTailBytes + 96));
  slots_.reserve(records);
}

void PackedDetailTable::Add(const uint8_t* image, uint64_t thumbnailAt, uint64_t iconOffset) {
  Slot slot;
  // Taken before the inserts, while the buffer's end is still where this record will begin.
  slot.at = bytes_.size();
  slot.thumbnailAt = thumbnailAt;
  slot.iconOffset = iconOffset;
  slot.nameBytes = UsedBytes(image, kNameBytes);
  slot.typeBytes = UsedBytes(image + kDetailTypeNameOffset, 2 * kDetailTypeNameUnits);
  bytes_.insert(bytes_.end(), image, image + slot.nameBytes);
  bytes_.insert(bytes_.end(), image + kNameBytes, image + kDetailTypeNameOffset);
  bytes_.insert(bytes_.end(), image + kDetailTypeNameOffset, image + kDetailTypeNameOffset + slot.typeBytes);
  bytes_.insert(bytes_.end(), image + kTypeNameEnd, image + kItemDetailRecordSize);
  slots_.push_back(slot);
}

std::u16string PackedDetailTable::SlotKey(const Slot& slot) const {
  std::u16string key;
  ReadDetailKey(bytes_.data() + slot.at, slot.nameBytes, key);
  return key;
}

void PackedDetailTable::Finish(uint64_t iconsAt) {
  iconsAt_ = iconsAt;
  index_.resize(slots_.size());
  for (uint32_t i = 0; i < index_.size(); ++i) index_[i] = i;
  // A deposit written here is in name order with one record per name: one pass shows it.
  bool ordered = true;
  std::u16string previous;
  for (size_t i = 0; i < slots_.size() && ordered; ++i) {
    std::u16string key = SlotKey(slots_[i]);
    // Strictly less, so equal names also count as out of order and go to DetailKeyOrder: keys a,
    // B, b index slots 0 and 2, giving Size() 2 and Stored() 3.
    ordered = i == 0 || CompareNoCase(previous, key) < 0;
    previous = std::move(key);
  }
  if (ordered) return;
  std::vector<std::u16string> keys;
  keys.reserve(slots_.size());
  for (const Slot& slot : slots_) keys.push_back(SlotKey(slot));
  index_ = DetailKeyOrder(keys);
}

std::u16string PackedDetailTable::Key(size_t position) const { return SlotKey(slots_[index_[position]]); }

size_t PackedDetailTable::Find(std::u16string_view key) const {
  size_t low = 0, high = index_.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    // Each probe decodes one key from the packed bytes, about 17 of them for 100,000 records.
    const int order = CompareNoCase(Key(middle), key);
    if (order == 0) return middle;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return npos;
}

void PackedDetailTable::View(size_t position, std::u16string& key, std::u16string& typeName,
                             ItemDetailView& out) const {
  const Slot& slot = slots_[index_[position]];
  const uint8_t* from = bytes_.data() + slot.at;
  ReadDetailKey(from, slot.nameBytes, key);
  from += slot.nameBytes;
  ReadDetailNumbers(from, out);
  ReadDetailUnits(from + kFixedBytes, slot.typeBytes, typeName);
  // The views point into the caller's buffers, so another call with the same buffers ends the use
  // of this result.
  out.name = key;
  out.typeName = typeName;
}

void PackedDetailTable::Unpack(size_t position, ItemDetailRecord& out) const { UnpackStored(index_[position], out); }

void PackedDetailTable::UnpackStored(size_t stored, ItemDetailRecord& out) const {
  const Slot& slot = slots_[stored];
  uint8_t* image = out.image.data();
  const uint8_t* from = bytes_.data() + slot.at;
  // Only the zeros left out are restored: the rest of the image is copied over.
  std::memcpy(image, from, slot.nameBytes);
  // A reused record may still hold a longer name, so the dropped zeros are written back: a 3-byte
  // name clears 517 bytes.
  std::memset(image + slot.nameBytes, 0, kNameBytes - slot.nameBytes);
  from += slot.nameBytes;
  std::memcpy(image + kNameBytes, from, kFixedBytes);
  from += kFixedBytes;
  std::memcpy(image + kDetailTypeNameOffset, from, slot.typeBytes);
  std::memset(image + kDetailTypeNameOffset + slot.typeBytes, 0, 2 * kDetailTypeNameUnits - slot.typeBytes);
  from += slot.typeBytes;
  std::memcpy(image + kTypeNameEnd, from, kTailBytes);
  out.thumbnail.clear();
  out.icon.clear();
  out.thumbnailAt = slot.thumbnailAt;
  // Icons follow all thumbnails, so their start is settled only at Finish; slots keep relative
  // offsets until here.
  out.iconAt = iconsAt_ + slot.iconOffset;
}
