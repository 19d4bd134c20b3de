/*
 * Keeps a bitmap in which a set bit is a cluster in use, and hands out the lowest free runs first.
 * Allocate collects such runs, turns to Grow when they run out, and has the volume link the
 * finished chain; ReleaseRuns undoes this, freeing at once or, under deferFrees, parking runs in
 * deferred_ until CommitFrees or a rebuild. The bitmap must cover the table's current size, so
 * ResizeBitmap comes before new clusters are marked.
 */
#include "engine/volume/ClusterAllocator.h"

#include <algorithm>
#include <bit>

#include "engine/volume/ArchiveVolume.h"

namespace {
uint32_t ClustersFor(uint64_t bytes) { return static_cast<uint32_t>((bytes + kClusterSize - 1) / kClusterSize); }
}  // namespace

// Bits 0 and 1 name no cluster and never count as free.
constexpr uint32_t CountedBits(size_t word) { return word == 0 ? ~3u : ~0u; }

// Set bits, without the popcount instruction that Debian's baseline CPU lacks (the library call is slow).
constexpr uint32_t CountBits(uint32_t w) {
  if (w == 0) return 0;
  if (w == ~0u) return 32;
  // Sums in pairs, nibbles and bytes, and the multiplication adds the four bytes into the top one.
  // 0xB becomes 6 (pairs of 1 and 2), then 3.
  w = w - ((w >> 1) & 0x55555555u);
  w = (w & 0x33333333u) + ((w >> 2) & 0x33333333u);
  return (((w + (w >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// Only bits that change are counted, so marking a used cluster again leaves freeCount_ right.
// lowestFree_ may stay: it is a lower bound, which setting bits cannot break.
void ClusterAllocator::SetRange(uint32_t first, uint32_t last) {
  for (uint32_t i = first; i <= last;) {
    uint32_t& w = words_[i >> 5];
    const uint32_t bit = i & 31;
    if (bit == 0 && last - i >= 31) {
      freeCount_ -= CountBits(~w & CountedBits(i >> 5));
      w = ~0u;
      if (last - i == 31) break;
      i += 32;
      continue;
    }
    if (!(w & (1u << bit)) && i >= kFirstCluster) --freeCount_;
    w |= 1u << bit;
    if (i == last) break;
    ++i;
  }
}

void ClusterAllocator::ClearRange(uint32_t first, uint32_t last) {
  first = std::max(first, kFirstCluster);
  for (uint32_t i = first; i <= last;) {
    uint32_t& w = words_[i >> 5];
    const uint32_t bit = i & 31;
    if (bit == 0 && last - i >= 31) {
      // No CountedBits mask here: first is at least kFirstCluster, so word 0 is entered past bit 0
      // and goes bit by bit.
      freeCount_ += CountBits(w);
      w = 0;
      if (last - i == 31) break;
      i += 32;
      continue;
    }
    if (w & (1u << bit)) ++freeCount_;
    w &= ~(1u << bit);
    if (i == last) break;
    ++i;
  }
  lowestFree_ = std::min(lowestFree_, first);
}

void ClusterAllocator::CreateBitmap(uint32_t bits) {
  deferred_.clear();
  bits_ = bits;
  // Bits past the count stay set, so no scan ever takes a cluster outside the table.
  words_.assign((static_cast<size_t>(bits) + 31) / 32, 0);
  // With 100 bits there are four words, and bits 4 to 31 of the last, for clusters 100 to 127, are
  // set.
  if (bits % 32) words_.back() = ~0u << (bits % 32);
  freeCount_ = bits > kFirstCluster ? bits - kFirstCluster : 0;
  lowestFree_ = kFirstCluster;
}

void ClusterAllocator::ResizeBitmap(uint32_t bits) {
  if (bits <= bits_) return;
  words_.resize((static_cast<size_t>(bits) + 31) / 32, 0);
  const uint32_t old = bits_;
  bits_ = bits;
  // This must come before the loop below, which stops at the new end: growing from 100 to 110
  // stays in one word, where clusters 100 to 109 are cleared and the tail from 110 stays set.
  if (bits % 32) words_.back() |= ~0u << (bits % 32);
  // New clusters are free; the word that held the old end had its tail bits set.
  for (uint32_t i = std::max(old, kFirstCluster); i < bits && (i & 31); ++i) {
    if (words_[i >> 5] & (1u << (i & 31))) {
      words_[i >> 5] &= ~(1u << (i & 31));
    }
  }
  freeCount_ += bits - std::max(old, kFirstCluster);
  lowestFree_ = std::min(lowestFree_, std::max(old, kFirstCluster));
}

// Ends with every cluster used and freeCount_ back at zero, so that Rebuild counts each free run
// once as it clears it.
void ClusterAllocator::Reset() {
  CreateBitmap(volume_.ClusterCount());
  if (bits_ > 0) SetRange(0, bits_ - 1);
}

void ClusterAllocator::Rebuild() {
  deferred_.clear();
  Reset();
  const std::vector<uint32_t>& fat = volume_.fat;
  const std::vector<uint32_t>& committed = volume_.CommittedFat();
  const uint32_t n = bits_;
  // Under deferFrees a cluster must be free in the committed table too; one past that table's end
  // has no committed use to protect.
  auto isFree = [&](uint32_t i) {
    return fat[i] == kFatFree && (!deferFrees || i >= committed.size() || committed[i] == kFatFree);
  };
  for (uint32_t i = kFirstCluster; i < n;) {
    if (!isFree(i)) {
      ++i;
      continue;
    }
    uint32_t j = i;
    while (j + 1 < n && isFree(j + 1)) ++j;
    AddFreeRun({i, j});
    i = j + 1;
  }
  lowestFree_ = kFirstCluster;
}

void ClusterAllocator::CommitFrees() {
  if (deferred_.size() > kDeferredRunLimit) {
    Rebuild();
    return;
  }
  const std::vector<uint32_t>& fat = volume_.fat;
  const std::vector<uint32_t>& committed = volume_.CommittedFat();
  const auto isFree = [&](uint32_t i) {
    return i < bits_ && i < fat.size() && fat[i] == kFatFree && (i >= committed.size() || committed[i] == kFatFree);
  };
  // Either table may still name part of a released run, so only the stretches free in both are
  // cleared. A cluster released twice counts once, as ClearRange counts only set bits.
  for (const ClusterRun& r : deferred_) {
    for (uint32_t i = r.first; i <= r.last && i < bits_;) {
      if (!isFree(i)) {
        ++i;
        continue;
      }
      uint32_t j = i;
      while (j < r.last && isFree(j + 1)) ++j;
      ClearRange(i, j);
      i = j + 1;
    }
  }
  deferred_.clear();
}

bool ClusterAllocator::AddFreeRun(const ClusterRun& run) {
  if (run.last < run.first) return true;
  if (run.first < kFirstCluster || run.last >= bits_) return false;
  ClearRange(run.first, run.last);
  return true;
}

ClusterRun ClusterAllocator::TakeFirstRun(uint32_t limit) {
  if (freeCount_ == 0) return {};
  const size_t words = words_.size();
  size_t w = lowestFree_ >> 5;
  uint32_t start = 0;
  for (; w < words; ++w) {
    uint32_t free = ~words_[w];
    if (w == 0) free &= ~3u;  // clusters 0 and 1
    // With lowestFree_ at 70 the scan starts in word 2 and skips bits 0 to 5; if bit 9 is the
    // first clear one, the run starts at cluster 73.
    if (w == (lowestFree_ >> 5)) free &= ~0u << (lowestFree_ & 31);
    if (free) {
      start = static_cast<uint32_t>(w * 32 + std::countr_zero(free));
      break;
    }
  }
  if (w == words) {
    lowestFree_ = bits_;
    return {};
  }
  // Only as far as the limit: marking a long free run used and giving its tail back cost time in proportion
  // to the free space.
  const uint32_t stop = static_cast<uint32_t>(std::min<uint64_t>(bits_, uint64_t{start} + std::max(limit, 1u)));
  uint32_t end = start;
  while (end + 1 < stop) {
    const uint32_t next = end + 1;
    const uint32_t word = words_[next >> 5];
    if ((next & 31) == 0 && word == 0) {
      end = std::min(next + 31, stop - 1);
      continue;
    }
    if (word & (1u << (next & 31))) break;
    end = next;
  }
  SetRange(start, end);
  // The run began at the lowest free cluster, so nothing up to its end is free any more.
  lowestFree_ = end + 1;
  return {start, end};
}

// Keeps the first `keep` clusters and returns the bytes freed: 10 to 19 with keep 4 becomes 10 to
// 13, and 14 to 19 are freed. A keep that covers the whole run changes nothing and returns 0.
uint64_t ClusterAllocator::SplitRun(uint32_t keep, ClusterRun& run) {
  const uint64_t a = static_cast<uint64_t>(run.first) + keep;
  if (a > run.last) return 0;
  const uint32_t oldLast = run.last;
  run.last = static_cast<uint32_t>(a - 1);
  const uint32_t high = volume_.HighWaterCluster();
  if (high <= kRootCluster || oldLast == high) volume_.SetHighWaterCluster(static_cast<uint32_t>(a - 1));
  const ClusterRun tail{static_cast<uint32_t>(a), oldLast};
  AddFreeRun(tail);
  return tail.ByteSize();
}

void ClusterAllocator::ReleaseRuns(ClusterRuns& runs) {
  const ClusterRun* top = nullptr;
  for (const ClusterRun& r : runs) {
    if (r.Length() == 0) continue;
    if (!deferFrees) AddFreeRun(r);
    else deferred_.push_back(r);
    if (!top || r.last > top->last) top = &r;
  }
  // The mark drops only if the topmost released run reached it, or if it was no higher than the
  // root cluster. The cluster below that run is not checked for use, so the new mark may name a
  // free one.
  if (top) {
    const uint32_t high = volume_.HighWaterCluster();
    if (top->last == high || high <= kRootCluster) volume_.SetHighWaterCluster(top->first - 1);
  }
  for (const ClusterRun& r : runs) {
    if (r.Length() != 0) volume_.FreeRun(r);
  }
  runs.clear();
}

// Appends to `runs` and returns the bytes added, rounded up to whole clusters, or 0 on failure.
// For 70000 bytes five 16 KiB clusters are needed; if three are free, Grow is asked for the
// missing 20848 bytes and supplies two, and 81920 is returned.
uint64_t ClusterAllocator::Allocate(uint64_t bytes, ClusterRuns& runs) {
  if (bytes == 0) return 0;
  const uint64_t needed = ClustersFor(bytes);
  const size_t startCount = runs.size();
  const uint32_t startHigh = volume_.HighWaterCluster();
  auto raiseHigh = [&](uint32_t last) {
    if (last > volume_.HighWaterCluster()) volume_.SetHighWaterCluster(last);
  };
  uint64_t taken = 0;  // clusters
  while (!IsEmpty()) {
    ClusterRun r = TakeFirstRun(static_cast<uint32_t>(std::min<uint64_t>(needed - taken, UINT32_MAX)));
    if (r.Length() == 0) break;
    taken += r.Length();
    if (taken >= needed) {
      runs.push_back(r);
      volume_.LinkRuns(runs);
      raiseHigh(r.last);
      return needed * kClusterSize;
    }
    runs.push_back(r);
    raiseHigh(r.last);
  }
  const uint64_t missing = bytes - std::min(bytes, taken * kClusterSize);
  ClusterRun grown;
  const uint64_t got = Grow(missing, grown);
  if (got < missing) {
    // Undo this call's runs; the chain that was being extended keeps its own links.
    for (size_t k = startCount; k < runs.size(); ++k) {
      // Back to the bitmap even under deferFrees: these clusters were free when the call began.
      AddFreeRun(runs[k]);
      volume_.FreeRun(runs[k]);
    }
    runs.resize(startCount);
    if (!runs.empty()) volume_.LinkRuns(runs);
    volume_.SetHighWaterCluster(startHigh);
    return 0;
  }
  runs.push_back(grown);
  volume_.LinkRuns(runs);
  raiseHigh(grown.last);
  return taken * kClusterSize + got;
}

// Never shrinks a chain; when it returns 0, Allocate has restored the runs it was given.
uint64_t ClusterAllocator::Reallocate(uint64_t bytes, ClusterRuns& runs) {
  const uint64_t capacity = RunsByteSize(runs);
  if (capacity >= bytes) return capacity;
  const uint64_t got = Allocate(bytes - capacity, runs);
  return got == 0 ? 0 : capacity + got;
}

uint64_t ClusterAllocator::Grow(uint64_t bytes, ClusterRun& out) {
  out = {};
  const uint32_t count = volume_.ClusterCount();
  if (bytes == 0 || count < 3) return 0;  // a table without clusters never grows
  // At least a quarter more each time, so that filling a large archive moves its data area a few times rather
  // than once per 4 GiB; the new clusters cost no disk space until they are written.
  const uint64_t amortised = std::max<uint64_t>(bytes, static_cast<uint64_t>(count / 4) * kClusterSize);
  // With 1000 clusters and 10 needed, 250 more are tried first, then just the 10. If the table
  // reaches 1250, `out` is 1000 to 1009 and the rest stays free for later calls; linking `out` is
  // left to the caller.
  if (!volume_.Resize(GrowthSize(count, amortised)) && !volume_.Resize(GrowthSize(count, bytes))) return 0;
  const uint32_t grown = volume_.ClusterCount();
  const uint64_t needed = ClustersFor(bytes);
  if (grown <= count || grown - count < needed) return 0;
  ResizeBitmap(grown);
  out = {count, static_cast<uint32_t>(count + needed - 1)};
  SetRange(out.first, out.last);
  return needed * kClusterSize;
}

bool ClusterAllocator::ResizeArchive(uint64_t requestedSize, const ArchiveVolume::MoveProgress& moved) {
  if (!volume_.Resize(requestedSize, moved)) return false;
  // ResizeBitmap ignores a smaller count, so a shrink needs the full rebuild.
  Rebuild();
  return true;
}
