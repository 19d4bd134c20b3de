#include "engine/ConsistencyChecks.h"

#include <gtest/gtest.h>

#include "MaintenanceFixture.h"
#include "engine/LastError.h"

class ConsistencyChecks : public MaintenanceFixture {
 protected:
  // Reopens the committed archive and builds the check tree from its listings.
  void Reopen() {
    ASSERT_TRUE(OpenVolume(volume_, path_, "pw"));
    ReadTree(volume_, tree_);
  }
  std::vector<CrossLinkRecord> CrossLinks() {
    std::vector<CrossLinkRecord> out;
    FindCrossLinks(volume_, tree_.get(), out);
    return out;
  }
  std::vector<BadFolderRecord> BadFolders() {
    std::vector<BadFolderRecord> out;
    FindBadFolders(tree_.get(), out);
    return out;
  }
  std::vector<uint32_t> Lost() {
    std::vector<uint32_t> out;
    EXPECT_TRUE(FindLostClusterList(volume_, tree_.get(), out));
    return out;
  }
};

TEST_F(ConsistencyChecks, SoundArchiveHasNoFindings) {
  CreateArchive("pw");
  AddFolder(u"\\f", {{3, 3}});
  AddDeposit(u"\\f\\a.bin", 5 * kClusterSize, {{4, 5}, {9, 11}});
  Commit();
  Reopen();
  EXPECT_TRUE(CrossLinks().empty());
  EXPECT_TRUE(BadFolders().empty());
  EXPECT_TRUE(Lost().empty());
}

TEST_F(ConsistencyChecks, SharedClustersAreReportedForTheLaterClaimOnly) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> links;  // the second chain, starting at 70
    std::vector<uint32_t> shared;
    uint64_t runIndex;
  };
  // a.bin is 50..57; the second chain ends in cluster 57, or joins a.bin's chain three clusters before its end.
  const std::vector<Case> cases = {{{{70, 71}, {71, 57}}, {57}, 1}, {{{70, 55}}, {55, 56, 57}, 1}};
  for (const Case& c : cases) {
    Reset();
    CreateArchive("pw");
    AddDeposit(u"\\a.bin", 8 * kClusterSize, {{50, 57}});
    for (auto [from, to] : c.links) volume_.fat[from] = to;
    volume_.fatDirty = true;
    high_ = std::max(high_, 71u);
    DirectoryEntrySet e;
    e.SetName(u"b.bin");
    e.main.SetSize(kClusterSize);
    e.main.SetFirstCluster(70);
    ASSERT_TRUE(AddDepositNode(tree_.get(), u"\\b.bin", e, 1));
    Commit();
    Reopen();

    const std::vector<CrossLinkRecord> found = CrossLinks();
    ASSERT_EQ(found.size(), c.shared.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].entry.Name(), u"b.bin");
      EXPECT_EQ(found[i].path, u"\\b.bin");
      EXPECT_EQ(found[i].runIndex, c.runIndex);
      EXPECT_EQ(found[i].cluster, c.shared[i]);
    }
  }
}

TEST_F(ConsistencyChecks, RepairKeepsTheFirstFolderOfASharedListing) {
  CreateArchive("pw");
  AddFolder(u"\\a", {{3, 3}});
  AddDeposit(u"\\a\\inner.bin", kClusterSize, {{4, 4}});
  AddFolder(u"\\b", {{3, 3}}, false);   // shares a's listing
  AddFolder(u"\\z", {{2, 2}}, false);   // names the root's listing: a walk back to the top
  AddDeposit(u"\\m.bin", kClusterSize, {{5, 5}});
  Commit();
  Reopen();

  const std::vector<BadFolderRecord> bad = BadFolders();
  ASSERT_EQ(bad.size(), 3u);
  EXPECT_EQ(bad[0].parentPath, u"\\");
  EXPECT_EQ(bad[0].name, u"a");
  EXPECT_EQ(bad[1].name, u"b");
  EXPECT_EQ(bad[2].name, u"z");

  EXPECT_EQ(RemoveLaterFolderClaimants(tree_.get(), bad), 2u);
  EXPECT_TRUE(FolderPathExists(tree_.get(), u"\\a"));
  EXPECT_TRUE(DepositNodeExists(tree_.get(), u"\\a\\inner.bin"));
  EXPECT_FALSE(FolderPathExists(tree_.get(), u"\\b"));
  EXPECT_FALSE(FolderPathExists(tree_.get(), u"\\z"));
  EXPECT_TRUE(BadFolders().empty());
  EXPECT_TRUE(Lost().empty());
  // Records that name no later claimant remove nothing.
  EXPECT_EQ(RemoveLaterFolderClaimants(tree_.get(), {{u"\\", u"a"}, {u"\\", u"missing"}}), 0u);
}

TEST_F(ConsistencyChecks, LostClustersAreListedAndDamagedListingsRefused) {
  CreateArchive("pw");
  AddDeposit(u"\\a.bin", kClusterSize, {{3, 3}});
  Link({{7, 8}});  // in the table, in no listing
  AddFolder(u"\\f", {{9, 9}});
  Commit();
  Reopen();
  EXPECT_EQ(Lost(), (std::vector<uint32_t>{7, 8}));

  // A listing that cannot be read: what it holds is unknown, so nothing is offered for deletion.
  std::vector<uint8_t> junk(kClusterSize, 0x5A);
  ASSERT_TRUE(volume_.WriteRunsDirect(junk.data(), junk.size(), {{9, 9}}));
  ReadTree(volume_, tree_);
  std::vector<uint32_t> lost{1};
  EXPECT_FALSE(FindLostClusterList(volume_, tree_.get(), lost));
  EXPECT_EQ(GetLastErrorId(), kIdsInvalidFolderEntry);
  EXPECT_TRUE(lost.empty());
}
