#pragma once
// The progress counters of a long operation. They live in the archive's file system object; whoever sets
// `busy` owns the run (see WorkerHost::TakeProgress).
#include <atomic>
#include <cstdint>

struct ProgressBlock {
  std::atomic<bool>& busy;
  std::atomic<int32_t>& percent;  // 0..100
  std::atomic<uint64_t>& done;    // units done; what a unit is, the operation decides
  std::atomic<uint64_t>& total;
};

// done * 100 / total without overflow; 0 when the total is 0.
int32_t ProgressPercent(uint64_t done, uint64_t total);
