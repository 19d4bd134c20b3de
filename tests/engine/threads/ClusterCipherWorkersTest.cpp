// Batches ciphered on several threads give the bytes one thread gives, for every split and after a key change;
// the engine's streamed and cached transfers share their batches out the same way. Also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>

#include "../VolumeFixture.h"
#include "engine/volume/ClusterCipherWorkers.h"

namespace {

// The generator is seeded, so the same size and seed give the same bytes on every run and a
// failure can be repeated.
std::vector<uint8_t> Random(size_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  std::mt19937 rng(seed);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

// Mode and IV are fixed, so two ciphers given the same key here encipher a cluster alike, which
// the comparison of `own` with `alone` rests on.
void Key(ArchiveCipher& c, const std::string& key) {
  c.mode = kCipherAes256Xts;
  c.key = key;
  c.iv = std::string(16, '\x5A');
}

// Enciphers `count` clusters of `in` with sectors first.. through the workers.
bool Encipher(ClusterCipherWorkers& workers, ArchiveCipher& own, const std::vector<uint8_t>& in,
              std::vector<uint8_t>& out, uint32_t first) {
  // Sized before the run because the shares write straight into it, each at its own clusters'
  // offsets.
  out.assign(in.size(), 0);
  // The division drops a remainder: `in` must be whole clusters, or its tail stays zero in `out`.
  return workers.Run(own, static_cast<uint32_t>(in.size() / kClusterSize), [&](ArchiveCipher& c, uint32_t b, uint32_t e) {
    for (uint32_t k = b; k < e; ++k) {
      // The sector follows from the cluster's place in the batch, not in its share: with `first`
      // 1000, cluster 5 gets sector 1005 wherever the split falls.
      if (!c.EncryptInto(in.data() + size_t{k} * kClusterSize, kClusterSize, first + k,
                         out.data() + size_t{k} * kClusterSize)) {
        return false;
      }
    }
    return true;
  });
}

}  // namespace

TEST(ClusterCipherWorkersTest, EverySplitGivesTheOneThreadBytes) {
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    // Kept for both keys, so the second key meets workers that have already run with the first.
    ClusterCipherWorkers workers(threads);
    ArchiveCipher own, alone;
    for (const char* key : {"first key", "second key"}) {  // the workers follow the caller's key
      Key(own, key);
      Key(alone, key);
      for (uint32_t count : {1u, kClustersPerShare - 1, kClustersPerShare * 2, 100u, 257u}) {
        const auto plain = Random(size_t{count} * kClusterSize, count);
        std::vector<uint8_t> shared;
        ASSERT_TRUE(Encipher(workers, own, plain, shared, 1000));
        for (uint32_t k = 0; k < count; ++k) {
          std::vector<uint8_t> one(kClusterSize);
          // The expected bytes come from a separate cipher on this thread, one cluster at a time
          // with the same sector numbers.
          ASSERT_TRUE(alone.EncryptInto(plain.data() + size_t{k} * kClusterSize, kClusterSize, 1000 + k, one.data()));
          ASSERT_EQ(std::memcmp(one.data(), shared.data() + size_t{k} * kClusterSize, kClusterSize), 0)
              << threads << " threads, " << count << " clusters, cluster " << k << ", key " << key;
        }
      }
    }
  }
}

TEST(ClusterCipherWorkersTest, EveryClusterOnceAndAFailedShareFailsTheBatch) {
  ClusterCipherWorkers workers(4);
  ArchiveCipher own;
  // Atomic, as shares on different threads may count at the same time.
  std::vector<std::atomic<int>> seen(1000);
  EXPECT_TRUE(workers.Run(own, 1000, [&](ArchiveCipher&, uint32_t b, uint32_t e) {
    for (uint32_t k = b; k < e; ++k) ++seen[k];
    return true;
  }));
  for (uint32_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k].load(), 1) << k;
  for (uint32_t bad : {0u, 500u, 999u}) {
    // Only the share holding `bad` returns false, so one failure among successes must fail the
    // whole batch, be it at the first, a middle or the last cluster.
    EXPECT_FALSE(workers.Run(own, 1000, [&](ArchiveCipher&, uint32_t b, uint32_t e) { return bad < b || bad >= e; }))
        << bad;
  }
}

using StreamedVolumeTest = VolumeFixture;

TEST_F(StreamedVolumeTest, StreamedAndCachedTransfersAgree) {
  ArchiveVolume v;
  FormatOpen(v);
  // Both ends of a run are included: 10 to 409 is 400 clusters, 600 to 899 is 300.
  const ClusterRuns runs{{10, 409}, {600, 899}};  // 700 clusters, more than one batch
  const auto data = Random(700 * kClusterSize, 3);
  ASSERT_TRUE(v.StreamRunsOut(runs, 0, data.data(), data.size()));
  std::vector<uint8_t> back(data.size());
  ASSERT_TRUE(v.StreamRunsIn(runs, 0, back.data(), back.size()));
  EXPECT_EQ(back, data);
  // Cleared so that the bytes of the streamed read can't pass for those of the next one.
  std::fill(back.begin(), back.end(), 0);
  EXPECT_EQ(v.ReadRuns(runs, back.data(), 0, 0), data.size());  // through the cache
  EXPECT_EQ(back, data);
  // Changed in the cache, enciphered by the commit.
  const auto changed = Random(300 * kClusterSize, 4);
  // Offset 400 clusters is where the second run starts, so the 300 changed clusters replace
  // exactly that run.
  ASSERT_TRUE(v.WriteRunsAt(runs, 400 * kClusterSize, changed.data(), changed.size(), false));
  ASSERT_TRUE(v.LinkRuns(runs));
  ASSERT_TRUE(v.FlushMetadata());
  // Dropped only after the flush, so the read below must find the committed bytes without help
  // from the cache.
  v.DiscardCache();
  ASSERT_TRUE(v.StreamRunsIn(runs, 0, back.data(), back.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 400 * kClusterSize, back.begin()));
  EXPECT_TRUE(std::equal(changed.begin(), changed.end(), back.begin() + 400 * kClusterSize));
}
