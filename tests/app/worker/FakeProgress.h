#pragma once
// Progress counters standing in for the archive's.
#include "app/worker/ProgressBlock.h"

#include <atomic>
#include <cstdint>

struct FakeProgress {
  std::atomic<bool> busy{false};
  std::atomic<int32_t> percent{0};
  std::atomic<uint64_t> done{0};
  std::atomic<uint64_t> total{100};
  ProgressBlock Block() { return {busy, percent, done, total}; }
};
