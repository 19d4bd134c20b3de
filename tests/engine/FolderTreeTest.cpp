/*
 * Checks the path functions over an in-memory tree of folders and deposits: splitting, lookup,
 * counting, adding, moving, cloning and collecting. The fixture builds one small tree, which its
 * tests query or change through the owning pointer with backslash paths from the root. A node's
 * name stands in two places, as the key in its parent's map and inside its entry set, so a change
 * has to keep both right. Names compare without regard to case, while the stored spelling is kept
 * for listing.
 */
#include "engine/tree/FolderTree.h"

#include <gtest/gtest.h>

namespace {

// The name given here goes into the entry set alone. The name a node is listed under comes from
// the path passed to the add functions, so callers give it twice.
DirectoryEntrySet Entry(std::u16string_view name, uint8_t attributes, uint32_t cluster, uint64_t size = 0) {
  DirectoryEntrySet set;
  set.SetName(name);
  set.main.SetAttributes(attributes);
  set.main.SetFirstCluster(cluster);
  set.main.SetSize(size);
  return set;
}

// \Photos\{a.jpg, b.jpg, c.jpg, detail deposit}, \Photos\2024\x.png, \doc.txt
class FolderTreeTest : public ::testing::Test {
 protected:
  // Parents are added before their children, because adding a deposit does not make missing
  // folders. The sizes add up to 3 * 100 + 0 + 7 + 5 = 312, the total CountsAndSums expects.
  void SetUp() override {
    MakeRootFolder(tree);
    ASSERT_TRUE(AddFolderNode(tree.get(), u"\\Photos", Entry(u"Photos", kFolderAttribute, 10)));
    ASSERT_TRUE(AddFolderNode(tree.get(), u"\\Photos\\2024", Entry(u"2024", kFolderAttribute, 11)));
    for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"}) {
      ASSERT_TRUE(AddDepositNode(tree.get(), std::u16string(u"\\Photos\\") + name, Entry(name, 0x20, 20, 100), 1));
    }
    // Cluster 12 is what FolderDetailCluster must report for Photos.
    ASSERT_TRUE(AddDepositNode(tree.get(), u"\\Photos\\pelio_item_detail.deposit",
                               Entry(kItemDetailDepositName, 0x22, 12, 0), 1));
    ASSERT_TRUE(AddDepositNode(tree.get(), u"\\Photos\\2024\\x.png", Entry(u"x.png", 0x20, 30, 7), 1));
    ASSERT_TRUE(AddDepositNode(tree.get(), u"\\doc.txt", Entry(u"doc.txt", 0x20, 40, 5), 1));
  }
  FolderTree tree;
};

}  // namespace

// Empty components are dropped, so leading, doubled and trailing backslashes add nothing to the
// result.
TEST(SplitPath, CutsAtBackslashOnly) {
  using V = std::vector<std::u16string>;
  EXPECT_EQ(SplitPath(u""), V{});
  EXPECT_EQ(SplitPath(u"\\"), V{});
  EXPECT_EQ(SplitPath(u"\\\\"), V{});
  EXPECT_EQ(SplitPath(u"\\a\\\\b\\"), (V{u"a", u"b"}));
  EXPECT_EQ(SplitPath(u"a/b\\c"), (V{u"a/b", u"c"}));
}

TEST_F(FolderTreeTest, RootAndPathQueries) {
  // All three spellings split into no components, so each one means the root.
  for (const char16_t* root : {u"\\", u"\\\\", u""}) {
    EXPECT_TRUE(NodeExists(tree.get(), root));
    EXPECT_TRUE(FolderPathExists(tree.get(), root));
    EXPECT_FALSE(DepositNodeExists(tree.get(), root));
    DirectoryEntrySet out;
    ASSERT_TRUE(GetEntryByPath(tree.get(), root, out));
    EXPECT_EQ(out.FirstCluster(), kRootCluster);
    EXPECT_TRUE(out.IsFolder());
  }
  EXPECT_TRUE(FolderPathExists(tree.get(), u"\\Photos\\\\2024\\"));
  EXPECT_TRUE(DepositNodeExists(tree.get(), u"\\PHOTOS\\A.JPG"));
  EXPECT_FALSE(NodeExists(tree.get(), u"\\Photos\\a.jpg\\x"));  // a deposit before the last component
  EXPECT_FALSE(NodeExists(tree.get(), u"\\Photos/2024"));       // "/" is part of a name
  // Filled beforehand to show that a failed lookup leaves the output alone: GetNodeEntries refuses
  // the folder, and cluster 99 is still there.
  DirectoryEntrySet out = Entry(u"untouched", 0, 99);
  EXPECT_FALSE(GetNodeEntries(tree.get(), u"\\Photos", out));
  EXPECT_EQ(out.FirstCluster(), 99u);
  ASSERT_TRUE(GetNodeEntries(tree.get(), u"\\doc.txt", out));
  EXPECT_EQ(out.FirstCluster(), 40u);
  EXPECT_EQ(RootFirstCluster(tree.get()), kRootCluster);
  EXPECT_EQ(FolderDetailCluster(tree.get(), u"\\Photos"), 12u);
  // Zero stands for a folder that holds no detail deposit.
  EXPECT_EQ(FolderDetailCluster(tree.get(), u"\\Photos\\2024\\"), 0u);
}

TEST_F(FolderTreeTest, CountsAndSums) {
  // ChildCount takes direct children of both kinds: the folder 2024, three pictures and the detail
  // deposit. CountDeposits goes down the tree instead and finds the three pictures and 2024\x.png.
  EXPECT_EQ(ChildCount(tree.get(), u"\\Photos"), 5);
  EXPECT_EQ(CountDeposits(tree.get(), u"\\Photos"), 4);  // the detail deposit is not counted
  EXPECT_EQ(CountDeposits(tree.get(), u"\\"), 5);
  // The starting folder does not count itself, which leaves Photos and 2024.
  EXPECT_EQ(CountFolders(tree.get(), u"\\"), 2);
  EXPECT_EQ(TotalDepositSize(tree.get(), u"\\"), 312);
  // -1 tells a path that names no folder apart from an empty folder, whose count is 0.
  EXPECT_EQ(TotalDepositSize(tree.get(), u"\\doc.txt"), -1);
  EXPECT_EQ(CountDeposits(tree.get(), u"\\doc.txt"), -1);
  EXPECT_EQ(ChildCount(tree.get(), u"\\missing"), -1);
  EntryMap children;
  ASSERT_TRUE(ListChildren(tree.get(), u"\\photos", children));
  ASSERT_EQ(children.size(), 5u);
  // Digits sort before letters, which puts 2024 ahead of a.jpg.
  EXPECT_EQ(children.begin()->first, u"2024");
}

TEST_F(FolderTreeTest, AddFolderAndDeposit) {
  const DirectoryEntrySet e = Entry(u"c", kFolderAttribute, 50);
  // Neither b nor c exists yet, so this one call makes two folders, both with cluster 50.
  ASSERT_TRUE(AddFolderNode(tree.get(), u"\\Photos\\b\\c", e));
  ASSERT_TRUE(AddFolderNode(tree.get(), u"\\Photos\\b\\c", Entry(u"c", kFolderAttribute, 51)));
  DirectoryEntrySet out;
  ASSERT_TRUE(GetEntryByPath(tree.get(), u"\\Photos\\b", out));
  EXPECT_EQ(out.FirstCluster(), 50u);  // made on the way with the same entries
  ASSERT_TRUE(GetEntryByPath(tree.get(), u"\\Photos\\b\\c", out));
  EXPECT_EQ(out.FirstCluster(), 50u);  // existing folders stay as they are
  EXPECT_FALSE(AddFolderNode(tree.get(), u"\\doc.txt\\x", e));
  EXPECT_FALSE(AddFolderNode(tree.get(), u"\\doc.txt", e));

  // The last argument decides what happens to a name already taken, here doc.txt in another case:
  // 1 refuses the add, 0 replaces the deposit.
  EXPECT_FALSE(AddDepositNode(tree.get(), u"\\DOC.txt", Entry(u"DOC.txt", 0x20, 41), 1));
  ASSERT_TRUE(AddDepositNode(tree.get(), u"\\DOC.txt", Entry(u"DOC.txt", 0x20, 41), 0));
  ASSERT_TRUE(GetNodeEntries(tree.get(), u"\\doc.txt", out));
  EXPECT_EQ(out.FirstCluster(), 41u);
  // Replacing has its limits: a missing parent is not made, and a deposit cannot take the place of
  // a folder or of the root.
  EXPECT_FALSE(AddDepositNode(tree.get(), u"\\missing\\x", e, 0));
  EXPECT_FALSE(AddDepositNode(tree.get(), u"\\photos", e, 0));
  EXPECT_TRUE(FolderPathExists(tree.get(), u"\\Photos\\2024"));
  EXPECT_FALSE(AddDepositNode(tree.get(), u"\\", e, 0));
}

// The refused moves come first and must leave the tree as it was, since the moves after them start
// from the same paths.
TEST_F(FolderTreeTest, MoveNode) {
  EXPECT_FALSE(MoveNode(tree.get(), u"\\doc.txt", u"\\DOC.TXT"));  // the same name by the archive's order
  EXPECT_FALSE(MoveNode(tree.get(), u"\\missing", u"\\x"));
  EXPECT_FALSE(MoveNode(tree.get(), u"\\doc.txt", u"\\Photos\\a.jpg"));
  // A folder cannot go below itself.
  EXPECT_FALSE(MoveNode(tree.get(), u"\\Photos", u"\\Photos\\2024\\Photos"));
  EXPECT_FALSE(MoveNode(tree.get(), u"\\Photos", u"\\Photos\\inner"));
  // 1260 units is one more than the longest name the listed-names test below moves with success.
  EXPECT_FALSE(MoveNode(tree.get(), u"\\doc.txt", u"\\" + std::u16string(1260, u'x')));

  // A move takes the whole subtree along and rewrites the name in the node's own entries, while
  // its first cluster, 10, stays.
  ASSERT_TRUE(MoveNode(tree.get(), u"\\Photos", u"\\Pictures"));
  EXPECT_FALSE(NodeExists(tree.get(), u"\\Photos"));
  EXPECT_TRUE(DepositNodeExists(tree.get(), u"\\Pictures\\2024\\x.png"));
  std::u16string_view listedName;
  const FolderItemNode* moved = FindNode(tree.get(), u"\\PICTURES", listedName);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(listedName, u"Pictures");
  EXPECT_EQ(moved->entries.Name(), u"Pictures");
  EXPECT_EQ(moved->entries.FirstCluster(), 10u);
  ASSERT_TRUE(MoveNode(tree.get(), u"\\doc.txt", u"\\Pictures\\2024\\notes.txt"));
  EXPECT_TRUE(DepositNodeExists(tree.get(), u"\\Pictures\\2024\\notes.txt"));
}

TEST_F(FolderTreeTest, CloneSurvivesTheSource) {
  std::unique_ptr<FolderItemNode> clone = CloneNode(tree.get());
  // Collected before the delete, because afterwards there is no source left to compare the clone
  // with.
  PathEntryMap before;
  CollectTree(tree.get(), before);
  DeleteFolderTree(tree);
  EXPECT_EQ(tree, nullptr);
  PathEntryMap after;
  ASSERT_TRUE(CollectTree(AsFolder(clone.get()), after));
  ASSERT_EQ(after.size(), before.size());
  // The two iterators advance together, so the equal sizes asserted above are what keeps b inside
  // its map.
  for (auto a = after.begin(), b = before.begin(); a != after.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
    EXPECT_EQ(a->second.main.bytes, b->second.main.bytes);
  }
  EXPECT_EQ(CloneNode(nullptr), nullptr);
}

TEST_F(FolderTreeTest, Collectors) {
  PathEntryMap all;
  ASSERT_TRUE(CollectTree(tree.get(), all));
  std::vector<std::u16string> keys;
  for (const auto& [path, set] : all) keys.push_back(path);
  // Keys compare without case, so doc.txt precedes Photos, and a folder's path precedes the longer
  // paths that begin with it.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"\\", u"\\doc.txt", u"\\Photos", u"\\Photos\\2024",
                                               u"\\Photos\\2024\\x.png", u"\\Photos\\a.jpg", u"\\Photos\\b.jpg",
                                               u"\\Photos\\c.jpg", u"\\Photos\\pelio_item_detail.deposit"}));
  PathEntryMap folders;
  ASSERT_TRUE(CollectFolders(tree.get(), folders));
  // The root is left out here, although CollectTree includes it.
  EXPECT_EQ(folders.size(), 2u);
  EXPECT_TRUE(folders.count(u"\\photos\\2024"));
  std::unordered_map<uint32_t, EntryMap> listings;
  ASSERT_TRUE(CollectTreeUnordered(tree.get(), listings));
  // There is one listing per folder, keyed by its first cluster: the root's, 10 and 11. The size
  // is checked first because operator[] would add a missing key.
  ASSERT_EQ(listings.size(), 3u);
  EXPECT_EQ(listings[kRootCluster].size(), 2u);
  EXPECT_EQ(listings[10].size(), 5u);
  EXPECT_TRUE(listings[11].count(u"x.png"));
}

// One call per level could exhaust the stack at this depth, so counting, cloning, clearing and
// destroying must all work without it.
TEST(FolderTree, DeepNestingNeedsNoRecursion) {
  FolderTree tree;
  MakeRootFolder(tree);
  KoFolder* folder = tree.get();
  const DirectoryEntrySet e = Entry(u"d", kFolderAttribute, 5);
  for (int depth = 0; depth < 100000; ++depth) {
    auto child = std::make_unique<KoFolder>(e);
    // Taken before the move below empties child. The folder itself stays at the same address, so
    // the pointer can carry the next level.
    KoFolder* next = child.get();
    folder->children.emplace(u"d", std::move(child));
    folder = next;
  }
  EXPECT_EQ(CountFolders(tree.get(), u"\\"), 100000);
  std::unique_ptr<FolderItemNode> clone = CloneNode(tree.get());
  // The root survives clearing and can still be asked for its children. The clone keeps its full
  // depth until reset destroys it.
  ClearFolderTree(tree.get());
  EXPECT_EQ(ChildCount(tree.get(), u"\\"), 0);
  clone.reset();
}

// The name a node is listed under lives only in its folder's key: it must follow every add, move, replace and
// clone, whatever the name's length and script, and whatever the case of the path it is asked by.
TEST_F(FolderTreeTest, ListedNamesFollowEveryChangeWhateverTheNameLengths) {
  // Changes ASCII letters only: Short7x becomes sHORT7X, while accented letters, digits and emoji
  // pass through.
  auto flipCase = [](std::u16string text) {
    for (char16_t& c : text) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return text;
  };
  // The lengths run from 1 unit up; the Mixed name has 5 + 254 = 259.
  const std::u16string names[] = {u"a",
                                  u"Short7x",
                                  u"Eight8xx",
                                  std::u16string(19, u'n'),
                                  std::u16string(20, u'N'),
                                  u"Fotos \u00e4\u00f6\u00fc \u00c9t\u00e9 \u65e5\u672c \U0001F600.jpg",
                                  u"Mixed" + std::u16string(254, u'q'),
                                  std::u16string(1257, u'z')};  // 1259 once moved
  std::u16string_view listed;
  for (const std::u16string& name : names) {
    SCOPED_TRACE(name.size());
    const std::u16string path = u"\\Photos\\" + name;
    ASSERT_TRUE(AddDepositNode(tree.get(), path, Entry(name, 0x20, 50, 3), 1));
    ASSERT_NE(FindNode(tree.get(), flipCase(path), listed), nullptr);
    EXPECT_EQ(listed, name);
    ASSERT_TRUE(AddFolderNode(tree.get(), u"\\F" + flipCase(name), Entry(flipCase(name), kFolderAttribute, 60)));
    // Added as F plus the flipped name and looked up as f plus the original, so each ASCII letter
    // differs in case.
    ASSERT_TRUE(AsFolder(FindNode(tree.get(), u"\\f" + name, listed)));
    EXPECT_EQ(listed, u"F" + flipCase(name));

    // Moved under another name: listed under the new one only.
    const std::u16string moved = u"\\Photos\\2024\\" + flipCase(name) + u"-m";
    ASSERT_TRUE(MoveNode(tree.get(), flipCase(path), moved));
    EXPECT_FALSE(NodeExists(tree.get(), path));
    ASSERT_NE(FindNode(tree.get(), u"\\PHOTOS\\2024\\" + name + u"-M", listed), nullptr);
    EXPECT_EQ(listed, flipCase(name) + u"-m");

    // Replaced through a path of other case: listed as the replacing path spells it.
    ASSERT_TRUE(AddDepositNode(tree.get(), u"\\Photos\\2024\\" + name + u"-M", Entry(name + u"-M", 0x20, 51, 4), 0));
    // Storing a new value under an equal key would keep the old spelling, so a replace has to
    // renew the key too.
    ASSERT_NE(FindNode(tree.get(), moved, listed), nullptr);
    EXPECT_EQ(listed, name + u"-M");

    // A clone keeps every listed name.
    std::unique_ptr<KoFolder> copy = CloneFolder(*tree);
    ASSERT_NE(FindNode(copy.get(), flipCase(moved), listed), nullptr);
    EXPECT_EQ(listed, name + u"-M");
    ASSERT_NE(FindNode(copy.get(), u"\\f" + name, listed), nullptr);
    EXPECT_EQ(listed, u"F" + flipCase(name));
  }
  // The root is listed in no folder, so its listed name is empty.
  EXPECT_EQ(FindNode(tree.get(), u"\\", listed), tree.get());
  EXPECT_EQ(listed, u"");
  EXPECT_EQ(FindNode(tree.get(), u"\\Photos\\missing", listed), nullptr);
  EXPECT_EQ(listed, u"");
  // The detail deposit is known by its listed name in any case.
  ASSERT_TRUE(AddDepositNode(tree.get(), u"\\Photos\\2024\\PELIO_ITEM_DETAIL.DEPOSIT",
                             Entry(u"PELIO_ITEM_DETAIL.DEPOSIT", 0x22, 13, 0), 1));
  // Three pictures, x.png and the eight moved deposits make 12; both detail deposits are left out.
  EXPECT_EQ(CountDeposits(tree.get(), u"\\Photos"), 3 + 1 + static_cast<int64_t>(std::size(names)));
}
