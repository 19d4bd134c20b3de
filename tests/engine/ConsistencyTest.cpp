/*
 * Plants known damage in small archives and checks what the consistency finders report about it:
 * clusters claimed twice, folders sharing a listing, clusters no listing reaches, and entries that
 * cannot be read as recorded. A test lays out chains at chosen cluster numbers, commits, and calls
 * Reopen, so the finders work on what was stored. They compare the cluster table in volume_ with
 * the entries in tree_, and both must come from the same state of the archive.
 * RemoveLaterFolderClaimants is the one repair exercised; it changes tree_ from the records of
 * FindBadFolders.
 */
#include "engine/maintenance/ConsistencyChecks.h"

#include <gtest/gtest.h>

#include "MaintenanceFixture.h"
#include "engine/base/LastError.h"
#include "engine/details/ItemDetails.h"

class ConsistencyChecks : public MaintenanceFixture {
 protected:
  // Reopens the committed archive and builds the check tree from its listings.
  void Reopen() {
    // The password has to match the one given to CreateArchive. A failure here returns from Reopen
    // but does not stop the calling test.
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
    // EXPECT because ASSERT cannot be used in a function that returns a value. Tests of a refused
    // search call FindLostClusterList directly.
    EXPECT_TRUE(FindLostClusterList(volume_, tree_.get(), out));
    return out;
  }
};

TEST_F(ConsistencyChecks, SoundArchiveHasNoFindings) {
  CreateArchive("pw");
  AddFolder(u"\\f", {{3, 3}});
  // Two runs of 2 and 3 clusters make up the 5. Clusters 6 to 8 between them stay free, and free
  // clusters must not be reported as lost.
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
    AddCrossLinkedPair(70, c.links, kClusterSize);
    Reopen();

    const std::vector<CrossLinkRecord> found = CrossLinks();
    // Fatal, because the loop below indexes c.shared by the position in found.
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
  // The first claimant is reported along with the later ones, so a is listed although the repair
  // keeps it. z collides with the root's own listing.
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
  // Clusters 2 to 5 still have an owner after the repair: the root, a, inner.bin and m.bin.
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
  // Overwrites the stored listing of \f behind the tree's back, so the tree must be read again
  // before the search.
  ASSERT_TRUE(volume_.WriteRunsDirect(junk.data(), junk.size(), {{9, 9}}));
  ReadTree(volume_, tree_);
  // Starts with an entry so that the check below proves the failed search empties the list.
  std::vector<uint32_t> lost{1};
  EXPECT_FALSE(FindLostClusterList(volume_, tree_.get(), lost));
  EXPECT_EQ(GetLastErrorId(), kIdsInvalidFolderEntry);
  EXPECT_TRUE(lost.empty());
}

TEST_F(ConsistencyChecks, BrokenChainsSizesDetailsAndNamesAreReported) {
  CreateArchive("pw");
  AddDeposit(u"\\sound.bin", 2 * kClusterSize, {{3, 4}});
  AddDeposit(u"\\into-free.bin", 3 * kClusterSize, {{5, 7}});
  AddDeposit(u"\\loop.bin", 2 * kClusterSize, {{8, 9}});
  AddDeposit(u"\\outside.bin", kClusterSize, {{10, 10}});
  AddDeposit(u"\\long.bin", kClusterSize, {{11, 11}});
  AddFolder(u"\\f", {{12, 12}});
  // Item details whose count names one record more than they hold.
  ItemDetailCacheEntry details;
  // The image is built with a count that fits its single record; the count is raised to 2
  // afterwards, in a copy of the header put back over the start of the image.
  details.header.SetCount(1);
  details.records[ItemDetailKey(u"x")].SetName(u"x");
  std::vector<uint8_t> detailImage = BuildFolderDetails(details);
  FolderDetailHeader header;
  std::memcpy(header.bytes.data(), detailImage.data(), kFolderDetailHeaderSize);
  header.SetCount(2);
  std::memcpy(detailImage.data(), header.bytes.data(), kFolderDetailHeaderSize);
  // Padded with zeros to fill the one cluster it is written to.
  detailImage.resize(kClusterSize);
  Link({{13, 13}});
  ASSERT_TRUE(volume_.WriteRunsDirect(detailImage.data(), detailImage.size(), {{13, 13}}));
  DirectoryEntrySet detailEntry;
  detailEntry.SetName(kItemDetailDepositName);
  detailEntry.main.SetFirstCluster(13);
  ASSERT_TRUE(AddDepositNode(tree_.get(), u"\\f\\pelio_item_detail.deposit", detailEntry, 1));
  // Names a listing may not hold, kept with sound chains.
  uint32_t next = 20;
  // The names go straight into the root's map, since a path could not carry a\b as a single name.
  // Each gets its own one-cluster chain, 20 to 23, leaving the name as the thing to report.
  for (const std::u16string& name : {std::u16string(u".."), std::u16string(u"a/b"), std::u16string(u"a\\b"),
                                     std::u16string(u"c\x1b[31m")}) {
    Link({{next, next}});
    DirectoryEntrySet e;
    e.SetName(name);
    e.main.SetFirstCluster(next++);
    tree_->children.emplace(name, std::make_unique<Deposit>(e));
  }
  volume_.FreeRun({7, 7});         // into-free.bin: 5, 6, then a free cluster
  volume_.fat[9] = 8;              // loop.bin: 8, 9, 8, ...
  volume_.fat[10] = 0x7FFFFFF0;    // outside.bin leaves the table
  // The entry now claims three clusters while its chain still ends after cluster 11.
  tree_->children.at(u"long.bin")->entries.main.SetSize(3 * kClusterSize);
  // The table was edited in place above, so it is marked as changed by hand before the commit.
  volume_.fatDirty = true;
  // next has reached 24, one past the last cluster linked here; high_ is raised if it was lower,
  // never reduced.
  high_ = std::max(high_, next);
  Commit();
  Reopen();

  std::vector<EntryFinding> found;
  FindBrokenEntries(volume_, tree_.get(), found);
  std::map<std::u16string, std::string> byPath;
  // An entry may have several findings; joining them gives one map slot per path, and the checks
  // look for a part of the text.
  for (const EntryFinding& f : found) byPath[f.path] += f.problem + "; ";
  const std::map<std::u16string, std::string> expected = {
      {u"\\into-free.bin", "runs into cluster 7, which is free"},
      {u"\\loop.bin", "loops"},
      {u"\\outside.bin", "links outside the table"},
      {u"\\long.bin", "runs past its chain"},
      {u"\\f\\pelio_item_detail.deposit", "do not hold the 2 records"},
      {u"\\..", "cannot be used"},
      {u"\\a/b", "cannot be used"},
      {u"\\a\\b", "cannot be used"},
      {u"\\c\x1b[31m", "cannot be used"},
  };
  for (const auto& [path, problem] : expected) {
    EXPECT_NE(byPath[path].find(problem), std::string::npos) << Utf16ToUtf8(path) << ": " << byPath[path];
  }
  // Uses count because operator[] would insert the path and upset the size check that follows.
  EXPECT_EQ(byPath.count(u"\\sound.bin"), 0u);
  // The loop has put each expected path in the map, so equal sizes mean that no other entry was
  // reported.
  EXPECT_EQ(byPath.size(), expected.size());
}
