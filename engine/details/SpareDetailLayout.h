#pragma once
// A large folder's item-detail deposit laid out so that a record more or fewer moves no picture. The records
// keep their slots; a slot whose record went holds a stand-in: a copy of the record in the last slot that
// claims the picture bytes the slot claimed. A reader takes a record as replaced by a later one of its name, so
// every stand-in reads as that last record. Before the last slot lie spare slots: zero-length stand-ins, then
// one stand-in whose lengths hold spare picture bytes. A new record takes the first spare slot and its pictures
// the first of the spare bytes, so that every other picture stays where it is.
//
// Slots: the records in name order but the last, the spare stand-ins, the stand-in holding the spare bytes, the
// last record. Pictures as for any deposit: every slot's thumbnail in slot order, then every slot's icon.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/details/ItemDetails.h"

struct SpareDetailLayout {
  std::vector<uint8_t> image;
  std::vector<ItemDetailRecord*> bySlot;  // null at stand-ins
  std::map<uint32_t, DetailSlotLengths> standIns;
  std::vector<DetailSlotLengths> slotLengths;
};

// Folders whose plain deposit holds at least this many bytes are laid out with room.
inline constexpr uint64_t kSpareDetailLayoutFrom = uint64_t{1} << 20;

DetailSlotLengths SlotLengthsOf(const ItemDetailRecord& record);
// The stand-in image of a slot claiming `lengths`, for the record `last` in the last slot.
std::array<uint8_t, kItemDetailRecordSize> StandInImage(const ItemDetailRecord& last, DetailSlotLengths lengths);
// Whether the 768-byte `image` is a stand-in for the 768-byte `last`: the same but for the picture lengths.
bool IsStandInFor(const uint8_t* image, const uint8_t* last);
// How many of `count` back-to-back record images are stand-ins for the last record of their name.
uint64_t CountStandIns(const uint8_t* records, uint64_t count);
// The deposit of `entry` (at least one record) with room; the records' slots set.
SpareDetailLayout BuildSpareFolderDetails(ItemDetailCacheEntry& entry);
