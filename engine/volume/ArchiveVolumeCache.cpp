// The write-back cache of deciphered clusters, the direct transfers past it, and byte ranges read and written
// through either.
#include "engine/volume/ArchiveVolume.h"

#include <algorithm>
#include <cstring>

#include "engine/volume/ArchiveVolumeShared.h"
#include "engine/volume/ClusterCipherWorkers.h"

namespace {

// Upper limit on the removed entries that Remove keeps for reuse, so that a full cache, where each
// insertion follows an eviction, need not free and allocate a cluster buffer every time.
constexpr size_t kSpareEntries = 64;

}  // namespace

// ---- cache ----

ArchiveVolume::CacheEntry* ArchiveVolume::Find(uint32_t n) {
  // A lookup leaves the recency order alone; callers that use the bytes call Touch themselves.
  auto it = cache_.find(n);
  return it == cache_.end() ? nullptr : it->second.get();
}

// Asks the entry itself, because dirtyList_ may still name clusters that were written or dropped
// since.
bool ArchiveVolume::IsCachedDirty(uint32_t n) const {
  auto it = cache_.find(n);
  return it != cache_.end() && it->second->dirty;
}

// Takes the entry out of the recency list only. A missing neighbour means the entry was at that
// end, so lruHead_ or lruTail_ moves instead. The map still owns the entry, and Touch links it in
// again.
void ArchiveVolume::Unlink(CacheEntry* e) {
  (e->prev ? e->prev->next : lruHead_) = e->next;
  (e->next ? e->next->prev : lruTail_) = e->prev;
  e->prev = e->next = nullptr;
}

void ArchiveVolume::Touch(CacheEntry* e) {
  if (lruTail_ == e) return;
  Unlink(e);
  e->prev = lruTail_;
  (lruTail_ ? lruTail_->next : lruHead_) = e;
  lruTail_ = e;
}

// Changes not yet written are lost here, so callers that need them write them first. The cluster's
// number may stay in dirtyList_, and `e` must not be used afterwards: it is either parked in
// spare_ or freed by the erase.
void ArchiveVolume::Remove(CacheEntry* e) {
  Unlink(e);
  auto it = cache_.find(e->cluster);
  if (spare_.size() < kSpareEntries) spare_.push_back(std::move(it->second));
  cache_.erase(it);
}

// Cluster n must not be cached yet: emplace would keep the entry already there, and `e` would
// point to one the map does not own. The new entry's bytes are undefined (fresh memory or a reused
// entry's old content), so the caller fills them or calls Remove.
ArchiveVolume::CacheEntry* ArchiveVolume::Insert(uint32_t n) {
  if (cache_.size() >= kClusterCacheCapacity && !EvictCluster()) return nullptr;
  std::unique_ptr<CacheEntry> entry;
  if (!spare_.empty()) {
    entry = std::move(spare_.back());
    spare_.pop_back();
  } else {
    entry = std::make_unique<CacheEntry>();
    entry->data = std::make_unique_for_overwrite<uint8_t[]>(kClusterSize);
  }
  entry->cluster = n;
  entry->dirty = false;
  CacheEntry* e = entry.get();
  cache_.emplace(n, std::move(entry));
  e->prev = lruTail_;
  (lruTail_ ? lruTail_->next : lruHead_) = e;
  lruTail_ = e;
  return e;
}

// The cluster number is the cipher's sector, so a cluster's image deciphers correctly only under
// the number it was enciphered for.
bool ArchiveVolume::EncipherTo(const uint8_t* plain, uint32_t n, uint8_t* out) {
  return dataCipher->EncryptInto(plain, kClusterSize, n, out);
}

bool ArchiveVolume::DecipherCluster(const uint8_t* raw, uint32_t n, uint8_t* out) {
  return dataCipher->DecryptInto(raw, kClusterSize, n, out);
}

bool ArchiveVolume::CipherClusters(bool encrypt, uint32_t count, const ClusterPlace& place) {
  if (!workers_) workers_ = std::make_unique<ClusterCipherWorkers>();
  // The workers split 0..count-1 into ranges and call this with a cipher for each. `place` may
  // therefore run on several threads at once and must only read what it shares. A range stops at
  // its first failure.
  return workers_->Run(*dataCipher, count, [&](ArchiveCipher& cipher, uint32_t begin, uint32_t end) {
    for (uint32_t k = begin; k < end; ++k) {
      const uint8_t* in = nullptr;
      uint8_t* out = nullptr;
      uint32_t sector = 0;
      place(k, in, out, sector);
      if (!(encrypt ? cipher.EncryptInto(in, kClusterSize, sector, out)
                    : cipher.DecryptInto(in, kClusterSize, sector, out))) {
        return false;
      }
    }
    return true;
  });
}

bool ArchiveVolume::EncipherEntries(CacheEntry* const* entries, size_t count, uint8_t* out) {
  return CipherClusters(true, static_cast<uint32_t>(count),
                        [&](uint32_t k, const uint8_t*& in, uint8_t*& to, uint32_t& sector) {
                          in = entries[k]->data.get();
                          to = out + static_cast<size_t>(k) * kClusterSize;
                          // The sector comes from the entry and not from its position, so the
                          // output is right for whichever clusters the entries hold.
                          sector = entries[k]->cluster;
                        });
}

// `in` and `out` may be the same buffer, as ReadClustersDirect uses it to decipher in place.
bool ArchiveVolume::CipherRange(bool encrypt, const uint8_t* in, uint8_t* out, uint32_t first, uint32_t count) {
  return CipherClusters(encrypt, count, [&](uint32_t k, const uint8_t*& from, uint8_t*& to, uint32_t& sector) {
    from = in + static_cast<size_t>(k) * kClusterSize;
    to = out + static_cast<size_t>(k) * kClusterSize;
    sector = first + k;
  });
}

// Goes past the cache: a cached copy of the cluster is neither updated nor marked clean, which is
// left to the caller.
bool ArchiveVolume::WriteClusterRaw(const uint8_t* enciphered, uint32_t n) {
  if (!IsCluster(n)) return false;
  return WriteAt(ClusterOffset(ClusterCount(), n), enciphered, kClusterSize);
}

bool ArchiveVolume::LoadCluster(uint32_t n) {
  if (!IsCluster(n)) return false;
  if (Find(n)) return true;
  CacheEntry* e = Insert(n);  // may evict, which uses the scratch buffer
  if (!e) return false;
  // The entry is already findable at this point, so a failed read or decipherment must remove it,
  // or its undefined bytes would later be served as the cluster's content.
  if (!ReadClusterImages(n, 1, scratch_.data()) || !DecipherCluster(scratch_.data(), n, e->data.get())) {
    Remove(e);
    return false;
  }
  return true;
}

bool ArchiveVolume::ReadClusterCached(uint8_t* out, uint32_t n) {
  if (!LoadCluster(n)) return false;
  CacheEntry* e = Find(n);
  std::memcpy(out, e->data.get(), kClusterSize);
  Touch(e);
  return true;
}

bool ArchiveVolume::WriteClusterCached(const uint8_t* in, uint32_t n) {
  if (!IsCluster(n) || !Writable()) return false;
  CacheEntry* e = Find(n);
  // A whole-cluster write replaces the old content entirely, so a miss need not read it.
  if (!e && !(e = Insert(n))) return false;
  std::memcpy(e->data.get(), in, kClusterSize);
  MarkDirty(e, 0, kClusterSize);
  Touch(e);
  return true;
}

bool ArchiveVolume::FlushCluster(uint32_t n) {
  CacheEntry* e = Find(n);
  if (!e || !e->dirty) return true;
  // The disk's table uses this cluster, so a kill in the middle of a lone overwrite would damage
  // live data; the commit takes it through the journal with everything else pending.
  if (OnDisk(n)) return Commit(false);  // an overwrite in place is never done alone
  if (!EncipherTo(e->data.get(), n, scratch_.data()) || !WriteClusterRaw(scratch_.data(), n)) return false;
  e->dirty = false;
  // No table on the disk names this cluster yet, so it could be written at once, but it has not
  // been synced; the flag records that.
  unsyncedFresh_ = true;
  return true;
}

// Makes room by removing the least recently used entry, after writing it if it is dirty. The entry
// is still used after Commit or WriteBack returns, so neither may remove it from the cache.
bool ArchiveVolume::EvictCluster() {
  CacheEntry* e = lruHead_;
  if (!e) return true;
  if (e->dirty && OnDisk(e->cluster)) {
    // A cluster in use on the disk is overwritten only together with everything pending.
    if (!Commit(false)) return false;
  } else if (e->dirty) {
    // Sequential writes leave the next least recently used clusters dirty and adjacent: written back together
    // (and kept cached, clean), they cost one write instead of one each.
    std::vector<CacheEntry*> run{e};
    // With 40, 41 and 42 dirty, adjacent and next in line, and 43 clean, the run is 40 to 42. One
    // write covers all three, only 40 is removed, and 41 and 42 can later go without a write.
    for (CacheEntry* next = e->next; next && run.size() < kBatchClusters && next->dirty && !OnDisk(next->cluster) &&
                                     next->cluster == run.back()->cluster + 1;
         next = next->next) {
      run.push_back(next);
    }
    // A dirty cluster that cannot be written stays cached: its data is never dropped silently.
    if (!WriteBack(run)) return false;
    unsyncedFresh_ = true;
  }
  Remove(e);
  return true;
}

bool ArchiveVolume::LoadClusters(uint32_t first, uint32_t last) {
  // Misses in a range are read with one transfer per stretch of uncached clusters.
  std::vector<uint8_t>& batch = loadBuffer_;
  for (uint32_t n = first; n <= last;) {
    if (Find(n)) {
      ++n;
      continue;
    }
    // Stretches the miss up to the next cached cluster, the end of the range or the batch limit.
    // For 5 to 12 with 8 cached, the first stretch is 5 to 7 and the next starts at 9.
    uint32_t end = n;
    while (end < last && end - n + 1 < kBatchClusters && !Find(end + 1)) ++end;
    const uint32_t count = end - n + 1;
    if (count == 1) {
      if (!LoadCluster(n)) return false;
      ++n;
      continue;
    }
    batch.resize(static_cast<size_t>(count) * kClusterSize);
    // Read before anything is inserted, so a failed read leaves the cache as it was for this
    // stretch.
    if (!ReadClusterImages(n, count, batch.data())) return false;
    std::vector<CacheEntry*> entries;
    entries.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
      // May evict, and thereby write other clusters back; that uses writeBackBuffer_, so the
      // images waiting in `batch` survive.
      CacheEntry* e = Insert(n + k);
      if (!e) break;
      entries.push_back(e);
    }
    const bool deciphered =
        entries.size() == count &&
        CipherClusters(false, count, [&](uint32_t k, const uint8_t*& in, uint8_t*& out, uint32_t& sector) {
          in = batch.data() + static_cast<size_t>(k) * kClusterSize;
          out = entries[k]->data.get();
          sector = n + k;
        });
    if (!deciphered) {
      // Every entry of this stretch goes, since some may hold undefined bytes. Stretches loaded
      // earlier in the call stay cached.
      for (CacheEntry* e : entries) Remove(e);
      return false;
    }
    n = end + 1;
  }
  return true;
}

// Sorting turns scattered entries into runs: 9, 4, 5 become one write for 4 and 5 and another for
// 9. The caller's vector is reordered. These are plain writes in place, so EvictCluster passes
// only clusters the disk's table does not use.
bool ArchiveVolume::WriteBack(std::vector<CacheEntry*>& dirty) {
  std::sort(dirty.begin(), dirty.end(), [](CacheEntry* a, CacheEntry* b) { return a->cluster < b->cluster; });
  std::vector<uint8_t>& batch = writeBackBuffer_;
  size_t i = 0;
  while (i < dirty.size()) {
    size_t j = i + 1;
    while (j < dirty.size() && j - i < kBatchClusters && dirty[j]->cluster == dirty[j - 1]->cluster + 1) ++j;
    batch.resize((j - i) * kClusterSize);
    if (!EncipherEntries(dirty.data() + i, j - i, batch.data())) return false;
    if (!WriteAt(ClusterOffset(ClusterCount(), dirty[i]->cluster), batch.data(), batch.size())) return false;
    // Marked clean only once their batch is written, so after a failure the remaining entries are
    // still dirty and keep their data.
    for (size_t k = i; k < j; ++k) dirty[k]->dirty = false;
    i = j;
  }
  return true;
}

bool ArchiveVolume::FlushCache() {
  // Direct transfers call this every time: without a dirty cluster there is no commit (and header blocks set
  // ahead of a rewrite stay unwritten).
  bool pending = false;
  // The list can name clusters that are clean or gone by now, so its being non-empty does not
  // prove that a commit is needed.
  for (size_t i = 0; !pending && i < dirtyList_.size(); ++i) pending = IsCachedDirty(dirtyList_[i]);
  if (pending && !Commit(false)) return false;
  while (lruHead_) Remove(lruHead_);
  dirtyList_.clear();
  return true;
}

void ArchiveVolume::DiscardCache() {
  while (lruHead_) Remove(lruHead_);
  dirtyList_.clear();
  // Remove has just parked entries here, whose buffers still hold deciphered bytes; clearing the
  // list releases them too.
  spare_.clear();
}

void ArchiveVolume::DropCachedCluster(uint32_t n) {
  // A dirty cluster is dropped without being written.
  if (CacheEntry* e = Find(n)) Remove(e);
}

// Does not look in the cache, so a dirty cached copy would be newer than what this returns;
// ReadClusterDirect and ReadBytes flush first for that reason.
bool ArchiveVolume::ReadClustersDirect(uint32_t first, uint32_t count, uint8_t* out) {
  if (!IsCluster(first) || !IsCluster(first + count - 1)) return false;
  if (!ReadClusterImages(first, count, out)) return false;
  return CipherRange(false, out, out, first, count);
}

bool ArchiveVolume::ReadClusterPart(uint32_t n, uint64_t from, uint64_t take, uint8_t* out) {
  if (!IsCluster(n) || take == 0 || from + take > kClusterSize) return false;
  const CipherPart part = dataCipher->PartOf(kClusterSize, from, from + take);
  const uint64_t start = ClusterOffset(ClusterCount(), n);
  // Read on to the cluster's end, so that it is checked against the file's end as a whole cluster's read is (a
  // longer read costs less here than a second call to learn the file's length).
  const uint64_t length = kClusterSize - part.read;
  uint64_t got = 0;
  // The bytes land in the scratch buffer at their own offsets within the cluster, which is where
  // DecryptPart and the copy below look for them.
  if (!ReadAt(start + part.read, scratch_.data() + part.read, length, &got)) return false;
  // ReadAt fills what lies past the file's end with zeros, which would decipher to noise that
  // passes for data. A short read is therefore an error for a cluster the disk's table uses,
  // unless the held journal has it whole.
  if (isOpen && got < length && OnDisk(n) && !(held_ && ClusterHeld(n, FileLength()))) {
    SetLastErrorId(kIdsClusterPastEnd);
    return false;
  }
  if (!dataCipher->DecryptPart(scratch_.data(), part, n)) return false;
  std::memcpy(out, scratch_.data() + from, take);
  return true;
}

// Enciphers into directBuffer_, so `plain` stays untouched, and a long range needs only one batch
// of extra memory. A failure can leave earlier batches already written.
bool ArchiveVolume::WriteClustersDirect(uint32_t first, uint32_t count, const uint8_t* plain) {
  if (!IsCluster(first) || !IsCluster(first + count - 1)) return false;
  std::vector<uint8_t>& batch = directBuffer_;
  batch.resize(static_cast<size_t>(std::min(count, kStreamBatchClusters)) * kClusterSize);
  for (uint32_t done = 0; done < count;) {
    const uint32_t step = std::min(count - done, kStreamBatchClusters);
    if (!CipherRange(true, plain + static_cast<size_t>(done) * kClusterSize, batch.data(), first + done, step)) {
      return false;
    }
    if (!WriteAt(ClusterOffset(ClusterCount(), first + done), batch.data(), static_cast<uint64_t>(step) * kClusterSize)) {
      return false;
    }
    done += step;
  }
  return true;
}

bool ArchiveVolume::ReadClusterDirect(uint8_t* out, uint32_t n) {
  return FlushCache() && ReadClustersDirect(n, 1, out);
}

// ---- byte ranges ----

bool ArchiveVolume::ClusterSpan(uint64_t offset, uint64_t length, uint32_t& first, uint32_t& last) const {
  const uint64_t d = DataOffset();
  if (length == 0 || offset < d) return false;
  const uint64_t a = (offset - d) / kClusterSize + kFirstCluster;
  // Uses the last byte, not the end, so a range that stops on a cluster boundary does not reach
  // into the next one. With 16 KiB clusters, 1000 bytes from 16000 into the data area end at byte
  // 16999 and span clusters 2 and 3.
  const uint64_t b = (offset + length - 1 - d) / kClusterSize + kFirstCluster;
  // Compared in 64 bits, before the narrowing below could wrap an offset far past the end into a
  // valid cluster number.
  if (b >= ClusterCount()) return false;
  first = static_cast<uint32_t>(a);
  last = static_cast<uint32_t>(b);
  return true;
}

bool ArchiveVolume::ReadBytesCached(uint64_t offset, uint8_t* out, uint64_t length) {
  if (length == 0) return true;
  uint32_t first, last;
  if (!ClusterSpan(offset, length, first, last)) return false;
  uint64_t pos = offset;
  for (uint32_t n = first; n <= last; ++n) {
    const uint64_t start = ClusterOffset(ClusterCount(), n);
    const uint64_t from = pos - start;
    // For 1000 bytes that start 16000 into a 16 KiB cluster, the first pass takes the 384 left
    // there and the second the other 616.
    const uint64_t take = std::min<uint64_t>(kClusterSize - from, offset + length - pos);
    CacheEntry* e = Find(n);
    if (!e) {
      // Never more than the cache holds at once, so a loaded cluster is not evicted before it is copied.
      if (!LoadClusters(n, std::min<uint32_t>(last, n + kBatchClusters - 1))) return false;
      e = Find(n);
    }
    std::memcpy(out + (pos - offset), e->data.get() + from, take);
    Touch(e);
    pos += take;
  }
  return true;
}

bool ArchiveVolume::ReadBytes(uint64_t offset, uint8_t* out, uint64_t length) {
  if (length == 0) return true;
  uint32_t first, last;
  // The flush brings dirty clusters to the file, where the direct reads below can see them, and
  // empties the cache.
  if (!ClusterSpan(offset, length, first, last) || !FlushCache()) return false;
  std::vector<uint8_t>& batch = rangeBuffer_;
  uint64_t pos = offset;
  for (uint32_t n = first; n <= last;) {
    const uint32_t step = std::min(last - n + 1, kBatchClusters);
    batch.resize(static_cast<size_t>(step) * kClusterSize);
    if (!ReadClustersDirect(n, step, batch.data())) return false;
    // Non-zero in the first step at most: each later step starts on a cluster boundary.
    const uint64_t from = pos - ClusterOffset(ClusterCount(), n);
    const uint64_t take = std::min<uint64_t>(batch.size() - from, offset + length - pos);
    std::memcpy(out + (pos - offset), batch.data() + from, take);
    pos += take;
    n += step;
  }
  return true;
}

bool ArchiveVolume::WriteBytesCached(uint64_t offset, const uint8_t* in, uint64_t length, bool onlyChanges) {
  if (length == 0) return true;
  if (!Writable()) return false;
  uint32_t first, last;
  if (!ClusterSpan(offset, length, first, last)) return false;
  uint64_t pos = offset;
  for (uint32_t n = first; n <= last; ++n) {
    const uint64_t start = ClusterOffset(ClusterCount(), n);
    const uint64_t from = pos - start;
    const uint64_t take = std::min<uint64_t>(kClusterSize - from, offset + length - pos);
    // Only a cached cluster is compared here. An uncached one that is wholly covered is written
    // without a comparison, which would cost a read.
    CacheEntry* same = onlyChanges ? Find(n) : nullptr;
    if (same && std::memcmp(same->data.get() + from, in + (pos - offset), take) == 0) {
      Touch(same);
    } else if (take == kClusterSize) {
      if (!WriteClusterCached(in + (pos - offset), n)) return false;
    } else {
      // A partly covered cluster must be loaded first, because its other bytes are kept and
      // enciphered again with the new ones.
      if (!LoadCluster(n)) return false;
      CacheEntry* e = Find(n);
      if (!onlyChanges || std::memcmp(e->data.get() + from, in + (pos - offset), take) != 0) {
        std::memcpy(e->data.get() + from, in + (pos - offset), take);
        // Marks just the bytes written, from which ChangedImageSpan can tell how much of the
        // enciphered image may differ.
        MarkDirty(e, static_cast<uint32_t>(from), static_cast<uint32_t>(from + take));
      }
      Touch(e);
    }
    pos += take;
  }
  return true;
}

bool ArchiveVolume::WriteBytes(uint64_t offset, const uint8_t* in, uint64_t length) {
  if (length == 0) return true;
  uint32_t first, last;
  if (!ClusterSpan(offset, length, first, last) || !FlushCache()) return false;
  // Holds the plain bytes while WriteClustersDirect enciphers into directBuffer_; sharing one
  // buffer would overwrite the source.
  std::vector<uint8_t>& batch = rangeBuffer_;
  uint64_t pos = offset;
  for (uint32_t n = first; n <= last;) {
    const uint32_t step = std::min(last - n + 1, kBatchClusters);
    batch.resize(static_cast<size_t>(step) * kClusterSize);
    const uint64_t from = pos - ClusterOffset(ClusterCount(), n);
    const uint64_t take = std::min<uint64_t>(batch.size() - from, offset + length - pos);
    // Partly covered clusters at either end keep their other bytes.
    if (from != 0 && !ReadClustersDirect(n, 1, batch.data())) return false;
    if ((from + take) % kClusterSize != 0) {
      // The cluster, counted within the step, that holds the last byte written. It is read unless
      // it is also the first one and was read just above: with `from` 100 and `take` 50 both are
      // cluster 0, and one read serves.
      const uint32_t lastInStep = static_cast<uint32_t>((from + take - 1) / kClusterSize);
      if (!(lastInStep == 0 && from != 0) &&
          !ReadClustersDirect(n + lastInStep, 1, batch.data() + static_cast<size_t>(lastInStep) * kClusterSize)) {
        return false;
      }
    }
    std::memcpy(batch.data() + from, in + (pos - offset), take);
    // Rounds up to whole clusters: `from` 16000 and `take` 1000 end at 17000, so two 16 KiB
    // clusters are written.
    const uint32_t written = static_cast<uint32_t>((from + take + kClusterSize - 1) / kClusterSize);
    if (!WriteClustersDirect(n, written, batch.data())) return false;
    pos += take;
    n += step;
  }
  return true;
}
