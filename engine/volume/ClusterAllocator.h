#pragma once
// Free-cluster bookkeeping of an open archive: a bitmap mirroring the cluster table, first-fit chains, the
// header's high-water cluster, and growth of the archive when the free clusters do not suffice.
#include <cstdint>
#include <vector>

#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterRun.h"


class ClusterAllocator {
 public:
  explicit ClusterAllocator(ArchiveVolume& volume) : volume_(volume) {}

  int32_t strategy = 0;
  // While set, released clusters stay taken until the next Rebuild: a flush commits the frees to the file only
  // after the listings that stopped using them, and a reused cluster could otherwise be overwritten while the
  // file still names it in an old listing.
  bool deferFrees = false;

  void CreateBitmap(uint32_t bits);
  void ResizeBitmap(uint32_t bits);
  void Reset();
  void Rebuild();
  // After a commit that wrote the frees: the clusters released since the last rebuild become free, without a
  // walk over the whole table.
  void CommitFrees();
  bool AddFreeRun(const ClusterRun& run);  // false (nothing changed) for a run beyond the bitmap
  ClusterRun TakeFirstRun(uint32_t limit = UINT32_MAX);  // the first free run, at most `limit` clusters of it
  bool IsEmpty() const { return freeCount_ == 0; }
  uint64_t FreeBytes() const { return freeCount_ * kClusterSize; }
  uint64_t SplitRun(uint32_t keep, ClusterRun& run);
  void ReleaseRuns(ClusterRuns& runs);
  uint64_t Allocate(uint64_t bytes, ClusterRuns& runs);
  uint64_t Reallocate(uint64_t bytes, ClusterRuns& runs);
  uint64_t Grow(uint64_t bytes, ClusterRun& out);
  // Resizes the archive and brings the bitmap in step with the new table.
  bool ResizeArchive(uint64_t requestedSize, const ArchiveVolume::MoveProgress& moved = {});

  uint32_t BitCount() const { return bits_; }
  bool IsFree(uint32_t n) const { return n < bits_ && !(words_[n >> 5] & (1u << (n & 31))); }

 private:
  void SetRange(uint32_t first, uint32_t last);    // marks used
  void ClearRange(uint32_t first, uint32_t last);  // marks free

  ArchiveVolume& volume_;
  std::vector<uint32_t> words_;
  uint32_t bits_ = 0;
  uint64_t freeCount_ = 0;  // clear bits in 2..bits-1
  uint32_t lowestFree_ = kFirstCluster;  // no clear bit below this
  ClusterRuns deferred_;  // released while frees are held back
  static constexpr size_t kDeferredRunLimit = 1 << 20;  // past this many, a rebuild is cheaper
};
