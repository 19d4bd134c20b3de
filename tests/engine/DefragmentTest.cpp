/*
 * Checks defragmentation first as a plan on a bare cluster table and then on real archives. The
 * plan tests turn lists of runs into a table, let the planner rearrange it, and read the chains
 * back as runs to compare positions worked out by hand. The archive tests lay out fragmented
 * deposits through the fixture, commit, open the volume, read its tree and defragment both
 * together, since moved chains need new first clusters in the entries. They then reopen the file
 * to check what reached the disk, including after a run that was killed.
 */
#include "engine/maintenance/Defragment.h"

#include <gtest/gtest.h>

#include "MaintenanceFixture.h"
#include "engine/base/LastError.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/maintenance/Fragmentation.h"

namespace {

// Runs include both ends, and a cluster in no run stays 0, which means free. {10,11},{20,21} gives
// 10 to 11, 11 to 20, 20 to 21, and 21 the end mark. Nothing is bounds checked, so runs must lie
// below n and must not overlap.
std::vector<uint32_t> FatOf(uint32_t n, const std::vector<ClusterRuns>& chains) {
  std::vector<uint32_t> fat(n, 0);
  for (const ClusterRuns& runs : chains) {
    for (size_t k = 0; k < runs.size(); ++k) {
      for (uint32_t i = runs[k].first; i < runs[k].last; ++i) fat[i] = i + 1;
      fat[runs[k].last] = k + 1 < runs.size() ? runs[k + 1].first : kFatEndOfChain;
    }
  }
  return fat;
}

// Starts a new run only where a link is not to the next cluster, so pieces that now touch come
// back as one run. The chain must reach an end mark, or the walk does not stop.
ClusterRuns RunsOf(const DefragTable& t, uint32_t head) {
  ClusterRuns runs{{head, head}};
  for (uint32_t c = head; t.fat[c] != kFatEndOfChain; c = t.fat[c]) {
    if (t.fat[c] == c + 1) {
      runs.back().last = c + 1;
    } else {
      runs.push_back({t.fat[c], t.fat[c]});
    }
  }
  return runs;
}

// Root 2, A 3-9, X {10,11}+{20,21}, B 12-15, C 16-19, D 22-30.
const std::vector<ClusterRuns> kSample = {{{2, 2}}, {{3, 9}}, {{10, 11}, {20, 21}}, {{12, 15}}, {{16, 19}}, {{22, 30}}};

}  // namespace

TEST(DefragmentPlan, MovedHeadsAreFollowedThroughBothPhases) {
  DefragTable t;
  ASSERT_TRUE(BuildDefragTable(FatOf(64, kSample), 30, t));
  std::vector<ClusterRuns> chains;
  CollectChains(t, chains);
  ASSERT_EQ(chains, (std::vector<ClusterRuns>{{{10, 11}, {20, 21}}}));

  // Phase 1 by hand: the chain goes behind the high-water cluster, run by run.
  MoveClusters(t, 10, 31, 2);
  ExtendRemap(t, 31, 10, 2);
  MoveClusters(t, 20, 33, 2);
  ExtendRemap(t, 33, 20, 2);
  // Only the chain's head gets an entry: 20 moved to 33, but no folder entry points at it.
  EXPECT_EQ(t.remap, (ClusterRemap{{10, 31}}));
  EXPECT_EQ(RunsOf(t, 31), (ClusterRuns{{31, 34}}));
  EXPECT_EQ(t.fat[10], 0u);

  // The moves by hand changed the table, so the plan starts from a fresh one.
  ASSERT_TRUE(BuildDefragTable(FatOf(64, kSample), 30, t));
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  EXPECT_EQ(PlanDefragment(t, [&](uint64_t d, uint64_t n) { progress.emplace_back(d, n); }), 0u);
  // Packed: B and C (one used run, two heads) close the gap of 2, D and X the gap of 4.
  EXPECT_EQ(t.remap.at(10), 27u);
  EXPECT_EQ(t.remap.at(12), 10u);
  EXPECT_EQ(t.remap.at(16), 14u);
  EXPECT_EQ(t.remap.at(22), 18u);
  EXPECT_EQ(t.remap.at(2), 2u);
  EXPECT_EQ(t.highWater, 30u);
  EXPECT_EQ(RunsOf(t, 27), (ClusterRuns{{27, 30}}));
  EXPECT_EQ(RunsOf(t, 10), (ClusterRuns{{10, 13}}));
  EXPECT_EQ(RunsOf(t, 18), (ClusterRuns{{18, 26}}));
  for (uint32_t c = 2; c <= 30; ++c) EXPECT_NE(t.fat[c], 0u) << c;
  // origin maps a final cluster back to where its data lay at the start, across both phases: 29 is
  // the third cluster of X, which began at 20.
  EXPECT_EQ(t.origin[27], 10u);
  EXPECT_EQ(t.origin[29], 20u);
  EXPECT_EQ(t.origin[10], 12u);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().first, progress.back().second);
}

TEST(DefragmentPlan, RootHeadStaysAndUnfitChainsStayWhole) {
  DefragTable t;
  ASSERT_TRUE(BuildDefragTable(FatOf(64, {{{2, 2}, {40, 41}}, {{3, 5}}}), 41, t));
  PlanDefragment(t, {});
  // The root keeps cluster 2, so it stays in two runs; its tail only moves down behind 3-5, to
  // 6-7.
  EXPECT_EQ(RunsOf(t, 2), (ClusterRuns{{2, 2}, {6, 7}}));
  EXPECT_EQ(t.highWater, 7u);

  // Two more clusters do not fit behind cluster 10 in a table of 12.
  ASSERT_TRUE(BuildDefragTable(FatOf(12, {{{2, 2}}, {{3, 3}, {10, 10}}, {{4, 9}}}), 10, t));
  // The result counts chains left in pieces. Only cluster 11 is free, and 2 to 10 hold no gap, so
  // packing has nothing to move either.
  EXPECT_EQ(PlanDefragment(t, {}), 1u);
  EXPECT_FALSE(t.moved);
  EXPECT_EQ(RunsOf(t, 3), (ClusterRuns{{3, 3}, {10, 10}}));
}

TEST(DefragmentPlan, RefusesTablesThatAreNotCleanChains) {
  struct Case {
    const char* what;
    std::vector<uint32_t> fat;
  };
  // The index is the cluster and 1 ends a chain, so the loop case reads 3 to 4 to 5 and back to 3.
  const std::vector<Case> cases = {
      {"two predecessors", {0, 0, 1, 5, 5, 1, 0, 0}},
      {"loop", {0, 0, 1, 4, 5, 3, 0, 0}},
      {"entry outside the table", {0, 0, 1, 99, 0, 0, 0, 0}},
      {"link into a free cluster", {0, 0, 1, 6, 0, 0, 0, 0}},
      {"self link", {0, 0, 1, 3, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DefragTable t;
    EXPECT_FALSE(BuildDefragTable(c.fat, 7, t)) << c.what;
  }
  // The loop table with just its last link changed to an end mark is accepted, so that link alone
  // caused the refusal.
  DefragTable t;
  EXPECT_TRUE(BuildDefragTable({0, 0, 1, 4, 5, 1, 0, 0}, 7, t));
}

class DefragmentArchive : public MaintenanceFixture {};

TEST_F(DefragmentArchive, InterleavedDepositsEndContiguousAndPacked) {
  CreateArchive("pw");
  const uint32_t last = AddInterleaved(6, 8, 3);
  AddFolder(u"\\sub", {{last + 1, last + 1}});
  AddDeposit(u"\\sub\\x.bin", 3 * kClusterSize, {{last + 2, last + 3}, {last + 5, last + 5}});
  AddDeposit(u"\\tail.bin", 100, {{last + 8, last + 8}});
  Commit();

  ASSERT_TRUE(OpenVolume(volume_, path_, "pw"));
  ReadTree(volume_, tree_);
  FragmentationStats before;
  ASSERT_TRUE(ComputeFragmentation(volume_, before));
  // The 2 are the runs of x.bin; chains in one piece add nothing. The gaps are last + 4 and last +
  // 6 to last + 7.
  EXPECT_EQ(before.fragmentCount, 6u * 8 + 2);
  EXPECT_EQ(before.gapCount, 2u);
  // Unequal start values make the check fail if progress is never reported.
  uint64_t done = 0, total = 1;
  ASSERT_TRUE(DefragmentVolume(volume_, tree_, [&](uint64_t d, uint64_t t) { done = d, total = t; }));
  EXPECT_EQ(done, total);

  FragmentationStats after;
  ASSERT_TRUE(ComputeFragmentation(volume_, after));
  EXPECT_EQ(after.gapCount, 0u);
  EXPECT_EQ(after.fragmentCount, 0u);
  uint64_t used = 0;
  for (uint32_t c = 2; c < volume_.ClusterCount(); ++c) used += volume_.fat[c] != 0;
  // Clusters are numbered from 2, so a packed archive with 10 in use ends at cluster 11.
  EXPECT_EQ(volume_.HighWaterCluster(), used + 1);
  EXPECT_EQ(volume_.FileLength(), DataAreaOffset(volume_.ClusterCount()) + used * kClusterSize);
  // The tree in memory must follow the moves too; its first cluster is compared below with the one
  // read from disk.
  DirectoryEntrySet live;
  ASSERT_TRUE(GetEntryByPath(tree_.get(), u"\\sub\\x.bin", live));
  volume_.CloseFile();

  Verify("pw");
  ArchiveVolume v;
  ASSERT_TRUE(OpenVolume(v, path_, "pw"));
  FolderTree disk;
  ReadTree(v, disk);
  DirectoryEntrySet stored;
  ASSERT_TRUE(GetEntryByPath(disk.get(), u"\\sub\\x.bin", stored));
  EXPECT_EQ(live.FirstCluster(), stored.FirstCluster());
  std::vector<CrossLinkRecord> crossLinks;
  FindCrossLinks(v, disk.get(), crossLinks);
  EXPECT_TRUE(crossLinks.empty());
  std::vector<uint32_t> lost;
  ASSERT_TRUE(FindLostClusterList(v, disk.get(), lost));
  EXPECT_TRUE(lost.empty());
}

TEST_F(DefragmentArchive, RefusesWhileAnEntryPointsIntoAnotherChain) {
  CreateArchive("pw");
  AddDeposit(u"\\a.bin", 4 * kClusterSize, {{3, 4}, {8, 9}});
  DirectoryEntrySet e;
  e.SetName(u"b.bin");
  e.main.SetSize(kClusterSize);
  // The table itself is still a clean chain, 3 to 4 to 8 to 9; only the tree shows that 4 is
  // claimed as a head as well.
  e.main.SetFirstCluster(4);  // the middle of a.bin's chain
  ASSERT_TRUE(AddDepositNode(tree_.get(), u"\\b.bin", e, 1));
  Commit();
  ASSERT_TRUE(OpenVolume(volume_, path_, "pw"));
  ReadTree(volume_, tree_);
  const uint64_t length = volume_.FileLength();
  EXPECT_FALSE(DefragmentVolume(volume_, tree_, {}));
  EXPECT_EQ(GetLastErrorId(), kIdsInvalidFolderEntry);
  EXPECT_EQ(volume_.FileLength(), length);
  volume_.CloseFile();
  Verify("pw");
}

TEST_F(DefragmentArchive, KilledDefragmentationLeavesEveryDepositIntact) {
  KillRounds(
      10,
      [&] {
        Reset();
        CreateArchive("pw");
        AddInterleaved(8, 16, 2);
        Commit();
      },
      [&] {
        // Volume and tree are local, so each run works from what the file holds.
        ArchiveVolume v;
        FolderTree t;
        if (!OpenVolume(v, path_, "pw")) return false;
        ReadTree(v, t);
        return DefragmentVolume(v, t, {});
      },
      [&] { Verify("pw"); });
}
