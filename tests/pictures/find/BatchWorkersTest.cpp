// The helper threads of the batched searches: every index of every batch once, batch after batch.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "pictures/find/BatchWorkers.h"

TEST(BatchWorkersTest, EveryIndexRunsOncePerBatch) {
  for (const size_t threads : {size_t(0), size_t(1), size_t(7)}) {
    CBatchWorkers workers(threads);
    for (const size_t count : {size_t(0), size_t(1), size_t(3), size_t(256), size_t(1000)}) {
      for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> runs(count);
        workers.Run(count, [&](size_t i) { runs[i].fetch_add(1); });
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << threads << " " << count << " " << i;
      }
    }
  }
}
