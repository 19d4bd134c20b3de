// A commit: the changed header, table and clusters go through the journal, which is then applied to the archive.
#include "engine/volume/ArchiveVolume.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/volume/ArchiveVolumeShared.h"
#include "engine/volume/VolumeJournal.h"

namespace {

constexpr size_t kFreshInJournal = 256;  // up to 4 MiB of new clusters travel in the journal (one sync less)

}  // namespace

void ArchiveVolume::ChangedImageSpan(const CacheEntry& e, uint32_t& from, uint32_t& to) const {
  const ArchiveCipher& c = *dataCipher;
  const bool blockwise = c.key.empty() || c.mode == kCipherAes256Xts || c.mode == kCipherBlowfish64;
  constexpr uint32_t kGrain = 16;
  from = blockwise ? e.dirtyFrom / kGrain * kGrain : 0;
  to = blockwise ? std::min<uint32_t>(kClusterSize, (e.dirtyTo + kGrain - 1) / kGrain * kGrain) : kClusterSize;
}

bool ArchiveVolume::NothingToCommit() {
  if (headerDirty || superblockDirty || (!fatStale && fat != committedFat_)) return false;
  for (uint32_t c : dirtyList_) {
    if (IsCachedDirty(c)) return false;
  }
  return true;
}

bool ArchiveVolume::Commit(bool withFrees, bool inBackground) {
  if (!isOpen) return true;
  if (readOnly) return !Refused() && (NothingToCommit() || Writable());
  // A commit goes after the one before it, which may still be writing.
  if (!FinishWrites() || Refused()) return false;
  // A session that changed nothing leaves the file as it found it: no stamp, no sync.
  if (!unsyncedFresh_ && NothingToCommit()) return true;
  if (!ReadFatIfStale()) return false;
  const uint32_t n = ClusterCount();
  const bool sameSize = committedFat_.size() == n;
  const size_t blockCount = (size_t{n} + kFatBlockEntries - 1) / kFatBlockEntries;
  // A table written by hand, or resized, is compared whole; otherwise only the blocks its writers marked.
  const bool whole = fatDirty || !sameSize || changedBlocks_.size() != blockCount;
  std::vector<uint32_t> stagedBlocks;  // blocks that differ from the disk's
  std::vector<uint32_t> staged;        // their entries as the commit writes them, block after block
  uint32_t highest = 0;
  for (size_t b = 0; b < blockCount; ++b) {
    if (!whole && !changedBlocks_[b]) continue;
    const size_t at = b * kFatBlockEntries, end = std::min<size_t>(n, at + kFatBlockEntries);
    const size_t base = staged.size();
    staged.insert(staged.end(), fat.begin() + at, fat.begin() + end);
    uint32_t* s = staged.data() + base;  // entry i of the table is s[i - at]
    if (!withFrees && sameSize) {
      for (size_t i = at; i < end; ++i) {
        if (s[i - at] == kFatFree && committedFat_[i] != kFatFree) s[i - at] = committedFat_[i];
      }
    }
    for (size_t i = end; i-- > std::max<size_t>(at, kFirstCluster);) {
      if (s[i - at] != kFatFree) {
        highest = std::max<uint32_t>(highest, static_cast<uint32_t>(i));
        break;
      }
    }
    if (sameSize && std::equal(s, s + (end - at), committedFat_.begin() + at)) {
      staged.resize(base);
      continue;
    }
    stagedBlocks.push_back(static_cast<uint32_t>(b));
  }
  if (highest > HighWaterCluster()) SetHighWaterCluster(highest);

  // Clusters the disk's table does not use yet can go straight to the file; the rest only through the journal.
  std::vector<CacheEntry*> fresh, inPlace;
  std::sort(dirtyList_.begin(), dirtyList_.end());
  dirtyList_.erase(std::unique(dirtyList_.begin(), dirtyList_.end()), dirtyList_.end());
  for (uint32_t c : dirtyList_) {
    CacheEntry* e = Find(c);
    if (e && e->dirty) (OnDisk(c) ? inPlace : fresh).push_back(e);
  }
  if (fresh.size() > kFreshInJournal) {
    if (!WriteBack(fresh)) return false;
    unsyncedFresh_ = true;
    fresh.clear();
  }
  inPlace.insert(inPlace.end(), fresh.begin(), fresh.end());
  std::sort(inPlace.begin(), inPlace.end(), [](CacheEntry* a, CacheEntry* b) { return a->cluster < b->cluster; });
  // New clusters must be on the disk before a table that names them can be.
  if (unsyncedFresh_ && !Sync()) return false;
  unsyncedFresh_ = false;

  JournalWriter* journal = nullptr;
  std::optional<EpochStamp> newStamp;
  if (!journalPath_.empty()) {
    if (!log_) log_ = std::make_unique<JournalWriter>(journalPath_);
    // A commit too large for what is left of the first slot goes to the second, unbounded one.
    const uint64_t records = inPlace.size() + stagedBlocks.size() + 4;
    const uint64_t bytes = inPlace.size() * uint64_t{kClusterSize} + 4ull * staged.size() + kHeaderSize +
                           kSecureBlockSize + 24 * records + 128;
    if (!log_->FitsInSlot(bytes) && !Checkpoint()) return false;
    if (log_->EpochEmpty() && !epochStamped_) {
      if (!inBackground && !StampEpoch()) return false;
      // The writer puts the stamp on the disk before the commit.
      if (inBackground) NextStamp(newStamp.emplace());
    }
    journal = log_.get();
    journal->StartCommit(stamp_);
  }
  bool any = false;
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // what the commit writes to the archive
  const auto emit = [&](uint64_t offset, const uint8_t* data, uint64_t length) {
    any = true;
    spans.emplace_back(offset, offset + length);
    if (journal) {
      journal->AddBytes(offset, data, length);
      return true;
    }
    return WriteAt(offset, data, length);
  };
  // Whatever fails from here on leaves no part of this commit in the log.
  struct RollBackUnlessDone {
    JournalWriter* journal;
    bool done = false;
    ~RollBackUnlessDone() {
      if (journal && !done) journal->RollBack();
    }
  } rollBack{journal};
  std::vector<uint8_t>& batch = writeBackBuffer_;
  // A cluster the disk holds, changed in part, needs only the changed part of its image in the log (the rest
  // enciphers as the disk has it); those are enciphered together first.
  const auto partly = [&](const CacheEntry* e) {
    uint32_t from, to;
    ChangedImageSpan(*e, from, to);
    return journal && OnDisk(e->cluster) && to - from < kClusterSize;
  };
  std::vector<CacheEntry*> partial;
  for (CacheEntry* e : inPlace) {
    if (partly(e)) partial.push_back(e);
  }
  std::vector<uint8_t>& partialImages = partialBuffer_;
  if (partialImages.size() < partial.size() * size_t{kClusterSize}) partialImages.resize(partial.size() * size_t{kClusterSize});
  for (size_t k = 0; k < partial.size(); ++k) {
    // Its blocks before the span's end encipher as they do within the whole cluster.
    uint32_t from, to;
    ChangedImageSpan(*partial[k], from, to);
    uint8_t* image = partialImages.data() + k * size_t{kClusterSize};
    if (!dataCipher->EncryptInto(partial[k]->data.get(), to, partial[k]->cluster, image)) return CipherFailed();
  }
  for (size_t i = 0, p = 0; i < inPlace.size();) {
    if (p < partial.size() && inPlace[i] == partial[p]) {
      uint32_t from, to;
      ChangedImageSpan(*inPlace[i], from, to);
      if (!emit(ClusterOffset(n, inPlace[i]->cluster) + from, partialImages.data() + p * size_t{kClusterSize} + from,
                to - from)) {
        return false;
      }
      ++p, ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < inPlace.size() && j - i < kBatchClusters && inPlace[j]->cluster == inPlace[j - 1]->cluster + 1 &&
           !(p < partial.size() && inPlace[j] == partial[p])) {
      ++j;
    }
    const uint64_t offset = ClusterOffset(n, inPlace[i]->cluster), length = (j - i) * uint64_t{kClusterSize};
    if (journal) {
      // Enciphered straight into the log's buffer.
      any = true;
      spans.emplace_back(offset, offset + length);
      if (!EncipherEntries(inPlace.data() + i, j - i, journal->AddBytesInPlace(offset, length))) return CipherFailed();
    } else {
      batch.resize(length);
      if (!EncipherEntries(inPlace.data() + i, j - i, batch.data())) return CipherFailed();
      if (!emit(offset, batch.data(), batch.size())) return false;
    }
    i = j;
  }
  if (journal) {
    if (imaged_.size() != n) {
      ForgetImaged();
      imaged_.assign(n, 0);
    }
    for (CacheEntry* e : inPlace) {
      if (!imaged_[e->cluster]) imagedList_.push_back(e->cluster);
      imaged_[e->cluster] = 1;
    }
  }
  // Changed 4 KiB blocks of the table; neighbouring ones in one record.
  std::vector<uint8_t> raw;
  for (size_t k = 0, pos = 0; k < stagedBlocks.size();) {
    size_t j = k + 1;
    while (j < stagedBlocks.size() && stagedBlocks[j] == stagedBlocks[j - 1] + 1) ++j;
    const size_t begin = size_t{stagedBlocks[k]} * kFatBlockEntries;
    const size_t end = std::min<size_t>(n, size_t{stagedBlocks[j - 1] + 1} * kFatBlockEntries);
    // Of a table the disk holds at this size, only the entries from the first to the last that differ.
    size_t lo = 0, hi = end - begin;
    if (sameSize) {
      while (lo < hi && staged[pos + lo] == committedFat_[begin + lo]) ++lo;
      while (hi > lo && staged[pos + hi - 1] == committedFat_[begin + hi - 1]) --hi;
    }
    raw.resize(4 * (hi - lo));
    for (size_t i = lo; i < hi; ++i) WriteLe32(raw.data() + 4 * (i - lo), staged[pos + i]);
    if (hi > lo && !emit(kFatOffset + 4ull * (begin + lo), raw.data(), raw.size())) return false;
    pos += end - begin;
    k = j;
  }
  if (headerDirty) {
    std::array<uint8_t, kHeaderSize> bytes = header.Bytes();
    // Whatever header was set, the stamp stays the one the journal's epoch carries.
    if (journal) {
      stamp_.Serialize(bytes.data() + kJournalStampOffset);
      bytes[kJournalExpectedOffset] = 1;
    }
    if (!emit(0, bytes.data(), kHeaderSize)) return false;
  }
  if (superblockDirty) {
    std::vector<uint8_t> enc;
    if (!EncipherSecureBlock(superblock, enc)) return CipherFailed();
    if (!emit(kSecureBlockOffset, enc.data(), kSecureBlockSize)) return false;
  }
  if (journal && any && inBackground) {
    rollBack.done = true;  // the writer rolls a failed commit back itself
    // The epoch counts as stamped only once a writer that stamps it is under way: every later write waits for it.
    if (newStamp) {
      TakeStamp(*newStamp);
      spans.emplace_back(kJournalStampOffset, kJournalStampOffset + newStamp->size());
    }
    StartWriter(std::move(spans), newStamp ? &*newStamp : nullptr);
  } else if (journal && any) {
    if (!journal->Commit()) return ChangeFailed();
    rollBack.done = true;
    // Durable from here on, in the log; the archive's own sync waits for the checkpoint.
    if (!journal->ApplyLastCommit(file)) return ChangeFailed();
    if (journal->EpochBytes() >= journalEpochBytes && !Checkpoint()) return false;
  }
  for (CacheEntry* e : inPlace) e->dirty = false;
  dirtyList_.clear();  // every dirty cluster was in it, and none is dirty now
  if (!sameSize) committedFat_.assign(n, kFatFree);
  for (size_t k = 0, pos = 0; k < stagedBlocks.size(); ++k) {
    const size_t at = size_t{stagedBlocks[k]} * kFatBlockEntries, end = std::min<size_t>(n, at + kFatBlockEntries);
    std::copy(staged.begin() + pos, staged.begin() + pos + (end - at), committedFat_.begin() + at);
    pos += end - at;
  }
  // Frees held back keep their blocks marked, so that a later commit with frees finds them.
  std::vector<uint8_t> marked(blockCount, 0);
  for (size_t b = 0; b < blockCount; ++b) {
    if (!whole && !changedBlocks_[b]) continue;
    const size_t at = b * kFatBlockEntries, end = std::min<size_t>(n, at + kFatBlockEntries);
    marked[b] = !std::equal(fat.begin() + at, fat.begin() + end, committedFat_.begin() + at);
  }
  changedBlocks_ = std::move(marked);
  fatDirty = false;
  headerDirty = superblockDirty = false;
  return true;
}
