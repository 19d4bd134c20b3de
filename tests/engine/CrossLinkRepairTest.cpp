// Clusters claimed by two chains: the later entry gets a copy of the shared part and its own chain, both
// entries keep their bytes, and the repaired archive checks clean after a reopen.
#include "engine/maintenance/CrossLinkRepair.h"

#include <gtest/gtest.h>

#include "MaintenanceFixture.h"
#include "engine/fs/ArchiveFileSystem.h"

class CrossLinkRepair : public MaintenanceFixture {};

TEST_F(CrossLinkRepair, LaterEntryGetsItsOwnCopyAndBothKeepTheirBytes) {
  struct Case {
    const char* what;
    uint32_t first;  // b's first cluster
    std::vector<std::pair<uint32_t, uint32_t>> links;
    uint64_t clusters;  // b's length in clusters
  };
  // a.bin lies in 50..57.
  const std::vector<Case> cases = {
      {"b joins a's last cluster after two of its own", 70, {{70, 71}, {71, 57}}, 3},
      {"b joins a three clusters before its end", 70, {{70, 55}}, 4},
      {"b starts inside a", 55, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddCrossLinkedPair(c.first, c.links, c.clusters * kClusterSize);

    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), "pw"));
    std::vector<uint8_t> bBefore;
    ASSERT_EQ(fs.ReadDeposit(u"\\b.bin", bBefore), c.clusters * kClusterSize);
    std::vector<CrossLinkRecord> found;
    ASSERT_TRUE(fs.CheckCrossLinks(found));
    ASSERT_FALSE(found.empty());
    ASSERT_TRUE(RepairCrossLinks(fs, found));
    ASSERT_TRUE(fs.Close());

    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), "pw"));
    std::vector<CrossLinkRecord> after;
    ASSERT_TRUE(fs.CheckCrossLinks(after));
    EXPECT_TRUE(after.empty());
    std::vector<uint32_t> lost;
    ASSERT_TRUE(fs.FindLostClusters(lost));
    EXPECT_TRUE(lost.empty());
    std::vector<uint8_t> a, b;
    fs.ReadDeposit(u"\\a.bin", a);
    fs.ReadDeposit(u"\\b.bin", b);
    EXPECT_TRUE(a == expected_[u"\\a.bin"]);
    EXPECT_TRUE(b == bBefore);
    fs.Close();
  }
}

// A deposit owns no more of a merged chain than its size needs: when that ends before the shared part, the
// chain is cut there and nothing is copied, so the archive does not grow. A repair told to stop before it
// begins leaves the entry as it was.
TEST_F(CrossLinkRepair, CopiesNoMoreThanTheSizeNeedsAndStopsWhenAsked) {
  AddCrossLinkedPair(70, {{70, 71}, {71, 50}}, 2 * kClusterSize);
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), "pw"));
  std::vector<CrossLinkRecord> found;
  ASSERT_TRUE(fs.CheckCrossLinks(found));
  ASSERT_EQ(found.size(), 8u);  // all of a.bin, met again through b.bin

  size_t asked = 0;
  EXPECT_FALSE(RepairCrossLinks(fs, found, [&](size_t, size_t) { return ++asked > 1; }));
  EXPECT_EQ(asked, 1u);
  EXPECT_EQ(fs.volume->fat[71], 50u) << "a stopped repair changed the chain";

  const uint32_t highBefore = fs.volume->HighWaterCluster();
  std::vector<std::pair<size_t, size_t>> steps;
  ASSERT_TRUE(RepairCrossLinks(fs, found, [&](size_t done, size_t total) {
    steps.emplace_back(done, total);
    return true;
  }));
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), std::make_pair(found.size(), found.size()));
  EXPECT_EQ(fs.volume->fat[71], kFatEndOfChain);
  EXPECT_EQ(fs.volume->HighWaterCluster(), highBefore) << "clusters were taken for a copy";
  ASSERT_TRUE(fs.Close());

  ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), "pw"));
  std::vector<CrossLinkRecord> after;
  ASSERT_TRUE(fs.CheckCrossLinks(after));
  EXPECT_TRUE(after.empty());
  std::vector<uint8_t> a, b;
  EXPECT_EQ(fs.ReadDeposit(u"\\a.bin", a), 8 * kClusterSize);
  EXPECT_TRUE(a == expected_[u"\\a.bin"]);
  EXPECT_EQ(fs.ReadDeposit(u"\\b.bin", b), 2 * kClusterSize);
  fs.Close();
}
