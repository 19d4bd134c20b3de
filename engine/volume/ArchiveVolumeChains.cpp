// Chains in the cluster table, and the bytes along them: through the cache, direct, or streamed in batches.
#include "engine/volume/ArchiveVolume.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/volume/ArchiveVolumeShared.h"

// ---- cluster table ----

bool ArchiveVolume::CheckRuns(const ClusterRuns& runs) const {
  // Both ends of a run are inclusive, and first <= last < ClusterCount() bounds first from above
  // as well. An empty list passes, so callers that need at least one run must test for that
  // themselves.
  for (const ClusterRun& r : runs) {
    if (r.first < kFirstCluster || r.last < r.first || r.last >= ClusterCount()) return false;
  }
  return true;
}

// Only the table in memory changes here; the clusters' bytes stay as they are. A Commit without
// withFrees keeps the disk's old entries in place of these frees and leaves them for a later one.
bool ArchiveVolume::FreeRun(const ClusterRun& run) {
  if (!Writable() || !ReadFatIfStale() || !CheckRuns({run})) return false;
  std::fill(fat.begin() + run.first, fat.begin() + run.last + 1, kFatFree);
  // Commit may compare only the blocks marked as changed, so an edit of the table has to be
  // reported along with it.
  NoteTableChange(run.first, run.last);
  return true;
}

bool ArchiveVolume::LinkRange(uint32_t first, uint32_t last) { return LinkRuns({{first, last}}); }

// Joins the runs into one chain in list order: {5,7},{12,12} gives 5→6, 6→7, 7→12 and 12→end. The
// runs must be disjoint, since a cluster named twice keeps only the link written last. Entries
// outside the runs, such as the tail of a longer old chain, are not freed.
bool ArchiveVolume::LinkRuns(const ClusterRuns& runs) {
  if (!Writable() || !ReadFatIfStale() || !CheckRuns(runs)) return false;
  for (size_t k = 0; k < runs.size(); ++k) {
    const ClusterRun& r = runs[k];
    for (uint32_t i = r.first; i < r.last; ++i) fat[i] = i + 1;
    fat[r.last] = k + 1 < runs.size() ? runs[k + 1].first : kFatEndOfChain;
    NoteTableChange(r.first, r.last);
  }
  return true;
}

namespace {

// Keeps chain order and merges only with the last run: 7, 8, 3 becomes {7,8},{3,3}.
void AppendCluster(ClusterRuns& runs, uint32_t c) {
  if (!runs.empty() && runs.back().last + 1 == c) {
    runs.back().last = c;
  } else {
    runs.push_back({c, c});
  }
}

}  // namespace

// Follows the links from first and gathers clusters with consecutive numbers into runs; the result
// is the size of those runs in whole clusters, not a file's exact length. Both pointers may be
// null, and they are reset before anything can fail.
uint64_t ArchiveVolume::ChainToRuns(uint32_t first, ClusterRuns& out, bool* damaged, uint32_t* loopsTo) {
  out.clear();
  if (damaged) *damaged = false;
  if (loopsTo) *loopsTo = 0;
  if (!ReadFatIfStale()) {
    if (damaged) *damaged = true;
    return 0;
  }
  const uint32_t n = ClusterCount();
  if (!IsCluster(first)) {
    // A first cluster of 0 stands for an empty chain, not for damage.
    if (damaged && first != 0) *damaged = true;
    return 0;
  }
  ClusterRun run{first, first};
  uint32_t current = first;
  uint64_t steps = 0;
  while (true) {
    const uint32_t next = fat[current];
    // The end and free marks are tested before the range check, so that neither is taken for a
    // link or for damage.
    if (next == kFatEndOfChain) {
      out.push_back(run);
      break;
    }
    if (next == kFatFree) break;
    if (next >= n) {
      if (damaged) *damaged = true;
      break;
    }
    // Without a repeat, n clusters have at most n - 1 links between them, so the n-th link proves
    // a loop without any memory spent on healthy chains.
    if (++steps >= n) {
      // More links than clusters: the chain loops. Walked again with a mark per cluster (only such a chain pays
      // for them), so that it ends where it first comes back and no cluster is counted twice.
      if (damaged) *damaged = true;
      // The first walk has been round the loop, perhaps many times, so its runs are of no use.
      out.clear();
      std::vector<bool> seen(n, false);
      for (uint32_t c = first; !seen[c]; c = fat[c]) {
        seen[c] = true;
        AppendCluster(out, c);
        if (!IsCluster(fat[c])) break;  // cannot happen in a loop; keeps the walk inside the table
        // For 5→6→9→6 the runs end up as {5,6},{9,9} and loopsTo as 6, the cluster the last link
        // returns to.
        if (seen[fat[c]] && loopsTo) *loopsTo = fat[c];
      }
      break;
    }
    if (next == current + 1) {
      run.last = next;
    } else {
      out.push_back(run);
      run = {next, next};
    }
    current = next;
  }
  return RunsByteSize(out);
}

// Clusters without a link keep default entries. If two clusters link to the same one, the
// higher-numbered of them stays as its previous. A table too large to allocate gives false rather
// than an exception.
bool ArchiveVolume::BuildReverseFat(std::vector<ReverseFatEntry>& out) {
  if (!ReadFatIfStale()) return false;
  try {
    out.assign(ClusterCount(), ReverseFatEntry{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  const uint32_t n = ClusterCount();
  // The test of n keeps n - 1 from wrapping on an empty table.
  const uint32_t high = std::min<uint32_t>(HighWaterCluster(), n ? n - 1 : 0);
  for (uint32_t i = kFirstCluster; i <= high; ++i) {
    const uint32_t e = fat[i];
    // The upper bound also protects the write to out[e], as a damaged entry may point past the
    // table.
    if (e > kFatEndOfChain && e < n) {
      out[i].next = e;
      out[e].previous = i;
    }
  }
  return true;
}

// Both lists come out in ascending cluster order: used, used, free, used from cluster 4 on gives
// used {4,5},{7,7} and free {6,6}. Clusters above the high-water mark appear in neither list, and
// both are empty if the table can't be read.
void ArchiveVolume::CollectUsedAndFreeRuns(ClusterRuns& freeRuns, ClusterRuns& usedRuns) {
  freeRuns.clear();
  usedRuns.clear();
  if (!ReadFatIfStale() || ClusterCount() <= kFirstCluster) return;
  const uint32_t high = std::min<uint32_t>(HighWaterCluster(), ClusterCount() - 1);
  for (uint32_t i = kFirstCluster; i <= high; ++i) {
    const bool used = fat[i] != kFatFree;
    ClusterRuns& list = used ? usedRuns : freeRuns;
    if (!list.empty() && list.back().last == i - 1 && (i == kFirstCluster || (fat[i - 1] != kFatFree) == used)) {
      list.back().last = i;
    } else {
      list.push_back({i, i});
    }
  }
}

// ---- chains ----

bool ArchiveVolume::WriteRunsAt(const ClusterRuns& runs, uint64_t chainOffset, const uint8_t* in, uint64_t length,
                                bool direct, bool onlyChanges) {
  if (length == 0) return true;
  // The last test catches a sum that wrapped round 64 bits and would otherwise look small enough.
  if (!CheckRuns(runs) || chainOffset + length > RunsByteSize(runs) || chainOffset + length < chainOffset) return false;
  uint64_t runStart = 0;
  for (const ClusterRun& r : runs) {
    const uint64_t runEnd = runStart + r.ByteSize();
    // [a, b) is the part of the request inside this run, in chain offsets. Counted in clusters,
    // with runs of 2 and 3, offset 1 and length 3, the first run gets [1, 2) and the second [2,
    // 4).
    const uint64_t a = std::max(runStart, chainOffset);
    const uint64_t b = std::min(runEnd, chainOffset + length);
    if (a < b) {
      const uint64_t fileOffset = ClusterOffset(ClusterCount(), r.first) + (a - runStart);
      const uint8_t* src = in + (a - chainOffset);
      // A failure here leaves the earlier runs written. onlyChanges matters to the cached path
      // alone.
      if (!(direct ? WriteBytes(fileOffset, src, b - a) : WriteBytesCached(fileOffset, src, b - a, onlyChanges))) {
        return false;
      }
    }
    runStart = runEnd;
    if (runStart >= chainOffset + length) break;
  }
  return true;
}

namespace {

// Fills the rest of the chain with zeros, so that no old bytes remain behind the data. Input
// longer than the chain is refused before anything is written.
bool WriteChainPadded(ArchiveVolume& v, const uint8_t* in, uint64_t length, const ClusterRuns& runs, bool direct) {
  const uint64_t capacity = RunsByteSize(runs);
  if (length > capacity) return false;
  if (!v.WriteRunsAt(runs, 0, in, length, direct, !direct)) return false;
  static const std::vector<uint8_t> zeros(kBatchClusters * kClusterSize, 0);
  for (uint64_t at = length; at < capacity;) {
    const uint64_t step = std::min<uint64_t>(capacity - at, zeros.size());
    if (!v.WriteRunsAt(runs, at, zeros.data(), step, direct, !direct)) return false;
    at += step;
  }
  return true;
}

}  // namespace

bool ArchiveVolume::WriteRuns(const uint8_t* in, uint64_t length, const ClusterRuns& runs) {
  // Cleared first, so that a code found after the call was not left by an earlier operation.
  errorCode = 0;
  return WriteChainPadded(*this, in, length, runs, false);
}

bool ArchiveVolume::WriteRunsDirect(const uint8_t* in, uint64_t length, const ClusterRuns& runs) {
  errorCode = 0;
  return WriteChainPadded(*this, in, length, runs, true);
}

// There is no length to check: the buffer must hold RunsByteSize(runs) bytes.
bool ArchiveVolume::WriteWholeRuns(const uint8_t* in, const ClusterRuns& runs) {
  errorCode = 0;
  return WriteRunsAt(runs, 0, in, RunsByteSize(runs), false);
}

bool ArchiveVolume::WriteWholeRunsDirect(const uint8_t* in, const ClusterRuns& runs) {
  errorCode = 0;
  return WriteRunsAt(runs, 0, in, RunsByteSize(runs), true);
}

namespace {

// A count of 0 reads to the chain's end, and a larger one is cut there: capacity 100, offset 80
// and count 50 give 20. An offset at or past the end returns 0 with ok true; a failed read returns
// 0 with ok false, though out may already hold bytes of earlier runs.
uint64_t ReadChain(ArchiveVolume& v, const ClusterRuns& runs, uint8_t* out, uint64_t count, uint64_t offset,
                   bool* ok, bool direct) {
  if (ok) *ok = true;
  const uint64_t capacity = RunsByteSize(runs);
  if (offset >= capacity) return 0;
  const uint64_t total = count == 0 ? capacity - offset : std::min(count, capacity - offset);
  uint64_t runStart = 0;
  for (const ClusterRun& r : runs) {
    const uint64_t runEnd = runStart + r.ByteSize();
    const uint64_t a = std::max(runStart, offset);
    const uint64_t b = std::min(runEnd, offset + total);
    if (a < b) {
      const uint64_t fileOffset = ClusterOffset(v.ClusterCount(), r.first) + (a - runStart);
      uint8_t* dst = out + (a - offset);
      if (!(direct ? v.ReadBytes(fileOffset, dst, b - a) : v.ReadBytesCached(fileOffset, dst, b - a))) {
        if (ok) *ok = false;
        return 0;
      }
    }
    runStart = runEnd;
    if (runStart >= offset + total) break;
  }
  return total;
}

}  // namespace

uint64_t ArchiveVolume::ReadRuns(const ClusterRuns& runs, uint8_t* out, uint64_t count, uint64_t offset, bool* ok) {
  // ReadChain turns cluster numbers into file offsets unchecked, so they are checked here.
  if (!CheckRuns(runs)) {
    if (ok) *ok = false;
    return 0;
  }
  return ReadChain(*this, runs, out, count, offset, ok, false);
}

uint64_t ArchiveVolume::ReadRunsDirect(const ClusterRuns& runs, uint8_t* out, uint64_t count, uint64_t offset,
                                       bool* ok) {
  if (!CheckRuns(runs)) {
    if (ok) *ok = false;
    return 0;
  }
  return ReadChain(*this, runs, out, count, offset, ok, true);
}

namespace {

// Calls `visit(cluster, from, take, at)` for every cluster the chain's bytes [offset, offset + length) touch, in
// chain order: `from` and `take` are the bytes within the cluster, `at` their place in the caller's buffer.
template <class Visit>
bool VisitChainClusters(const ClusterRuns& runs, uint64_t offset, uint64_t length, Visit&& visit) {
  const uint64_t end = offset + length;
  uint64_t runStart = 0;
  for (const ClusterRun& r : runs) {
    const uint64_t runEnd = runStart + r.ByteSize();
    for (uint64_t pos = std::max(runStart, offset); pos < std::min(runEnd, end);) {
      const uint64_t inRun = pos - runStart;
      const uint64_t from = inRun % kClusterSize;
      // Only the first and last pieces can be shorter than a cluster. The sum of offset and length
      // must not wrap; the callers check that beforehand.
      const uint64_t take = std::min<uint64_t>(kClusterSize - from, end - pos);
      if (!visit(r.first + static_cast<uint32_t>(inRun / kClusterSize), from, take, pos - offset)) return false;
      pos += take;
    }
    runStart = runEnd;
    if (runStart >= end) break;
  }
  return true;
}

}  // namespace

bool ArchiveVolume::WriteFreshClusters(uint32_t first, uint32_t count, const uint8_t* plain) {
  // A cached copy would be older than what is written now.
  if (!cache_.empty()) {
    for (uint32_t k = 0; k < count; ++k) DropCachedCluster(first + k);
  }
  // Set before the write, so that even after a partial failure the next commit syncs before it
  // writes a table.
  unsyncedFresh_ = true;
  if (!WriteClustersDirect(first, count, plain)) return false;
  // Writeback starts now rather than all at the commit's sync.
  if (isOpen) {
    ::sync_file_range(file, static_cast<off_t>(ClusterOffset(ClusterCount(), first)),
                      static_cast<off_t>(static_cast<uint64_t>(count) * kClusterSize), SYNC_FILE_RANGE_WRITE);
  }
  return true;
}

// Takes whole clusters only. Those the disk's table already uses go through the cache, so that
// their new contents reach the file by way of a commit; the others are written at once.
bool ArchiveVolume::StreamRunsOut(const ClusterRuns& runs, uint64_t chainOffset, const uint8_t* in, uint64_t length) {
  if (length == 0) return true;
  if (chainOffset % kClusterSize != 0 || length % kClusterSize != 0 || !CheckRuns(runs) ||
      chainOffset + length > RunsByteSize(runs) || chainOffset + length < chainOffset) {
    return false;
  }
  // Consecutive fresh clusters go out together.
  uint32_t first = 0, count = 0;
  const uint8_t* from = nullptr;
  const auto flush = [&] {
    const bool ok = count == 0 || WriteFreshClusters(first, count, from);
    count = 0;
    return ok;
  };
  const bool ok = VisitChainClusters(runs, chainOffset, length, [&](uint32_t n, uint64_t, uint64_t, uint64_t at) {
    // The flush keeps a batch contiguous in the buffer too. In the chain 5, 9, 6 with only 9 on
    // disk, 6 would otherwise join 5 although its bytes lie two clusters further on.
    if (OnDisk(n)) return flush() && WriteClusterCached(in + at, n);
    if (count != 0 && n == first + count) {
      ++count;
      return true;
    }
    if (!flush()) return false;
    first = n, count = 1, from = in + at;
    return true;
  });
  // The last batch is still pending when the walk ends.
  return ok && flush();
}

bool ArchiveVolume::StreamRunsIn(const ClusterRuns& runs, uint64_t chainOffset, uint8_t* out, uint64_t length) {
  if (length == 0) return true;
  if (!CheckRuns(runs) || chainOffset + length > RunsByteSize(runs) || chainOffset + length < chainOffset) {
    return false;
  }
  // Whole uncached clusters are read straight into the caller's buffer, consecutive ones in one transfer.
  uint32_t first = 0, count = 0;
  uint8_t* to = nullptr;
  const auto flush = [&] {
    const bool ok = count == 0 || ReadClustersDirect(first, count, to);
    count = 0;
    return ok;
  };
  const bool ok = VisitChainClusters(runs, chainOffset, length, [&](uint32_t n, uint64_t from, uint64_t take,
                                                                    uint64_t at) {
    // A cached copy may hold changes not yet committed, so it takes precedence over the file.
    if (const CacheEntry* e = Find(n)) {
      if (!flush()) return false;
      std::memcpy(out + at, e->data.get() + from, take);
      return true;
    }
    // A direct read transfers whole clusters and would overrun the part of the buffer meant for
    // this piece.
    if (take < kClusterSize) return flush() && ReadClusterPart(n, from, take, out + at);
    if (count != 0 && n == first + count && count < kStreamBatchClusters) {
      ++count;
      return true;
    }
    if (!flush()) return false;
    first = n, count = 1, to = out + at;
    return true;
  });
  return ok && flush();
}
