/*
 * Keeps folders' item details in memory, each entry held either as a packed table or as a map of
 * records. Present loads a missing folder through reader_ and marks it most recently used unless
 * it is pinned; Find and Copy serve from either form and fetch pictures into their own copy, while
 * Put and Remove first turn the table into the map and bring the pictures in. entries_ owns the
 * data, and lru_ with lruPosition_ holds the eviction order, so the three change together. Changes
 * reach the writer only through WriteBack, which eviction and Trim call themselves.
 */
#include "engine/details/ItemDetailCache.h"
#include "engine/details/SpareDetailLayout.h"

void ItemDetailCache::SetIo(Reader reader, Writer writer) {
  reader_ = std::move(reader);
  writer_ = std::move(writer);
}

void ItemDetailCache::Touch(uint32_t cluster) {
  auto it = lruPosition_.find(cluster);
  if (it != lruPosition_.end()) {
    // splice moves the node itself, so the iterator kept in lruPosition_ stays valid.
    lru_.splice(lru_.end(), lru_, it->second);
  } else {
    lruPosition_[cluster] = lru_.insert(lru_.end(), cluster);
  }
}

void ItemDetailCache::Forget(uint32_t cluster) {
  auto it = lruPosition_.find(cluster);
  if (it == lruPosition_.end()) return;
  lru_.erase(it->second);
  lruPosition_.erase(it);
}

// Walks from the least recently used folder and may find none to drop: pinned entries and modified
// ones that fail to write back stay.
void ItemDetailCache::EvictOne() {
  for (auto it = lru_.begin(); it != lru_.end(); ++it) {
    auto entry = entries_.find(*it);
    if (entry == entries_.end() || entry->second.pinned) continue;
    if (entry->second.modified && !WriteBack(*it)) continue;
    const uint32_t cluster = *it;
    entries_.erase(entry);
    Forget(cluster);
    return;
  }
}

bool ItemDetailCache::Load(uint32_t cluster) {
  if (entries_.count(cluster)) return true;
  // With 1,000 folders cached one is dropped first and the new one makes 1,000 again; with 999
  // nothing is dropped. A read that then fails has still cost the dropped entry.
  if (entries_.size() > kMaxCachedFolderDetails) EvictOne();
  ItemDetailCacheEntry entry;
  if (!reader_ || !reader_(cluster, entry)) return false;
  entry.cluster = cluster;
  entry.modified = false;
  entry.pinned = false;
  entries_.emplace(cluster, std::move(entry));
  Touch(cluster);
  return true;
}

ItemDetailCacheEntry* ItemDetailCache::Present(uint32_t cluster) {
  if (!Load(cluster)) return nullptr;
  ItemDetailCacheEntry& entry = entries_.at(cluster);
  // A pinned entry keeps its place in the order, as eviction skips it; Unpin moves it to the end.
  if (!entry.pinned) Touch(cluster);
  return &entry;
}

const ItemDetailCacheEntry* ItemDetailCache::Peek(uint32_t cluster) const {
  auto it = entries_.find(cluster);
  return it == entries_.end() ? nullptr : &it->second;
}

bool ItemDetailCache::ReadPictures(uint32_t cluster, ItemDetailMap& records, bool one) {
  return pictureReader_ && pictureReader_(cluster, records, one);
}

namespace {

// The stand-ins of a deposit laid out with room (SpareDetailLayout.h): every replaced record stands in for the
// record in the last slot, and the slot before the last holds one. False for any other deposit.
bool FindStandIns(const PackedDetailTable& table, std::map<uint32_t, DetailSlotLengths>& out) {
  const size_t stored = table.Stored();
  std::vector<bool> live(stored, false);
  for (size_t i = 0; i < table.Size(); ++i) live[table.StoredAt(i)] = true;
  // With 5 stored records, slot 4 has to be live and slot 3 replaced; the size test keeps both
  // indexes in range.
  if (stored < 2 || !live[stored - 1] || live[stored - 2]) return false;
  ItemDetailRecord last, record;
  table.UnpackStored(stored - 1, last);
  for (size_t slot = 0; slot + 1 < stored; ++slot) {
    if (live[slot]) continue;
    table.UnpackStored(slot, record);
    if (!IsStandInFor(record.image.data(), last.image.data())) return false;
    out[static_cast<uint32_t>(slot)] = SlotLengthsOf(record);
  }
  return true;
}

}  // namespace

void ItemDetailCache::Unpack(ItemDetailCacheEntry& entry) {
  if (entry.table.Empty()) return;
  FolderDetailChanges& changes = entry.changes;
  const PackedDetailTable& table = entry.table;
  // Slots hold only when every stored record is one of the records, or a stand-in of a deposit laid out with
  // room: another record replaced by a later one of its name would stay on disk, and could end up after its
  // successor.
  std::map<uint32_t, DetailSlotLengths> standIns;
  if (!changes.asRead || (table.Size() != table.Stored() && !FindStandIns(table, standIns))) {
    changes.asRead = false;
    entry.records = UnpackedRecords(table);
    entry.table.Clear();
    return;
  }
  changes.bySlot.assign(table.Stored(), nullptr);
  entry.records.clear();
  for (size_t i = 0; i < table.Size(); ++i) {
    ItemDetailRecord record;
    table.Unpack(i, record);
    record.slot = table.StoredAt(i);
    const auto it = entry.records.emplace_hint(entry.records.end(), table.Key(i), std::move(record));
    // Points into the map's node, which stays put while other records come and go. Put overwrites
    // the record in place, and NoteDetailChange clears the pointer before Remove erases the
    // record.
    changes.bySlot[it->second.slot] = &it->second;
  }
  changes.asRead = false;
  changes.known = true;
  changes.spare = !standIns.empty();
  changes.standIns = std::move(standIns);
  changes.slotLengths.clear();
  if (changes.spare) {
    changes.slotLengths.resize(changes.bySlot.size());
    for (size_t slot = 0; slot < changes.bySlot.size(); ++slot) {
      const auto standIn = changes.standIns.find(static_cast<uint32_t>(slot));
      changes.slotLengths[slot] =
          standIn != changes.standIns.end() ? standIn->second : SlotLengthsOf(*changes.bySlot[slot]);
    }
  }
  // An empty table is what tells Find and Copy to use the map.
  entry.table.Clear();
}

bool ItemDetailCache::WithPictures(ItemDetailCacheEntry& entry) {
  if (!entry.picturesOnDisk) return true;
  if (!ReadPictures(entry.cluster, entry.records)) return false;
  // Cleared only after a successful read, so a failed one can be tried again.
  entry.picturesOnDisk = false;
  return true;
}

// `out` is written only once the pictures are read, so a failure leaves it untouched.
bool ItemDetailCache::Copy(uint32_t cluster, ItemDetailCacheEntry& out) {
  ItemDetailCacheEntry* entry = Present(cluster);
  if (!entry) return false;
  // The copy gets the pictures; the cached entry stays without them.
  ItemDetailMap records = entry->table.Empty() ? entry->records : UnpackedRecords(entry->table);
  if (entry->picturesOnDisk && !ReadPictures(cluster, records)) return false;
  out.header = entry->header;
  out.records = std::move(records);
  out.cluster = cluster;
  out.picturesOnDisk = false;
  return true;
}

bool ItemDetailCache::Replace(uint32_t cluster, const ItemDetailCacheEntry& replacement) {
  ItemDetailCacheEntry* entry = Present(cluster);
  if (!entry) return false;
  // Records are stored under their cut names, whatever keys the caller used.
  entry->records.clear();
  entry->table.Clear();
  entry->picturesOnDisk = false;
  // bySlot may still point at the records just cleared, so the slots must not be used any more.
  entry->changes.known = false;
  for (const auto& [name, record] : replacement.records) entry->records.insert_or_assign(ItemDetailKey(name), record);
  entry->header = replacement.header;
  // Counted after the inserts, since two names that cut to one key leave one record, the later.
  entry->header.SetCount(static_cast<uint32_t>(entry->records.size()));
  entry->modified = true;
  return true;
}

// Gives the caller a copy of its own. A record whose pictures are on disk goes through a map of
// one, the form ReadPictures fills, and the cached entry stays without them. Null also when the
// pictures can't be read.
std::unique_ptr<ItemDetailRecord> ItemDetailCache::Find(std::u16string_view name, uint32_t cluster) {
  ItemDetailCacheEntry* entry = Present(cluster);
  if (!entry) return nullptr;
  const std::u16string key = ItemDetailKey(name);
  ItemDetailMap one;
  if (!entry->table.Empty()) {
    const size_t position = entry->table.Find(key);
    if (position == PackedDetailTable::npos) return nullptr;
    entry->table.Unpack(position, one[key]);
  } else {
    auto it = entry->records.find(key);
    if (it == entry->records.end()) return nullptr;
    if (!entry->picturesOnDisk) return std::make_unique<ItemDetailRecord>(it->second);
    one.emplace(it->first, it->second);
  }
  if (!ReadPictures(cluster, one, true)) return nullptr;
  return std::make_unique<ItemDetailRecord>(std::move(one.begin()->second));
}

bool ItemDetailCache::Put(std::u16string_view name, uint32_t cluster, ItemDetailRecord record) {
  ItemDetailCacheEntry* entry = Present(cluster);
  if (!entry) return false;
  Unpack(*entry);
  // NoteDetailChange measures the old pictures and takes them over, so they have to be in memory
  // before it runs, and it has to run before the record is overwritten.
  if (!WithPictures(*entry)) return false;
  std::u16string key = ItemDetailKey(name);
  auto it = entry->records.find(key);
  // A record put in place of one keeps that one's slot in the deposit; a new one has none yet.
  record.slot = it == entry->records.end() ? kNoDetailSlot : it->second.slot;
  NoteDetailChange(*entry, key, it == entry->records.end() ? nullptr : &it->second, &record);
  if (it == entry->records.end()) {
    entry->records.emplace(std::move(key), std::move(record));
  } else {
    it->second = std::move(record);
  }
  entry->header.SetCount(static_cast<uint32_t>(entry->records.size()));
  entry->modified = true;
  return true;
}

bool ItemDetailCache::Remove(std::u16string_view name, uint32_t cluster) {
  ItemDetailCacheEntry* entry = Present(cluster);
  if (!entry) return false;
  Unpack(*entry);
  auto it = entry->records.find(ItemDetailKey(name));
  if (it == entry->records.end()) return false;
  if (!WithPictures(*entry)) return false;
  // The picture reader was handed the map itself, so the position is looked up afresh.
  it = entry->records.find(ItemDetailKey(name));
  NoteDetailChange(*entry, it->first, &it->second, nullptr);
  entry->records.erase(it);
  entry->header.SetCount(static_cast<uint32_t>(entry->records.size()));
  entry->modified = true;
  return true;
}

bool ItemDetailCache::WriteBack(uint32_t cluster) {
  auto it = entries_.find(cluster);
  // A folder that is not cached has nothing to write and counts as success.
  if (it == entries_.end()) return true;
  // Unchanged since read, pictures still on disk: the deposit already holds exactly this.
  if (it->second.picturesOnDisk && !it->second.modified) return true;
  if (writer_ && !writer_(it->second)) return false;
  it->second.modified = false;
  return true;
}

bool ItemDetailCache::WriteBackAll() {
  bool ok = true;
  for (auto& [cluster, entry] : entries_) {
    if (entry.modified && !WriteBack(cluster)) ok = false;
  }
  return ok;
}

// Drops the entry, pinned or not, without writing it back: changes not yet written are lost.
void ItemDetailCache::Evict(uint32_t cluster) {
  entries_.erase(cluster);
  Forget(cluster);
}

void ItemDetailCache::Trim() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    ItemDetailCacheEntry& entry = it->second;
    if (entry.pinned || (entry.modified && !WriteBack(it->first))) {
      ++it;
      continue;
    }
    Forget(it->first);
    it = entries_.erase(it);
  }
}

// Like Evict for every folder: nothing is written back.
void ItemDetailCache::DropAll() {
  entries_.clear();
  lru_.clear();
  lruPosition_.clear();
}

bool ItemDetailCache::Pin(uint32_t cluster) {
  if (!Load(cluster)) return false;
  // A flag, not a count: one Unpin undoes any number of Pins.
  entries_.at(cluster).pinned = true;
  return true;
}

void ItemDetailCache::Unpin(uint32_t cluster) {
  auto it = entries_.find(cluster);
  if (it == entries_.end()) return;
  it->second.pinned = false;
  Touch(cluster);
}
