#include "engine/LastError.h"

#include "FileSystemFixture.h"

using DirectoryIoTest = FileSystemFixture;

TEST_F(DirectoryIoTest, ListingsGrowAndReadBack) {
  for (int i = 0; i < 200; ++i) {
    const std::u16string name = u"file" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
    ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\" + name, NewEntry(name, false), 1));
  }
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\Sub", NewEntry(u"Sub", true)));
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\Sub\\\U0001F600.png", NewEntry(u"\U0001F600.png", false), 1));
  fs.treeDirty = true;
  ASSERT_TRUE(fs.SaveDirectories());
  EXPECT_FALSE(fs.treeDirty);

  ClusterRuns runs;
  EXPECT_EQ(fs.volume->ChainToRuns(kRootCluster, runs), 2u * kClusterSize);  // 201 x 96 + 1 bytes
  EntryMap listing;
  ASSERT_TRUE(fs.LoadDirectory(kRootCluster, listing));
  EXPECT_EQ(listing.size(), 201u);
  EXPECT_TRUE(listing.count(u"FILEAH"));
  const uint32_t sub = listing.at(u"Sub").FirstCluster();
  ASSERT_TRUE(fs.LoadDirectory(sub, listing));
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing.begin()->first, u"\U0001F600.png");
}

TEST_F(DirectoryIoTest, UnreadableListingIsNeverRewritten) {
  DirectoryEntrySet bad = NewEntry(u"Bad", true);
  std::vector<uint8_t> garbage(kClusterSize, 0x3C);
  ClusterRuns badRuns;
  fs.volume->ChainToRuns(bad.FirstCluster(), badRuns);
  ASSERT_TRUE(fs.volume->WriteRuns(garbage.data(), garbage.size(), badRuns));

  EntryMap listing;
  SetLastErrorId(0);
  EXPECT_FALSE(fs.LoadDirectory(bad.FirstCluster(), listing));
  EXPECT_EQ(GetLastErrorId(), kIdsInvalidFolderEntry);
  EXPECT_TRUE(listing.empty());

  // The tree builder marks such a folder damaged; a flush then leaves its listing as the disk has it.
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\Bad", bad));
  AsFolder(FindNode(fs.root.get(), u"\\Bad"))->damaged = true;
  fs.treeDirty = true;
  ASSERT_TRUE(fs.SaveDirectories());
  EXPECT_EQ(ChainBytes(bad.FirstCluster()), garbage);
  ASSERT_TRUE(fs.LoadDirectory(kRootCluster, listing));
  EXPECT_EQ(listing.size(), 1u);
}

TEST_F(DirectoryIoTest, FolderClaimingAnAncestorsClusterDoesNotOverwriteIt) {
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\keep.txt", NewEntry(u"keep.txt", false), 1));
  DirectoryEntrySet loop = NewEntry(u"Loop", false);
  loop.main.SetAttributes(kFolderAttribute);
  loop.main.SetFirstCluster(kRootCluster);
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\Loop", loop));
  fs.treeDirty = true;
  ASSERT_TRUE(fs.SaveDirectories());
  EntryMap listing;
  ASSERT_TRUE(fs.LoadDirectory(kRootCluster, listing));
  EXPECT_EQ(listing.size(), 2u);  // the root's own listing, not the empty one of "Loop"
}

TEST_F(DirectoryIoTest, ListingThatCannotBeWrittenKeepsTheTreeDirty) {
  DirectoryEntrySet orphan = NewEntry(u"Orphan", false);
  orphan.main.SetAttributes(kFolderAttribute);
  orphan.main.SetFirstCluster(4000);  // a free cluster: no chain to write into
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\Orphan", orphan));
  fs.treeDirty = true;
  SetLastErrorId(0);
  EXPECT_FALSE(fs.SaveDirectories());
  EXPECT_NE(GetLastErrorId(), 0u);
  EXPECT_TRUE(fs.treeDirty);
  EXPECT_EQ(fs.volume->fat[4000], 0u);  // nothing linked there

  // A listing larger than the runs given is not written at all.
  EntryMap big;
  for (char16_t i = 0; i < 400; ++i) big.emplace(std::u16string{u'n', static_cast<char16_t>(0x100 + i)}, NewEntry(u"x", false));
  EXPECT_FALSE(fs.SaveDirectory(big, ClusterRuns{{kRootCluster, kRootCluster}}));
}

TEST_F(DirectoryIoTest, ListingsLongerThanOneReadBuildTheSameTree) {
  // 1,500 children need nine clusters: the listing is read in portions and "Inner" lies past the first one.
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\Big", NewEntry(u"Big", true)));
  for (int i = 0; i < 1500; ++i) {
    const std::string digits = std::to_string(10000 + i);
    const std::u16string name = u"entry" + std::u16string(digits.begin(), digits.end());
    ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\Big\\" + name, NewEntry(name, false), 1));
  }
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\Big\\Inner", NewEntry(u"Inner", true)));
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\Big\\Inner\\deep.txt", NewEntry(u"deep.txt", false), 1));
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\Small", NewEntry(u"Small", true)));
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\Small\\one.txt", NewEntry(u"one.txt", false), 1));
  fs.treeDirty = true;
  ASSERT_TRUE(fs.SaveDirectories());
  auto flatTree = [this] {
    PathEntryMap all;
    CollectTree(fs.root.get(), all);
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> flat;
    for (const auto& [path, set] : all) {
      std::vector<uint8_t> bytes(set.FlatSize());
      set.Flatten(bytes.data());
      flat.emplace_back(path, std::move(bytes));
    }
    return flat;
  };
  const auto written = flatTree();
  ASSERT_EQ(written.size(), 1506u);

  ASSERT_TRUE(fs.RebuildFolderTree(fs.root));
  EXPECT_EQ(flatTree(), written);
  EXPECT_FALSE(AsFolder(FindNode(fs.root.get(), u"\\Big"))->damaged);
  EntryMap listing;
  ASSERT_TRUE(fs.LoadDirectory(FindNode(fs.root.get(), u"\\Big")->entries.FirstCluster(), listing));
  EXPECT_EQ(listing.size(), 1501u);

  // Cut the chain after five clusters: the listing now runs past its chain. That folder alone is damaged,
  // with no children at all, whatever part of it was read.
  const uint32_t big = FindNode(fs.root.get(), u"\\Big")->entries.FirstCluster();
  ClusterRuns runs;
  ASSERT_GT(fs.volume->ChainToRuns(big, runs), 5u * kClusterSize);
  uint32_t fifth = big;
  for (int k = 0; k < 4; ++k) fifth = fs.volume->fat[fifth];
  fs.volume->fat[fifth] = kFatEndOfChain;
  SetLastErrorId(0);
  EXPECT_FALSE(fs.LoadDirectory(big, listing));
  EXPECT_EQ(GetLastErrorId(), kIdsInvalidFolderEntry);
  EXPECT_TRUE(listing.empty());
  ASSERT_TRUE(fs.RebuildFolderTree(fs.root));
  const KoFolder* damaged = AsFolder(FindNode(fs.root.get(), u"\\Big"));
  ASSERT_NE(damaged, nullptr);
  EXPECT_TRUE(damaged->damaged);
  EXPECT_TRUE(damaged->children.empty());
  EXPECT_TRUE(NodeExists(fs.root.get(), u"\\Small\\one.txt"));
}
