#pragma once
// The per-folder cache of item details: at most kMaxCachedFolderDetails + 1 folders, the least recently used
// one that is not pinned evicted (and written back when modified) to make room. A write-back that fails keeps
// the entry and its modified flag, so no change is lost behind the caller's back.
#include "engine/details/ItemDetails.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr size_t kMaxCachedFolderDetails = 999;

class ItemDetailCache {
 public:
  using Reader = std::function<bool(uint32_t cluster, ItemDetailCacheEntry& out)>;
  // Writes the entry back and brings entry.changes up to date with what it wrote.
  using Writer = std::function<bool(ItemDetailCacheEntry& entry)>;

  // Fills in the pictures of records read with their pictures left on disk; `one` for a single record's.
  using PictureReader = std::function<bool(uint32_t cluster, ItemDetailMap& records, bool one)>;

  void SetIo(Reader reader, Writer writer);
  void SetPictureReader(PictureReader reader) { pictureReader_ = std::move(reader); }

  bool Load(uint32_t cluster);
  bool Copy(uint32_t cluster, ItemDetailCacheEntry& out);
  // Takes header and records of `entry`; marks the cached entry modified.
  bool Replace(uint32_t cluster, const ItemDetailCacheEntry& entry);
  std::unique_ptr<ItemDetailRecord> Find(std::u16string_view name, uint32_t cluster);
  bool Put(std::u16string_view name, uint32_t cluster, ItemDetailRecord record);
  // False when the child had no record.
  bool Remove(std::u16string_view name, uint32_t cluster);

  bool WriteBack(uint32_t cluster);
  bool WriteBackAll();  // every modified entry, in cluster order; false when one could not be written
  void Evict(uint32_t cluster);
  void Drop(uint32_t cluster) { Evict(cluster); }
  void Trim();
  void DropAll();

  bool Pin(uint32_t cluster);
  void Unpin(uint32_t cluster);

  bool Contains(uint32_t cluster) const { return entries_.count(cluster) != 0; }
  size_t Size() const { return entries_.size(); }
  const ItemDetailCacheEntry* Peek(uint32_t cluster) const;
  std::vector<uint32_t> RecencyOrder() const { return {lru_.begin(), lru_.end()}; }

 private:
  ItemDetailCacheEntry* Present(uint32_t cluster);  // loads on a miss; null when that fails
  void Touch(uint32_t cluster);
  void Forget(uint32_t cluster);
  void EvictOne();
  static void Unpack(ItemDetailCacheEntry& entry);  // before a change: it works on the map
  bool WithPictures(ItemDetailCacheEntry& entry);  // before a change: the write-back needs every picture
  bool ReadPictures(uint32_t cluster, ItemDetailMap& records, bool one = false);

  Reader reader_;
  Writer writer_;
  PictureReader pictureReader_;
  std::map<uint32_t, ItemDetailCacheEntry> entries_;
  std::list<uint32_t> lru_;  // front: least recently used
  std::unordered_map<uint32_t, std::list<uint32_t>::iterator> lruPosition_;
};
