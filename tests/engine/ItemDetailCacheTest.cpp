/*
 * Checks a cache of folder details that is keyed by cluster, loads entries through one callback
 * and writes changed ones back through another. The fixture supplies both callbacks and records
 * what passes through them, so a test can tell a cached answer from a read and see which changes
 * were written. Entries leave in order of last use once 1000 are held, while a pin or a refused
 * write keeps an entry in place.
 */
#include "engine/details/ItemDetailCache.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A cache over fake deposits: every cluster reads as an empty folder; writes are recorded and can be refused.
class ItemDetailCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache.SetIo(
        [this](uint32_t cluster, ItemDetailCacheEntry& out) {
          // Counted before the refusal, so failed reads show up as well. A cluster written earlier
          // reads back what was stored for it.
          ++reads[cluster];
          if (unreadable.count(cluster)) return false;
          auto it = stored.find(cluster);
          if (it != stored.end()) out.records = it->second;
          return true;
        },
        [this](const ItemDetailCacheEntry& entry) {
          if (refuseWrites) return false;
          stored[entry.cluster] = entry.records;
          return true;
        });
  }
  // Loading in ascending order leaves the first cluster as the least recently used.
  void Fill(uint32_t first, uint32_t count) {
    for (uint32_t c = first; c < first + count; ++c) ASSERT_TRUE(cache.Load(c));
  }
  ItemDetailRecord Record(std::u16string_view name) {
    ItemDetailRecord r;
    r.SetName(name);
    return r;
  }

  ItemDetailCache cache;
  std::map<uint32_t, int> reads;
  std::map<uint32_t, ItemDetailMap> stored;
  std::set<uint32_t> unreadable;
  bool refuseWrites = false;
};

}  // namespace

TEST_F(ItemDetailCacheTest, RecordsAreCopiesAndCountsFollow) {
  ASSERT_TRUE(cache.Put(u"a.jpg", 10, Record(u"a.jpg")));
  ASSERT_TRUE(cache.Put(u"B.jpg", 10, Record(u"B.jpg")));
  ASSERT_TRUE(cache.Put(u"b.JPG", 10, Record(u"b.JPG")));  // replaces
  ItemDetailCacheEntry copy;
  ASSERT_TRUE(cache.Copy(10, copy));
  EXPECT_EQ(copy.header.Count(), 2u);
  EXPECT_EQ(copy.records.size(), 2u);
  // The found record belongs to the caller, so the size set on it must not show up in the cache.
  std::unique_ptr<ItemDetailRecord> found = cache.Find(u"A.JPG", 10);
  ASSERT_NE(found, nullptr);
  found->SetSize(99);
  EXPECT_EQ(cache.Find(u"a.jpg", 10)->Size(), 0u);
  EXPECT_EQ(cache.Find(u"missing", 10), nullptr);
  EXPECT_TRUE(cache.Remove(u"a.jpg", 10));
  EXPECT_FALSE(cache.Remove(u"a.jpg", 10));
  EXPECT_EQ(cache.Peek(10)->header.Count(), 1u);
  EXPECT_TRUE(cache.Peek(10)->modified);
  // All the calls above share the single read that the first Put caused.
  EXPECT_EQ(reads[10], 1);

  // A replaced map may carry full names; lookups by the child's name still find the record.
  const std::u16string longName(300, u'q');
  // This header is given no count, so the count of 1 expected below has to come from the map.
  ItemDetailCacheEntry replacement;
  replacement.records.emplace(longName, Record(longName));
  ASSERT_TRUE(cache.Replace(10, replacement));
  EXPECT_EQ(cache.Peek(10)->header.Count(), 1u);
  EXPECT_NE(cache.Find(longName, 10), nullptr);

  unreadable.insert(11);
  // A change needs the existing records first, so a failed read fails the Put and leaves no entry
  // behind.
  EXPECT_FALSE(cache.Put(u"x", 11, Record(u"x")));
  EXPECT_FALSE(cache.Contains(11));
}

TEST_F(ItemDetailCacheTest, EvictsLeastRecentlyUsedUnpinned) {
  Fill(100, 1000);
  ASSERT_TRUE(cache.Put(u"dirty", 100, Record(u"dirty")));  // 100 becomes most recent
  ItemDetailCacheEntry copy;
  ASSERT_TRUE(cache.Copy(101, copy));
  // 102 is least recently used now; pin it so that 103 goes instead.
  ASSERT_TRUE(cache.Pin(102));
  // The cache is full, so this load evicts 103, the oldest entry without a pin, and the next load
  // evicts 104. Neither was modified, so nothing is stored.
  ASSERT_TRUE(cache.Load(5000));
  EXPECT_EQ(cache.Size(), 1000u);
  EXPECT_TRUE(cache.Contains(102));
  EXPECT_FALSE(cache.Contains(103));
  ASSERT_TRUE(cache.Load(5001));
  EXPECT_FALSE(cache.Contains(104));
  EXPECT_TRUE(cache.Contains(100));
  EXPECT_TRUE(stored.empty());

  // A modified entry is written back before it goes.
  for (uint32_t c = 105; c < 1100; ++c) ASSERT_TRUE(cache.Copy(c, copy));
  // Using 105 to 1099 made 100 the oldest. Contains does not count as a use, or 101 would go
  // before it.
  ASSERT_TRUE(cache.Load(5002));
  EXPECT_FALSE(cache.Contains(100));
  ASSERT_EQ(stored.count(100), 1u);
  EXPECT_EQ(stored[100].count(u"dirty"), 1u);
}

TEST_F(ItemDetailCacheTest, FailedWriteBackKeepsTheChange) {
  Fill(1, 1000);
  ASSERT_TRUE(cache.Put(u"x", 1, Record(u"x")));
  ItemDetailCacheEntry copy;
  // Leaves the modified entry 1 first in line for eviction.
  for (uint32_t c = 2; c <= 1000; ++c) ASSERT_TRUE(cache.Copy(c, copy));
  refuseWrites = true;
  EXPECT_FALSE(cache.WriteBack(1));
  EXPECT_TRUE(cache.Peek(1)->modified);
  ASSERT_TRUE(cache.Load(2000));  // 1 cannot be written, so 2 makes room
  EXPECT_TRUE(cache.Contains(1));
  EXPECT_FALSE(cache.Contains(2));
  cache.Trim();
  EXPECT_EQ(cache.Size(), 1u);  // only the unwritten entry stays
  EXPECT_FALSE(cache.WriteBackAll());
  refuseWrites = false;
  EXPECT_TRUE(cache.WriteBackAll());
  EXPECT_FALSE(cache.Peek(1)->modified);
  EXPECT_EQ(stored[1].count(u"x"), 1u);
}

TEST_F(ItemDetailCacheTest, TrimDropAndPinning) {
  Fill(1, 3);
  ASSERT_TRUE(cache.Put(u"p", 2, Record(u"p")));
  ASSERT_TRUE(cache.Pin(3));
  // Empties the cache except for the pinned entry; 2 is written on its way out.
  cache.Trim();
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_TRUE(cache.Contains(3));
  EXPECT_EQ(stored[2].count(u"p"), 1u);
  cache.Unpin(3);
  EXPECT_EQ(cache.RecencyOrder().back(), 3u);
  ASSERT_TRUE(cache.Put(u"lost", 3, Record(u"lost")));
  cache.DropAll();  // discards unwritten changes
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_TRUE(cache.RecencyOrder().empty());
  EXPECT_EQ(stored.count(3), 0u);
  Fill(1, 2);
  cache.Drop(1);
  EXPECT_EQ(cache.RecencyOrder(), std::vector<uint32_t>{2});
}
