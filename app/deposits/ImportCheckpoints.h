#pragma once
// An import's checkpoints: what it stored reaches the disk every interval or every so many bytes, whichever
// comes first, so a program killed during an import loses at most the work since the last checkpoint. The tag
// store and the category tree go with every checkpoint that follows a change to them.
#include <chrono>
#include <cstdint>
#include <functional>

class ArchiveFileSystem;

struct ImportCheckpointRule {
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds interval{2000};
  uint64_t bytes = 256ull << 20;
  std::function<Clock::time_point()> now = Clock::now;
};

class CImportCheckpoints {
 public:
  // Without `withStores` a checkpoint writes the archive alone: during an open, before the archive's own tag
  // store and category tree are loaded, the ones in memory are not its own.
  CImportCheckpoints(ArchiveFileSystem& fs, const ImportCheckpointRule& rule, bool withStores = true);
  // Counts bytes just stored; true when a checkpoint is due.
  bool Due(uint64_t storedBytes);
  // Flushes with the stores; interval and bytes count afresh. False when anything did not reach the disk.
  bool Take();

 private:
  ArchiveFileSystem& fs_;
  const ImportCheckpointRule& rule_;
  ImportCheckpointRule::Clock::time_point last_;
  uint64_t bytes_ = 0;
  bool withStores_ = true;
};

// The tag store and the category tree written when they changed, then the archive flushed; false when any of
// it failed (what could be written still is). With `inBackground` the archive's writes go to its writer thread
// (ArchiveFileSystem::Flush).
bool FlushArchiveWithStores(ArchiveFileSystem& fs, bool inBackground = false);
