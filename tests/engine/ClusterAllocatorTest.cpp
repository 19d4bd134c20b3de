#include "engine/volume/ClusterAllocator.h"

#include "VolumeFixture.h"

using ClusterAllocatorTest = VolumeFixture;

namespace {

// Marks every cluster used except the given runs.
void OnlyFree(ArchiveVolume& v, ClusterAllocator& a, const ClusterRuns& freeRuns) {
  std::fill(v.fat.begin() + 2, v.fat.end(), kFatEndOfChain);
  for (const ClusterRun& r : freeRuns) v.FreeRun(r);
  v.SetHighWaterCluster(v.ClusterCount() - 1);
  a.Rebuild();
}

}  // namespace

TEST_F(ClusterAllocatorTest, FirstFitChainsAndHighWater) {
  ArchiveVolume v;
  FormatOpen(v);
  ClusterAllocator a(v);
  a.Rebuild();
  EXPECT_EQ(v.HighWaterCluster(), 1u);
  ClusterRuns root;
  EXPECT_EQ(a.Allocate(16384, root), 16384u);
  EXPECT_EQ(root, (ClusterRuns{{2, 2}}));
  EXPECT_EQ(v.HighWaterCluster(), 2u);
  EXPECT_EQ(v.fat[2], 1u);
  EXPECT_EQ(a.FreeBytes(), (262081ull - 3) * 16384);

  ClusterRuns one, two;
  EXPECT_EQ(a.Allocate(1, one), 16384u);
  EXPECT_EQ(one, (ClusterRuns{{3, 3}}));
  EXPECT_EQ(a.Allocate(16385, two), 32768u);
  EXPECT_EQ(two, (ClusterRuns{{4, 5}}));
  EXPECT_EQ(v.HighWaterCluster(), 5u);
  EXPECT_EQ(a.Reallocate(5 * 16384, two), 5u * 16384);  // extends the chain, relinked
  EXPECT_EQ(two, (ClusterRuns{{4, 5}, {6, 8}}));
  EXPECT_EQ(v.fat[5], 6u);

  // Releasing the run at the high-water cluster lowers it below that run.
  a.ReleaseRuns(two);
  EXPECT_TRUE(two.empty());
  EXPECT_EQ(v.HighWaterCluster(), 5u);  // below the top run, not searched down past free clusters
  EXPECT_EQ(v.fat[4], 0u);
  EXPECT_TRUE(a.IsFree(4) && a.IsFree(8));
  ClusterRuns none;
  v.SetHighWaterCluster(2);
  a.ReleaseRuns(none);  // nothing released: the high-water cluster stays
  EXPECT_EQ(v.HighWaterCluster(), 2u);
}

TEST_F(ClusterAllocatorTest, TakesWholeFreeRunsInAddressOrder) {
  ArchiveVolume v;
  FormatOpen(v);
  ClusterAllocator a(v);
  OnlyFree(v, a, {{5, 7}, {20, 40}});
  EXPECT_EQ(a.FreeBytes(), 24u * 16384);
  ClusterRuns runs;
  EXPECT_EQ(a.Allocate(10 * 16384, runs), 10u * 16384);
  EXPECT_EQ(runs, (ClusterRuns{{5, 7}, {20, 26}}));
  EXPECT_EQ(v.fat[7], 20u);
  EXPECT_EQ(v.fat[26], 1u);
  for (uint32_t n = 27; n <= 40; ++n) EXPECT_TRUE(a.IsFree(n)) << n;
  EXPECT_FALSE(a.IsFree(41));

  const uint32_t n = v.ClusterCount();
  OnlyFree(v, a, {{n - 2, n - 1}});
  EXPECT_EQ(a.TakeFirstRun(), (ClusterRun{n - 2, n - 1}));
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.TakeFirstRun(), ClusterRun{});
}

TEST_F(ClusterAllocatorTest, TakesOnlyWhatItNeedsAndHeldBackFreesReturnAtTheCommit) {
  ArchiveVolume v;
  FormatOpen(v);
  ClusterAllocator a(v);
  a.deferFrees = true;
  a.Rebuild();
  const uint64_t freeAtStart = a.FreeBytes();
  // A limit stops the take inside a long free run (and within a bitmap word); the rest of the run stays free.
  for (const auto& [limit, expected] : std::vector<std::pair<uint32_t, ClusterRun>>{
           {1, {2, 2}}, {5, {3, 7}}, {40, {8, 47}}, {0, {48, 48}}}) {
    EXPECT_EQ(a.TakeFirstRun(limit), expected) << limit;
    EXPECT_TRUE(a.IsFree(expected.last + 1)) << limit;
  }
  EXPECT_EQ(a.FreeBytes(), freeAtStart - 47 * kClusterSize);

  ClusterRuns runs;
  ASSERT_EQ(a.Allocate(3 * kClusterSize, runs), 3 * kClusterSize);
  EXPECT_EQ(runs, (ClusterRuns{{49, 51}}));
  ASSERT_TRUE(v.FlushMetadata());
  ClusterRuns released = runs;
  a.ReleaseRuns(released);
  EXPECT_FALSE(a.IsFree(49));  // held back: the disk's table still names them
  ASSERT_TRUE(v.FlushMetadata());
  a.CommitFrees();
  for (uint32_t n = 49; n <= 51; ++n) EXPECT_TRUE(a.IsFree(n)) << n;
  EXPECT_EQ(a.FreeBytes(), freeAtStart - 47 * kClusterSize);
  ClusterRuns again;
  ASSERT_EQ(a.Allocate(kClusterSize, again), kClusterSize);
  EXPECT_EQ(again, (ClusterRuns{{49, 49}}));
}

TEST_F(ClusterAllocatorTest, GrowthCoversTheRequestAndShrinkRebuilds) {
  ArchiveVolume v;
  FormatOpen(v);
  ClusterAllocator a(v);
  OnlyFree(v, a, {});
  ASSERT_TRUE(a.IsEmpty());
  // Exactly 4 GiB: one plain step would give 262080 clusters of the 262144 needed.
  ClusterRuns runs;
  ASSERT_EQ(a.Allocate(4294967296ull, runs), 4294967296ull);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].first, 262081u);
  EXPECT_LT(runs[0].last, v.ClusterCount());
  EXPECT_EQ(v.HighWaterCluster(), runs[0].last);
  EXPECT_EQ(v.fat[runs[0].last], 1u);
  EXPECT_EQ(a.BitCount(), v.ClusterCount());
  // The clusters past the grown chain are free and inside the table.
  const uint64_t freeAfter = a.FreeBytes();
  EXPECT_EQ(freeAfter, (uint64_t{v.ClusterCount()} - 1 - runs[0].last) * 16384);

  a.ReleaseRuns(runs);
  OnlyFree(v, a, {});
  std::fill(v.fat.begin() + 262081, v.fat.end(), 0u);
  v.SetHighWaterCluster(262080);
  ASSERT_TRUE(a.ResizeArchive(kDefaultArchiveSize));
  EXPECT_EQ(v.ClusterCount(), 262081u);
  EXPECT_EQ(a.BitCount(), 262081u);
  EXPECT_TRUE(a.IsEmpty());

  // 5 GiB into a full archive: two started 4 GiB in one step.
  ClusterRuns big;
  ASSERT_EQ(a.Allocate(5ull << 30, big), 5ull << 30);
  EXPECT_EQ(v.ClusterCount(), CapacityFromSize((2ull * 0x40000 + 262081 - 2) * 16384 + 4ull * 262081 + 1024));
}

TEST_F(ClusterAllocatorTest, FailedGrowthUndoesTheCall) {
  ArchiveVolume v;
  FormatOpen(v);
  ClusterAllocator a(v);
  OnlyFree(v, a, {{100, 101}});
  v.fat[50] = 1;
  ClusterRuns chain{{50, 50}};
  v.SetHighWaterCluster(200);
  // A growth the format cannot address is refused by the resize.
  const uint64_t huge = 0xFFFFFFFFull * kClusterSize;
  EXPECT_EQ(a.Allocate(huge, chain), 0u);
  EXPECT_EQ(chain, (ClusterRuns{{50, 50}}));
  EXPECT_EQ(v.fat[50], 1u);  // the extended chain still ends where it did
  EXPECT_EQ(v.fat[100], 0u);
  EXPECT_TRUE(a.IsFree(100) && a.IsFree(101));
  EXPECT_EQ(v.HighWaterCluster(), 200u);
}
