#include "engine/base/LastError.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "FileSystemFixture.h"
#include "StoredDepositInfo.h"

using DirectoryIoTest = FileSystemFixture;

namespace {

// Each key beside its child's records as they would be written.
template <class Map>
std::vector<std::pair<std::u16string, std::vector<uint8_t>>> FlatRecords(const Map& map) {
  std::vector<std::pair<std::u16string, std::vector<uint8_t>>> flat;
  for (const auto& [key, set] : map) {
    std::vector<uint8_t> bytes(set.FlatSize());
    set.Flatten(bytes.data());
    flat.emplace_back(key, std::move(bytes));
  }
  return flat;
}

}  // namespace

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

  // The same holds for flushes of marked folders alone, which reuse the walk of the last one.
  KoFolder* loopFolder = AsFolder(FindNode(fs.root.get(), u"\\Loop"));
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\Loop\\inner.txt", NewEntry(u"inner.txt", false), 1));
  fs.ListingChanged(loopFolder, u"inner.txt");
  ASSERT_TRUE(fs.SaveDirectories());
  ASSERT_TRUE(fs.LoadDirectory(kRootCluster, listing));
  EXPECT_EQ(listing.size(), 2u);
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\more.txt", NewEntry(u"more.txt", false), 1));
  fs.ListingChanged(u"\\more.txt");
  ASSERT_TRUE(fs.SaveDirectories());
  ASSERT_TRUE(fs.LoadDirectory(kRootCluster, listing));
  EXPECT_EQ(listing.size(), 3u);
  EXPECT_TRUE(listing.count(u"more.txt"));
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
    return FlatRecords(all);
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

TEST_F(DirectoryIoTest, ListingReadInPortionsMatchesTheWholeImageAtEveryClusterBoundary) {
  // Names of 1 to 230 units (up to 12 records a child), some beyond the BMP, so that children straddle every
  // cluster boundary of a listing of about twenty clusters at every record offset.
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\Wide", NewEntry(u"Wide", true)));
  for (int i = 0; i < 1100; ++i) {
    std::u16string name = Utf8ToUtf16(std::to_string(100000 + i)) + (i % 3 == 0 ? u"\u00e9t\u00e9" : u"\U0001F600");
    name.append(static_cast<size_t>((i * 37) % 222), static_cast<char16_t>(u'a' + i % 26));
    ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\Wide\\" + name, NewEntry(name, false), 1));
  }
  fs.treeDirty = true;
  ASSERT_TRUE(fs.SaveDirectories());
  const uint32_t wide = FindNode(fs.root.get(), u"\\Wide")->entries.FirstCluster();
  ClusterRuns runs;
  ASSERT_GT(fs.volume->ChainToRuns(wide, runs), 17u * kClusterSize);
  const std::vector<uint8_t> stored = ChainBytes(wide);
  EntryMap read, whole;
  ASSERT_TRUE(fs.LoadDirectory(wide, read));
  ASSERT_TRUE(ParseDirectory(stored.data(), stored.size(), whole));
  ASSERT_EQ(read.size(), 1100u);
  EXPECT_EQ(FlatRecords(read), FlatRecords(whole));

  // One byte changed near each boundary: a lead byte, a name unit, a marker. The read gives what a parse of
  // the whole image gives: the same children, or the same refusal.
  size_t refused = 0;
  std::vector<size_t> boundaries{4096};  // where the first portion ends
  for (size_t boundary = kClusterSize; boundary + 64 < stored.size(); boundary += kClusterSize) {
    boundaries.push_back(boundary);
  }
  for (const size_t boundary : boundaries) {
    for (const int delta : {-48, -47, -2, -1, 0, 1, 2, 46}) {
      std::vector<uint8_t> damaged = stored;
      uint8_t& byte = damaged[boundary + delta];
      byte = byte == 0 ? 0x41 : static_cast<uint8_t>(byte ^ 0xFF);
      ASSERT_TRUE(fs.volume->WriteRuns(damaged.data(), damaged.size(), runs));
      const bool wholeOk = ParseDirectory(damaged.data(), damaged.size(), whole);
      SetLastErrorId(0);
      const bool readOk = fs.LoadDirectory(wide, read);
      ASSERT_EQ(readOk, wholeOk) << boundary << " " << delta;
      EXPECT_EQ(FlatRecords(read), FlatRecords(whole)) << boundary << " " << delta;
      if (!readOk) { EXPECT_EQ(GetLastErrorId(), kIdsInvalidFolderEntry); }
      refused += !readOk;
    }
  }
  EXPECT_GT(refused, 0u);
  ASSERT_TRUE(fs.volume->WriteRuns(stored.data(), stored.size(), runs));
  ASSERT_TRUE(fs.RebuildFolderTree(fs.root));
  EXPECT_EQ(ChildCount(fs.root.get(), u"\\Wide"), 1100);
}

namespace {

class ListingEditTest : public VolumeFixture {
 protected:
  std::u16string Path() const { return Utf8ToUtf16(path_); }

  static DepositInfo Info(const std::u16string& name, const std::vector<uint8_t>& data) {
    return StoredDepositInfo(name, data);
  }

  // Every folder's listing as the reader finds it in its chain, beside the tree's children; `padded` says the
  // chain holds zeros after the closing 0 byte, as a whole write leaves it.
  using Records = std::vector<std::pair<std::u16string, std::vector<uint8_t>>>;
  struct Listing {
    Records stored, fresh;
    bool padded = false;
  };
  static std::map<std::u16string, Listing> Listings(ArchiveFileSystem& fs) {
    std::map<std::u16string, Listing> out;
    std::vector<std::pair<std::u16string, const KoFolder*>> pending{{u"\\", fs.root.get()}};
    while (!pending.empty()) {
      auto [path, folder] = pending.back();
      pending.pop_back();
      ClusterRuns runs;
      Listing& listing = out[path];
      std::vector<uint8_t> chain(fs.volume->ChainToRuns(folder->entries.FirstCluster(), runs));
      fs.volume->ReadRuns(runs, chain.data(), 0, 0);
      EntryMap read;
      if (ParseDirectory(chain.data(), chain.size(), read)) {
        listing.stored = FlatRecords(read);
        size_t end = ListingSize(read) - 1;
        listing.padded = std::all_of(chain.begin() + end, chain.end(), [](uint8_t b) { return b == 0; });
      }
      EntryMap tree;
      for (const auto& [name, child] : folder->children) tree.emplace(name, child->entries);
      listing.fresh = FlatRecords(tree);
      for (const auto& [name, child] : folder->children) {
        if (const KoFolder* sub = AsFolder(child.get())) pending.emplace_back(ChildPath(path, name), sub);
      }
    }
    return out;
  }
};

std::u16string Name(const char* prefix, int i) { return Utf8ToUtf16(prefix + std::to_string(i)); }

}  // namespace

// Flushes write a listing only where it changed; after every flush, and after a reopen, each listing must read
// back as the tree's children, then zeros to the chain's end.
TEST_F(ListingEditTest, EveryFlushLeavesEachListingAsAWholeRebuildWould) {
  using Step = std::function<bool(ArchiveFileSystem&)>;
  const std::vector<uint8_t> small = RandomBytes(300, 7);
  const auto add = [&](std::u16string folder, std::u16string name) -> Step {
    return [=, &small](ArchiveFileSystem& fs) { return fs.AddFile(Info(name, small), std::u16string_view(folder)); };
  };
  const auto addMany = [&](std::u16string folder, const char* prefix, int from, int to, int step) {
    std::vector<Step> steps;
    for (int i = from; i < to; i += step) steps.push_back(add(folder, Name(prefix, i)));
    return steps;
  };
  const auto rename = [](std::u16string path, std::u16string to) -> Step {
    return [=](ArchiveFileSystem& fs) { return fs.RenameEntry(path, to, nullptr, 0, nullptr, 0); };
  };
  const auto remove = [](std::u16string path) -> Step {
    return [=](ArchiveFileSystem& fs) { return fs.DeleteDeposit(path); };
  };
  const auto join = [](std::vector<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const std::u16string longName = u"m-a-name-of-well-over-forty-units-that-needs-three-records";
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"append in order", addMany(u"\\", "a", 10, 40, 1)},
      {"insert in the middle", join({addMany(u"\\", "k", 10, 40, 3), addMany(u"\\", "k", 11, 40, 3)})},
      {"rename longer, shorter, across others",
       join({addMany(u"\\", "m", 10, 20, 1),
             {rename(u"\\m12", longName), rename(u"\\" + longName, u"m12"), rename(u"\\m15", u"a"),
              rename(u"\\m11", u"zz"), rename(u"\\zz", u"m11-longer")}})},
      {"delete first, middle, last",
       join({addMany(u"\\", "d", 10, 20, 1), {remove(u"\\d10"), remove(u"\\d15"), remove(u"\\d19")},
             {add(u"\\", u"d15"), remove(u"\\d11"), add(u"\\", u"d10")}})},
      {"rewrites in place and replacements",
       join({addMany(u"\\", "w", 10, 20, 1),
             {[](ArchiveFileSystem& fs) {
                const uint8_t byte = 1;
                return fs.WriteDeposit(u"\\w13", &byte, 1, 5000, false) == 1;
              },
              [](ArchiveFileSystem& fs) { return fs.ResizeDeposit(u"\\w11", 0); }, add(u"\\", u"w12"),
              add(u"\\", u"W14")}})},
      // 17 KiB of records: the chain grows past its first cluster, then shrinks back below it.
      {"a listing across a cluster boundary",
       join({addMany(u"\\", "a-longer-name-of-some-length-", 100, 280, 1),
             addMany(u"\\", "b", 10, 30, 1),
             [&] {
               std::vector<Step> steps;
               for (int i = 100; i < 280; i += 2) steps.push_back(remove(u"\\a-longer-name-of-some-length-" + Name("", i)));
               return steps;
             }()})},
      {"nested folders",
       join({{[](ArchiveFileSystem& fs) { return fs.CreateFolder(u"\\N\\O\\P\\"); }},
             addMany(u"\\N\\O\\", "n", 10, 20, 1),
             {[](ArchiveFileSystem& fs) { return fs.CreateFolder(u"\\N\\B\\"); },
              [](ArchiveFileSystem& fs) { return fs.CreateFolder(u"\\N\\O\\A\\"); }},
             addMany(u"\\N\\", "n", 10, 15, 1),
             {rename(u"\\N\\O\\P", u"Q"), remove(u"\\N\\O\\n14"),
              [](ArchiveFileSystem& fs) { return fs.DeleteFolder(u"\\N\\O\\A\\"); }, add(u"\\N\\O\\Q\\", u"q")}})},
  };
  // Each case also with the archive opened again before every step: the places a change patches are then the
  // ones the open read.
  for (const bool reopen : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (reopen ? ", reopened before every step" : ""));
    std::filesystem::remove(path_);
    std::map<std::u16string, Listing> before;
    {
      ArchiveFileSystem fs;
      ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
      for (size_t k = 0; k < c.steps.size(); ++k) {
        if (reopen) {
          ASSERT_TRUE(fs.Close());
          ASSERT_TRUE(fs.Open(Path(), std::string()));
        }
        ASSERT_TRUE(c.steps[k](fs)) << "step " << k;
        ASSERT_TRUE(fs.Flush()) << "step " << k;
        for (const auto& [path, listing] : Listings(fs)) {
          ASSERT_EQ(listing.stored, listing.fresh) << "step " << k << " " << Utf16ToUtf8(path);
          ASSERT_TRUE(listing.padded) << "step " << k << " " << Utf16ToUtf8(path);
        }
      }
      before = Listings(fs);
      ASSERT_TRUE(fs.Close());
    }
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path(), std::string()));
    const auto after = Listings(fs);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, listing] : after) {
      EXPECT_EQ(listing.stored, before.at(path).fresh) << Utf16ToUtf8(path);
      EXPECT_EQ(listing.stored, listing.fresh) << Utf16ToUtf8(path);
      EXPECT_TRUE(listing.padded) << Utf16ToUtf8(path);
    }
    ASSERT_TRUE(fs.Close());
  }
}

// A listing may name a child twice, the later record counting, as the reader takes it. A change after the tree
// was read from such a listing must leave it read as the tree's children: the earlier record must not end up
// behind the later one.
TEST_F(DirectoryIoTest, AChildListedTwiceKeepsItsLaterRecordThroughAChange) {
  DirectoryEntrySet early = NewEntry(u"n2", false), late = NewEntry(u"n2", false);
  early.main.SetSize(1);
  late.main.SetSize(2);
  const DirectoryEntrySet listed[] = {NewEntry(u"n1", false), early, NewEntry(u"n3", false), late};
  std::vector<uint8_t> image;
  for (const DirectoryEntrySet& set : listed) {
    const size_t at = image.size();
    image.resize(at + set.FlatSize());
    set.Flatten(image.data() + at);
  }
  image.resize(kClusterSize, 0);
  ClusterRuns runs;
  fs.volume->ChainToRuns(kRootCluster, runs);
  ASSERT_TRUE(fs.volume->WriteRuns(image.data(), image.size(), runs));
  ASSERT_TRUE(fs.RebuildFolderTree(fs.root));
  ASSERT_EQ(ChildCount(fs.root.get(), u"\\"), 3);
  // "n1" goes first, so that a patch would fill its place from the end of the listing.
  fs.ListingChanged(fs.root.get(), u"n1");
  fs.root->children.erase(u"n1");
  ASSERT_TRUE(fs.SaveDirectories());
  EntryMap read;
  ASSERT_TRUE(fs.LoadDirectory(kRootCluster, read));
  ASSERT_EQ(read.size(), 2u);
  ASSERT_TRUE(read.count(u"n2"));
  EXPECT_EQ(read.at(u"n2").Size(), 2u);
  EXPECT_TRUE(read.count(u"n3"));
}
