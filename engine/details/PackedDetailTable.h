#pragma once
// A folder's record table as read from its item-detail deposit, held packed until a change needs the records
// as a map: each 768-byte record without the zeros that end its name and type fields, all in one buffer, and an
// index in name order. Listing a folder of many children then costs neither a map node nor a whole record image
// per child, and a record is unpacked only when it is asked for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/details/ItemDetailSummary.h"

struct ItemDetailRecord;

class PackedDetailTable {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  void Clear();
  void Reserve(size_t records);
  // The next record in the deposit's order (`image` 768 bytes), its thumbnail at `thumbnailAt` in the deposit,
  // its icon at `iconOffset` from the start of the icons.
  void Add(const uint8_t* image, uint64_t thumbnailAt, uint64_t iconOffset);
  // After the last Add: where the icons start, and the index in name order, where a later record of a name
  // replaces an earlier one (as the records' map keeps them).
  void Finish(uint64_t iconsAt);

  // Positions below are in name order.
  size_t Size() const { return index_.size(); }
  // Records as the deposit holds them, replaced ones included, and the deposit slot of the one at `position`.
  size_t Stored() const { return slots_.size(); }
  uint32_t StoredAt(size_t position) const { return index_[position]; }
  bool Empty() const { return index_.empty(); }
  std::u16string Key(size_t position) const;  // ItemDetailKey of the record's name
  size_t Find(std::u16string_view key) const;  // npos when absent; compared without case
  // The record's image and where its pictures lie; its picture buffers stay empty.
  void Unpack(size_t position, ItemDetailRecord& out) const;
  // The same for the record the deposit holds in `slot`, replaced or not.
  void UnpackStored(size_t slot, ItemDetailRecord& out) const;
  // The record's fields without unpacking it: its key and type name decoded into the two buffers, which `out`
  // then views.
  void View(size_t position, std::u16string& key, std::u16string& typeName, ItemDetailView& out) const;

 private:
  struct Slot {
    size_t at = 0;  // in bytes_
    uint64_t thumbnailAt = 0;
    uint64_t iconOffset = 0;
    uint16_t nameBytes = 0;
    uint16_t typeBytes = 0;
  };
  std::u16string SlotKey(const Slot& slot) const;

  std::vector<uint8_t> bytes_;
  std::vector<Slot> slots_;      // the deposit's order
  std::vector<uint32_t> index_;  // slots in name order
  uint64_t iconsAt_ = 0;
};
