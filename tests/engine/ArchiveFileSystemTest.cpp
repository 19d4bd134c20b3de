/*
 * Tests an encrypted, cluster-based archive file system through its public calls and, where those
 * cannot show enough, through its volume, its allocation table and the raw bytes on disk. Contents
 * come from a seeded generator, so a test can rebuild the expected bytes from a size and a seed
 * after the archive has been closed and reopened. CheckChains compares the folder tree with the
 * allocation table to find clusters claimed twice, damaged or lost. Other tests count cached
 * clusters or file changes, patch or cut the archive file, or kill a writing process and then
 * examine what it left behind.
 */
#include "engine/fs/ArchiveFileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "StoredDepositInfo.h"
#include "VolumeFixture.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/PasswordNormalize.h"

namespace {

// The same size and seed give the same bytes in any process. The kill test depends on this: its
// parent rebuilds what a dead child wrote from the id alone.
std::vector<uint8_t> Bytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  std::mt19937 rng(seed);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

DepositInfo Info(const std::u16string& path, const std::vector<uint8_t>& data) { return StoredDepositInfo(path, data); }

// Every chain named by the tree, with the clusters each cluster is claimed by. Fails on a cross link.
struct ChainCheck {
  // Counted once per claim, so a cluster shared by two chains adds two here.
  uint64_t claimed = 0;
  // Table entries that are not free, whether or not the tree reaches them. With no cross link, a
  // value above claimed means lost clusters.
  uint64_t used = 0;
  bool crossLinked = false;
  bool damaged = false;
};

// Claims the root listing's chain, then walks the tree with an explicit stack and claims the chain
// of every child, folder or deposit. The file system must be open, since volume and root are
// dereferenced at once. Damage comes from two sources: a chain that cannot be followed cleanly,
// and a folder already marked damaged in the tree.
ChainCheck CheckChains(ArchiveFileSystem& fs) {
  ChainCheck result;
  ArchiveVolume& v = *fs.volume;
  std::vector<uint8_t> owner(v.ClusterCount(), 0);
  auto claim = [&](uint32_t first) {
    ClusterRuns runs;
    bool damaged = false;
    v.ChainToRuns(first, runs, &damaged);
    if (damaged) result.damaged = true;
    for (const ClusterRun& r : runs) {
      // The last cluster of a run is included, so a run from 5 to 7 claims three clusters.
      for (uint32_t n = r.first; n <= r.last; ++n) {
        // The post-increment yields the old count: 0 for the first claim, nonzero for a second
        // one, which is the cross link.
        if (owner[n]++) result.crossLinked = true;
        ++result.claimed;
      }
    }
  };
  // No parent entry names the root's chain, so the walk below would miss it and its clusters would
  // look lost.
  claim(kRootCluster);
  std::vector<const KoFolder*> pending{fs.root.get()};
  while (!pending.empty()) {
    const KoFolder* folder = pending.back();
    pending.pop_back();
    if (folder->damaged) result.damaged = true;
    for (const auto& [name, child] : folder->children) {
      // A first cluster of 0 means the entry has no chain, as with an empty deposit, so there is
      // nothing to claim.
      if (child->entries.FirstCluster() != 0) claim(child->entries.FirstCluster());
      if (const KoFolder* sub = AsFolder(child.get())) pending.push_back(sub);
    }
  }
  for (uint32_t n = kFirstCluster; n < v.ClusterCount(); ++n) result.used += v.fat[n] != kFatFree;
  return result;
}

class ArchiveFileSystemTest : public VolumeFixture {
 protected:
  // The fixture keeps the path in UTF-8 for system calls, while the archive takes UTF-16.
  std::u16string Path() const { return Utf8ToUtf16(path_); }
};

}  // namespace

// Writes a large deposit, an empty one and a thousand small ones under a password, then reads them
// back through a second object, so nothing held in the first one's memory can help.
TEST_F(ArchiveFileSystemTest, PasswordArchiveRoundTrip) {
  const std::string key = NormalizePassword(u"P\u00E4sswort");
  const auto big = Bytes(10 << 20, 1);
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    EXPECT_EQ(fs.volume->HighWaterCluster() >= 2, true);
    ASSERT_TRUE(fs.SetPassword(u"P\u00E4sswort"));
    ASSERT_TRUE(fs.AddFile(Info(u"big.bin", big), std::u16string_view(u"\\")));
    ASSERT_TRUE(fs.AddFile(Info(u"empty.txt", {}), std::u16string_view(u"\\")));
    ASSERT_TRUE(fs.CreateFolder(u"\\A\\B\\C\\"));
    for (int i = 0; i < 1000; ++i) {
      // Sizes run from 100 to 37063 bytes in steps of 37, which ends the data at many different
      // places within a cluster. The read loop below must use the same size and seed formulas.
      const auto data = Bytes(100 + i * 37, 1000 + i);
      ASSERT_TRUE(fs.AddFile(Info(u"f" + Utf8ToUtf16(std::to_string(i)) + u".dat", data),
                             std::u16string_view(u"\\A\\B\\C\\")))
          << i;
    }
    ASSERT_TRUE(fs.Close());
  }
  ArchiveFileSystem fs;
  // A refused password must leave the object closed and usable, because the same object is opened
  // with the right key next.
  ASSERT_FALSE(fs.Open(Path(), NormalizePassword(u"passwort")));
  EXPECT_EQ(GetLastErrorId(), kIdsAuthenticateFailed);
  EXPECT_FALSE(fs.IsOpen());
  ASSERT_TRUE(fs.Open(Path(), key));
  std::vector<uint8_t> out;
  EXPECT_EQ(fs.ReadDeposit(u"\\big.bin", out), big.size());
  EXPECT_EQ(out, big);
  // A count of 0 is also what a failed read gives, so the Exists call that follows is what proves
  // the empty deposit is there.
  EXPECT_EQ(fs.ReadDeposit(u"\\empty.txt", out), 0u);
  EXPECT_TRUE(fs.Exists(u"\\empty.txt", 1));
  PathEntryMap all;
  ASSERT_TRUE(fs.CollectAllEntries(all));
  std::vector<std::u16string> order;
  for (const auto& [path, set] : all) order.push_back(path);
  // The map must iterate in case-insensitive path order, not by raw character codes.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end(),
                             [](const std::u16string& a, const std::u16string& b) { return CompareNoCase(a, b) < 0; }));
  for (int i = 0; i < 1000; ++i) {
    const std::u16string path = u"\\A\\B\\C\\f" + Utf8ToUtf16(std::to_string(i)) + u".dat";
    const auto data = Bytes(100 + i * 37, 1000 + i);
    ASSERT_EQ(fs.ReadDeposit(path, out), data.size()) << i;
    ASSERT_EQ(out, data) << i;
    auto record = fs.GetItemDetail(path);
    ASSERT_TRUE(record) << i;
    EXPECT_EQ(record->Size(), data.size());
  }
  const ChainCheck check = CheckChains(fs);
  EXPECT_FALSE(check.crossLinked);
  EXPECT_FALSE(check.damaged);
}

// Adds the same 3145828 bytes once from a disk file and once from memory, and expects both to
// bypass the cluster cache and to store identical data.
TEST_F(ArchiveFileSystemTest, LargeDepositsStreamPastTheCache) {
  const auto big = Bytes(3 * (1 << 20) + 100, 11);
  const std::string disk = dir_ + "/disk.bin";
  {
    const int fd = ::open(disk.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::write(fd, big.data(), big.size()), static_cast<ssize_t>(big.size()));
    ::close(fd);
  }
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  ASSERT_TRUE(fs.SetPassword(u"pw"));
  // Flushed before counting, so that the baseline does not include work still pending from the
  // creation and the password change.
  ASSERT_TRUE(fs.Flush());
  const size_t cachedBefore = fs.volume->CachedClusterCount();
  DepositInfo fromDisk = Info(Utf8ToUtf16(disk), {});
  // The info carries no data, only a disk path, so the size has to be set by hand; the content is
  // then streamed from that file.
  fromDisk.size = big.size();
  ASSERT_TRUE(fs.AddFileAt(u"\\disk.bin", fromDisk));
  ASSERT_TRUE(fs.AddFile(Info(u"memory.bin", big), std::u16string_view(u"\\")));
  EXPECT_LE(fs.volume->CachedClusterCount(), cachedBefore + 2);  // their listing and details, not their data
  for (const char16_t* name : {u"\\disk.bin", u"\\memory.bin"}) {
    std::vector<uint8_t> part(2 << 20);
    // Offset 777 makes the 2 MiB read start in the middle of a cluster, so a mistake in offset
    // handling shows up as shifted bytes.
    ASSERT_EQ(fs.ReadDepositAt(name, part.data(), part.size(), 777), part.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), big.begin() + 777));
    // The tail of the last cluster holds zeros, not bytes of whatever used it before.
    DirectoryEntrySet e;
    ASSERT_TRUE(GetEntryByPath(fs.root.get(), name, e));
    ClusterRuns runs;
    const uint64_t capacity = fs.volume->ChainToRuns(e.FirstCluster(), runs);
    // The chain must be exactly the size rounded up to whole clusters: one cluster less would cut
    // the data off, one more would waste space.
    ASSERT_EQ(capacity, (big.size() + kClusterSize - 1) / kClusterSize * kClusterSize);
    std::vector<uint8_t> chain(capacity);
    // Reads the whole chain rather than the deposit, because a deposit read stops at the size and
    // would never show the tail.
    ASSERT_EQ(fs.volume->ReadRuns(runs, chain.data(), 0, 0), capacity);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), chain.begin()));
    EXPECT_EQ(std::count(chain.begin() + static_cast<ptrdiff_t>(big.size()), chain.end(), 0),
              static_cast<ptrdiff_t>(capacity - big.size()));
  }
  ASSERT_TRUE(fs.Close());
  // The reopened archive has to decrypt both deposits with a key derived afresh from the password.
  ASSERT_TRUE(fs.Open(Path(), NormalizePassword(u"pw")));
  std::vector<uint8_t> out;
  EXPECT_EQ(fs.ReadDeposit(u"\\disk.bin", out), big.size());
  EXPECT_EQ(out, big);
  EXPECT_EQ(fs.ReadDeposit(u"\\memory.bin", out), big.size());
  EXPECT_EQ(out, big);
}

// A search reads many small deposits once: past the cache, with the bytes a cached read gives, those of a
// write not yet flushed included; by path or by the walked tree's entries alike.
TEST_F(ArchiveFileSystemTest, ReadsOnceLeaveTheCacheAlone) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  ASSERT_TRUE(fs.SetPassword(u"pw"));
  const auto small = Bytes(3000, 5), twoClusters = Bytes(kClusterSize + 500, 6);
  ASSERT_TRUE(fs.AddFile(Info(u"small.xmp", small), std::u16string_view(u"\\")));
  ASSERT_TRUE(fs.AddFile(Info(u"two.jpg", twoClusters), std::u16string_view(u"\\")));
  ASSERT_TRUE(fs.Close());
  ASSERT_TRUE(fs.Open(Path(), NormalizePassword(u"pw")));
  // Taken after the reopen, so it counts only what opening caches. The deposits written above no
  // longer influence it.
  const size_t cached = fs.volume->CachedClusterCount();
  const struct {
    const char16_t* path;
    const std::vector<uint8_t>& bytes;
    uint64_t offset, count;
  } reads[] = {{u"\\small.xmp", small, 0, 65536},
               {u"\\small.xmp", small, 100, 10},
               {u"\\two.jpg", twoClusters, 0, 65536},
               {u"\\two.jpg", twoClusters, kClusterSize - 7, 20}};
  // The explicit return type hands out the tree's own entries instead of a copy. The path must
  // exist, since the node is dereferenced without a check.
  auto entriesOf = [&fs](const char16_t* path) -> const DirectoryEntrySet& {
    return FindNode(fs.root.get(), path)->entries;
  };
  for (const auto& r : reads) {
    // Unsigned arithmetic: the offset must not exceed the size, which holds for the four reads in
    // the table.
    const uint64_t want = std::min<uint64_t>(r.count, r.bytes.size() - r.offset);
    for (bool byEntries : {false, true}) {
      // The filler makes bytes that were counted but never written stand out in the comparison.
      std::vector<uint8_t> out(r.count, 0xEE);
      const uint64_t got = byEntries ? fs.ReadDepositOnce(entriesOf(r.path), out.data(), r.count, r.offset)
                                     : fs.ReadDepositOnce(r.path, out.data(), r.count, r.offset);
      ASSERT_EQ(got, want) << r.offset << (byEntries ? " by entries" : " by path");
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + ptrdiff_t(want), r.bytes.begin() + ptrdiff_t(r.offset)));
    }
  }
  // Eight reads, four by path and four by entries, must not have added a single cluster to the
  // cache.
  EXPECT_EQ(fs.volume->CachedClusterCount(), cached);
  // A null buffer, an offset exactly at the end and an absent path all give 0 instead of failing
  // in some other way. The temporary vectors live until the end of their statement, long enough
  // for the call.
  EXPECT_EQ(fs.ReadDepositOnce(u"\\small.xmp", nullptr, 10, 0), 0u);
  EXPECT_EQ(fs.ReadDepositOnce(u"\\small.xmp", std::vector<uint8_t>(10).data(), 10, small.size()), 0u);
  EXPECT_EQ(fs.ReadDepositOnce(u"\\absent.xmp", std::vector<uint8_t>(10).data(), 10, 0), 0u);
  EXPECT_EQ(fs.ReadDepositOnce(entriesOf(u"\\small.xmp"), nullptr, 10, 0), 0u);
  EXPECT_EQ(fs.ReadDepositOnce(entriesOf(u"\\small.xmp"), std::vector<uint8_t>(10).data(), 10, small.size()), 0u);
  // Bytes written but not flushed live only in the cache.
  const auto changed = Bytes(3000, 7);
  ASSERT_EQ(fs.WriteDeposit(u"\\small.xmp", changed.data(), changed.size(), 0, false), changed.size());
  std::vector<uint8_t> out(changed.size());
  ASSERT_EQ(fs.ReadDepositOnce(u"\\small.xmp", out.data(), out.size(), 0), changed.size());
  EXPECT_EQ(out, changed);
  // Cleared so that the second read cannot pass on bytes left by the first.
  out.assign(out.size(), 0);
  ASSERT_EQ(fs.ReadDepositOnce(entriesOf(u"\\small.xmp"), out.data(), out.size(), 0), changed.size());
  EXPECT_EQ(out, changed);
}

TEST_F(ArchiveFileSystemTest, NewFoldersWaitForTheFlush) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  ASSERT_TRUE(fs.SetPassword(u"pw"));
  ASSERT_TRUE(fs.Flush());
  const uint64_t before = file_changes::Count();
  // The third folder lands under a parent that is itself still unflushed, so creation has to work
  // from the tree in memory.
  for (const char16_t* folder : {u"\\a\\b\\c\\", u"\\d\\", u"\\a\\e\\"}) ASSERT_TRUE(fs.CreateFolder(folder));
  EXPECT_EQ(file_changes::Count(), before);  // nothing written, nothing synced until the flush
  ASSERT_TRUE(fs.Close());
  // Close must have written the pending folders, since they are found again from the file alone.
  // GetFolderDetails goes further than FolderExists and needs each folder's own details to be
  // readable.
  ASSERT_TRUE(fs.Open(Path(), NormalizePassword(u"pw")));
  for (const char16_t* folder : {u"\\a\\b\\c", u"\\d", u"\\a\\e"}) {
    EXPECT_TRUE(fs.FolderExists(folder)) << Utf16ToUtf8(folder);
    ItemDetailMap details;
    EXPECT_TRUE(fs.GetFolderDetails(std::u16string_view(std::u16string(folder) + u"\\"), details))
        << Utf16ToUtf8(folder);
  }
}

// Each flush writes only what changed: every listing, table block and held-back free it owes must still be on
// the disk afterwards, whichever folder or step changed them.
TEST_F(ArchiveFileSystemTest, EachFlushLeavesTheDiskAsTheTreeAndTableAre) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  const auto small = Bytes(3000, 1), large = Bytes(5 * kClusterSize + 7, 2);
  // Turns a tree into one byte string of paths and flattened entries, so two trees can be compared
  // with a single equality. It relies on the map's fixed order. Path characters are narrowed to a
  // byte, which is enough for the plain names used here.
  const auto diskImage = [&](const KoFolder* root) {
    PathEntryMap all;
    EXPECT_TRUE(CollectTree(root, all));
    std::vector<uint8_t> image;
    for (const auto& [path, set] : all) {
      image.insert(image.end(), path.begin(), path.end());
      const size_t at = image.size();
      image.resize(at + set.FlatSize());
      // The pointer is taken after the resize, which may have moved the buffer.
      set.Flatten(image.data() + at);
    }
    return image;
  };
  struct Step {
    const char* name;
    std::function<bool()> run;
  };
  // The steps build on each other and cannot be reordered: x is added, grown to three clusters,
  // renamed to z, shrunk to 100 bytes and finally removed together with folder A. They alternate
  // between folders so that a flush which remembers only one changed folder would be caught.
  const Step steps[] = {
      {"folders", [&] { return fs.CreateFolder(u"\\A\\") && fs.CreateFolder(u"\\B\\C\\"); }},
      {"add in A", [&] { return fs.AddFileAt(u"\\A\\x", Info(u"x", small)); }},
      {"add deep", [&] { return fs.AddFileAt(u"\\B\\C\\y", Info(u"y", large)); }},
      {"grow in A", [&] { return fs.ResizeDeposit(u"\\A\\x", 3 * kClusterSize); }},
      {"write deep", [&] { return fs.WriteDeposit(u"\\B\\C\\y", small.data(), small.size(), 9, false) == small.size(); }},
      {"rename in A", [&] { return fs.RenameEntry(u"\\A\\x", u"z", nullptr, 0, nullptr, 0); }},
      // Frees held back by a commit in the middle of an operation reach the disk with the next flush.
      {"delete deep, commit between",
       [&] { return fs.DeleteDeposit(u"\\B\\C\\y") && fs.volume->FlushMetadataAndFat(); }},
      {"shrink in A", [&] { return fs.ResizeDeposit(u"\\A\\z", 100); }},
      {"delete folder", [&] { return fs.DeleteFolder(u"\\A\\"); }},
      {"add in root", [&] { return fs.AddFileAt(u"\\r", Info(u"r", large)); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(step.run());
    ASSERT_TRUE(fs.Flush());
    ArchiveVolume& v = *fs.volume;
    std::vector<uint8_t> raw(4 * v.fat.size());
    // Reads the table straight from the file descriptor, past the volume's own copy. Entries are
    // four bytes each, little-endian.
    ASSERT_EQ(::pread(v.file, raw.data(), raw.size(), kFatOffset), static_cast<ssize_t>(raw.size()));
    std::vector<uint32_t> onDisk(v.fat.size());
    for (size_t i = 0; i < onDisk.size(); ++i) onDisk[i] = ReadLe32(raw.data() + 4 * i);
    EXPECT_EQ(onDisk, v.fat);
    v.DiscardCache();  // clean after the flush: the listings below come from the file
    FolderTree fromDisk;
    MakeRootFolder(fromDisk);
    // Builds a second tree from the stored listings next to the live one. A listing that the flush
    // failed to write makes the two images differ.
    ASSERT_TRUE(fs.RebuildFolderTree(fromDisk));
    EXPECT_EQ(diskImage(fromDisk.get()), diskImage(fs.root.get()));
  }
}

TEST_F(ArchiveFileSystemTest, OpenRefusesDamage) {
  {
    ArchiveFileSystem fs;
    EXPECT_FALSE(fs.Create(Path(), kMinArchiveSize - 1));  // too small: nothing created, still closed
    EXPECT_FALSE(fs.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(path_));
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    ASSERT_TRUE(fs.Close());
  }
  // An intact copy that is put back before each patch or cut, so one damage never hides or causes
  // the next one's error.
  const std::filesystem::path good = dir_ + "/good.cxa";
  std::filesystem::copy_file(path_, good);
  // Bytes written over the archive at an offset, and the error id that Open must then report.
  struct Patch { uint64_t offset; std::vector<uint8_t> bytes; uint32_t error; };
  const Patch patches[] = {
      {32, {0x01, 0x01}, kIdsNotArchiveFormat},                       // version 0x0101
      {kFatOffset + 8, {0, 0, 0, 0}, kIdsNotArchiveFormat},           // table entry 2 = 0
      {31, {'X'}, kIdsNotArchiveFormat},                              // magic, within its 32 bytes
      {34, {1, 0, 0, 0}, kIdsNotArchiveFormat},                       // high-water cluster 1
      {766, {0, 0}, kIdsInvalidArchiveHeader},                        // header marker
  };
  for (const Patch& p : patches) {
    std::filesystem::copy_file(good, path_, std::filesystem::copy_options::overwrite_existing);
    int fd = ::open(path_.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, p.bytes.data(), p.bytes.size(), p.offset), static_cast<ssize_t>(p.bytes.size()));
    ::close(fd);
    ArchiveFileSystem fs;
    EXPECT_FALSE(fs.Open(Path(), std::string())) << p.offset;
    EXPECT_EQ(GetLastErrorId(), p.error) << p.offset;
    // A failed open must not leave a half-open object behind, whichever check refused the file.
    EXPECT_FALSE(fs.IsOpen());
  }
  // A file cut off inside its superblock or its table is shorter than its header says: a message of its own.
  for (uint64_t length : {uint64_t{kHeaderSize} + 10, uint64_t{kFatOffset} + 100}) {
    std::filesystem::copy_file(good, path_, std::filesystem::copy_options::overwrite_existing);
    // The first length ends ten bytes after the header, the second a hundred bytes into the table.
    std::filesystem::resize_file(path_, length);
    ArchiveFileSystem fs;
    EXPECT_FALSE(fs.Open(Path(), std::string())) << length;
    EXPECT_EQ(GetLastErrorId(), kIdsArchiveCutOff) << length;
  }
}

// Takes one deposit and one folder through the single operations in sequence. Later parts depend
// on the names and contents left by earlier ones.
TEST_F(ArchiveFileSystemTest, DepositOperations) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  const auto data = Bytes(40000, 3);
  ASSERT_TRUE(fs.AddFile(Info(u"a.jpg", data), std::u16string_view(u"\\")));
  const uint64_t freeBefore = fs.allocator->FreeBytes();
  // Mode 1 refuses an existing name. The free space is compared afterwards because a refusal must
  // not keep clusters it had reserved.
  EXPECT_EQ(fs.CreateDepositEntry(u"\\a.jpg", Info(u"a.jpg", {}), 1), 0u);
  EXPECT_EQ(GetLastErrorId(), kIdsDepositAlreadyExists);
  EXPECT_EQ(fs.allocator->FreeBytes(), freeBefore);
  EXPECT_EQ(fs.CreateDepositEntry(u"\\" + std::u16string(1260, u'n'), Info(u"x", {}), 1), 0u);
  EXPECT_EQ(GetLastErrorId(), kIdsNameTooLong);
  // A missing parent folder fails with no error id set, so callers have to look at the returned 0
  // and not only at the last error.
  EXPECT_EQ(fs.CreateDepositEntry(u"\\missing\\x", Info(u"x", {}), 1), 0u);
  EXPECT_EQ(GetLastErrorId(), 0u);
  ASSERT_TRUE(fs.CreateFolder(u"\\F\\"));
  // Mode 2 may replace a deposit, yet a folder of that name still blocks it.
  EXPECT_EQ(fs.CreateDepositEntry(u"\\F", Info(u"F", {}), 2), 0u);  // a folder is never replaced
  EXPECT_EQ(GetLastErrorId(), kIdsDepositAlreadyExists);

  // Partial writes keep the rest; reads never pass the size.
  const uint8_t hundred[100] = {9};
  // Overwrites the first 100 of 40000 bytes; the remaining 39900 are compared below and must be
  // untouched.
  EXPECT_EQ(fs.WriteDeposit(u"\\a.jpg", hundred, 100, 0, false), 100u);
  std::vector<uint8_t> out;
  ASSERT_EQ(fs.ReadDeposit(u"\\a.jpg", out), 40000u);
  EXPECT_EQ(std::memcmp(out.data() + 100, data.data() + 100, 39900), 0);
  std::vector<uint8_t> tail(1000);
  // 1000 bytes are requested at 39500, but only 500 remain before the end at 40000.
  EXPECT_EQ(fs.ReadDepositAt(u"\\a.jpg", tail.data(), 1000, 39500), 500u);

  // Resize down, to 0 and up again: the regrown chain is the entry's.
  ASSERT_TRUE(fs.ResizeDeposit(u"\\a.jpg", 16384));
  EXPECT_EQ(fs.ReadDeposit(u"\\a.jpg", out), 16384u);
  // Shrinking to 0 empties the deposit, so the following write has to build storage again. If the
  // entry did not record the new chain, the read after the reopen would fail.
  ASSERT_TRUE(fs.ResizeDeposit(u"\\a.jpg", 0));
  EXPECT_EQ(fs.ReadDeposit(u"\\a.jpg", out), 0u);
  EXPECT_EQ(fs.WriteDeposit(u"\\a.jpg", data.data(), data.size(), 0, false), data.size());
  ASSERT_TRUE(fs.Flush());
  ASSERT_TRUE(fs.Close());
  ASSERT_TRUE(fs.Open(Path(), std::string()));
  ASSERT_EQ(fs.ReadDeposit(u"\\a.jpg", out), data.size());
  EXPECT_EQ(out, data);

  // Renames: success reported, bad names refused, the current folder follows.
  ASSERT_TRUE(fs.CreateFolder(u"\\F\\G\\"));
  ASSERT_TRUE(fs.SetCurrentFolder(u"\\F\\G\\"));
  EXPECT_TRUE(fs.RenameEntry(u"\\F", u"H", nullptr, 0, nullptr, 0));
  // The current folder lies below the renamed one, so its stored path must have its prefix
  // rewritten, or it would name a folder that no longer exists.
  EXPECT_EQ(fs.currentFolder, u"\\H\\G\\");
  for (const char16_t* bad : {u"a/b", u"a\\b", u".", u"..", u""}) {
    EXPECT_FALSE(fs.RenameEntry(u"\\a.jpg", bad, nullptr, 0, nullptr, 0));
  }
  // The explicit length keeps the embedded null in the name; without it the string would end at x
  // and be a valid name.
  EXPECT_FALSE(fs.RenameEntry(u"\\a.jpg", std::u16string(u"x\0y", 3), nullptr, 0, nullptr, 0));
  EXPECT_TRUE(fs.RenameEntry(u"\\a.jpg", u"b.jpg", nullptr, 0, nullptr, 0));
  // A name that differs only in case is refused as a rename, and the deposit stays reachable under
  // its present name.
  EXPECT_FALSE(fs.RenameEntry(u"\\b.jpg", u"B.JPG", nullptr, 0, nullptr, 0));
  EXPECT_TRUE(fs.GetItemDetail(u"\\b.jpg") != nullptr);
  EXPECT_EQ(fs.GetAttributes(u"\\H"), kFolderAttribute);
  std::vector<std::u16string> names;
  ASSERT_TRUE(fs.ListFolderNames(u"\\", names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"H"}));
  // The current folder sits inside the deleted one, so it has to fall back to the root.
  ASSERT_TRUE(fs.DeleteFolder(u"\\H\\"));
  EXPECT_EQ(fs.currentFolder, u"\\");
  EXPECT_FALSE(fs.FolderExists(u"\\H"));
}

// Replaces, deletes and re-adds deposits in two folders, then requires every used cluster to be
// claimed by the tree. An old chain that is not freed makes used exceed claimed.
TEST_F(ArchiveFileSystemTest, ReplacesAndDeletesLoseNoClusters) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  ASSERT_TRUE(fs.CreateFolder(u"\\D\\E\\"));  // missing parents get entries and clusters of their own
  EXPECT_NE(fs.GetAttributes(u"\\D"), 0);
  // Two folders sharing a first cluster would overwrite each other's listings.
  EXPECT_NE(fs.root->children.at(u"D")->entries.FirstCluster(),
            AsFolder(fs.root->children.at(u"D").get())->children.at(u"E")->entries.FirstCluster());
  for (int i = 0; i < 10; ++i) {
    const auto data = Bytes(20000 + i * 5000, i);
    ASSERT_TRUE(fs.AddFile(Info(u"r" + Utf8ToUtf16(std::to_string(i)), data), std::u16string_view(u"\\D\\")));
    ASSERT_TRUE(fs.AddFile(Info(u"d" + Utf8ToUtf16(std::to_string(i)), data), std::u16string_view(u"\\D\\E\\")));
  }
  ASSERT_TRUE(fs.Flush());
  for (int i = 0; i < 10; ++i) {
    // Sizes fall while the originals rise, so both directions occur: number 0 grows from 20000 to
    // 70000 bytes, number 9 shrinks from 65000 to 43000.
    const auto data = Bytes(70000 - i * 3000, 50 + i);
    ASSERT_TRUE(fs.ReplaceDeposit(u"\\D\\r" + Utf8ToUtf16(std::to_string(i)), Info(u"x", data)));
    ASSERT_TRUE(fs.DeleteDeposit(u"\\D\\E\\d" + Utf8ToUtf16(std::to_string(i))));
    // The same name again in mode 2: the old chain goes.
    ASSERT_TRUE(fs.AddFile(Info(u"r" + Utf8ToUtf16(std::to_string(i)), data), std::u16string_view(u"\\D\\")));
  }
  EXPECT_FALSE(fs.DeleteDeposit(u"\\D\\E"));  // a folder is no deposit
  ASSERT_TRUE(fs.Close());
  // The reopen makes the check run on the table and tree as stored, after the frees have been
  // flushed.
  ASSERT_TRUE(fs.Open(Path(), std::string()));
  const ChainCheck check = CheckChains(fs);
  EXPECT_FALSE(check.crossLinked);
  EXPECT_FALSE(check.damaged);
  EXPECT_EQ(check.claimed, check.used);  // no lost clusters
}

// The entry is made before its data can be read, so a failed add has to take it back. A leftover
// would show in Exists and would keep MakeUniqueName from returning the plain name.
TEST_F(ArchiveFileSystemTest, FailedWriteRemovesThePartialDeposit) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  DepositInfo info = Info(dir_.empty() ? u"" : Utf8ToUtf16(dir_ + "/gone.bin"), {});
  info.size = 100000;  // streamed from a disk file that does not exist
  // This is a global, so the test sets it instead of depending on what an earlier test left there.
  g_defaultDiskFolder = Utf8ToUtf16(dir_ + "/");
  EXPECT_FALSE(fs.AddFile(info, std::u16string_view(u"\\")));
  EXPECT_EQ(GetLastErrorId(), kIdsCannotCreateDeposit);
  EXPECT_FALSE(fs.Exists(u"\\gone.bin", 1));
  EXPECT_EQ(fs.MakeUniqueName(std::u16string_view(u"gone"), std::u16string_view(u".bin"), std::nullopt, std::nullopt,
                              false),
            u"gone.bin");
}

// Adding over an existing name must not give up the old deposit until the new data has been read
// in full.
TEST_F(ArchiveFileSystemTest, FailedReAddKeepsTheEarlierDeposit) {
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
  const auto old = Bytes(50000, 8);
  ASSERT_TRUE(fs.AddFile(Info(u"r.bin", old), std::u16string_view(u"\\")));
  ASSERT_TRUE(fs.Flush());
  // Taken after a flush, because clusters freed earlier count as free only from then on.
  const uint64_t freeBefore = fs.allocator->FreeBytes();
  g_defaultDiskFolder = Utf8ToUtf16(dir_ + "/");
  // It gets a folder of its own because both disk files must be called r.bin, the name of the
  // deposit being re-added.
  const std::string shortFile = dir_ + "/short/r.bin";
  ::mkdir((dir_ + "/short").c_str(), 0700);
  const int fd = ::open(shortFile.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "abc", 3), 3);
  ::close(fd);
  // A disk file that is missing, and one shorter than its size said: the new data cannot be read.
  for (const std::string& disk : {dir_ + "/r.bin", shortFile}) {
    DepositInfo info = Info(Utf8ToUtf16(disk), {});
    // The short file holds 3 bytes, so reading starts well and then runs out, unlike the missing
    // file, which fails at once.
    info.size = 100000;
    g_defaultDiskFolder = Utf8ToUtf16(disk.substr(0, disk.rfind('/') + 1));
    EXPECT_FALSE(fs.AddFile(info, std::u16string_view(u"\\")));
    std::vector<uint8_t> out;
    EXPECT_EQ(fs.ReadDeposit(u"\\r.bin", out), old.size()) << disk;
    EXPECT_EQ(out, old);
    ASSERT_TRUE(fs.Flush());  // frees reach the free list with the flush
    // Equality rules out both clusters kept by the failed attempt and clusters of the old deposit
    // given away.
    EXPECT_EQ(fs.allocator->FreeBytes(), freeBefore);
  }
  ASSERT_TRUE(fs.Close());
  ASSERT_TRUE(fs.Open(Path(), std::string()));
  std::vector<uint8_t> out;
  ASSERT_EQ(fs.ReadDeposit(u"\\r.bin", out), old.size());
  EXPECT_EQ(out, old);
}

// Twenty times, a forked child adds, deletes and flushes until it is killed, and the parent then
// opens the archive it left. Deposits whose flush was reported must be intact, with no cross link
// or damage. Lost clusters are tolerated, so claimed and used are not compared here. The rounds
// share one archive, so later ones start from what earlier kills left.
TEST_F(ArchiveFileSystemTest, KilledFlushesLoseOnlyClusters) {
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    ASSERT_TRUE(fs.CreateFolder(u"\\K\\"));
    ASSERT_TRUE(fs.Close());
  }
  std::mt19937 rng(99);
  int flushedTotal = 0;
  for (int round = 0; round < 20; ++round) {
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFd[0]);
      ArchiveFileSystem fs;
      // The child leaves only through _exit, with a different code per failure, or by the kill, so
      // it never runs on into the parent's checks or the test framework's cleanup.
      if (!fs.Open(Path(), std::string())) _exit(3);
      for (int i = 0;; ++i) {
        // Unique across rounds as long as a round stays below 100000 deposits. The parent gets i
        // back as the remainder, and the size and content follow from the id: 200003 gives 1000 +
        // 3 * 700 = 3100 bytes.
        const int id = round * 100000 + i;
        const auto data = Bytes(1000 + (id % 50) * 700, id);
        const std::u16string folder = i % 2 ? u"\\K\\" : u"\\";
        if (!fs.AddFile(Info(u"k" + Utf8ToUtf16(std::to_string(id)), data), std::u16string_view(folder))) _exit(4);
        // Stepping back by 2 keeps the parity, so the victim lies in the same folder: i = 10
        // deletes the deposit of i = 8.
        if (i % 7 == 3) fs.DeleteDeposit(folder + u"k" + Utf8ToUtf16(std::to_string(id - 2)));
        if (!fs.Flush()) _exit(5);
        // Sent only after the flush returned, so an id in the pipe stands for data that must
        // survive. A pipe write this small is atomic, so the kill cannot leave half an id.
        if (write(pipeFd[1], &id, sizeof id) != sizeof id) _exit(6);
      }
    }
    // The parent must drop its own write end, or its reads would never see the end of the pipe
    // once the child is dead.
    close(pipeFd[1]);
    // The kill waits for a number of completed flushes rather than a time, so a slow machine still kills
    // mid-run; the short random pause then lands it anywhere inside the next flush.
    std::vector<int> flushed;
    int id;
    const int waitFor = static_cast<int>(rng() % 40);
    while (static_cast<int>(flushed.size()) < waitFor && read(pipeFd[0], &id, sizeof id) == sizeof id)
      flushed.push_back(id);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that ended by itself failed in one of its steps; its exit code tells which.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
    while (read(pipeFd[0], &id, sizeof id) == sizeof id) flushed.push_back(id);
    close(pipeFd[0]);
    flushedTotal += static_cast<int>(flushed.size());

    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path(), std::string())) << round;
    const ChainCheck check = CheckChains(fs);
    EXPECT_FALSE(check.crossLinked) << round;
    EXPECT_FALSE(check.damaged) << round;
    std::vector<uint8_t> out;
    for (int f : flushed) {
      const int i = f % 100000;
      const std::u16string path = (i % 2 ? u"\\K\\k" : u"\\k") + Utf8ToUtf16(std::to_string(f));
      // Deleted while adding f + 2: gone, or going when the kill came.
      const bool deletedLater = i % 7 == 1 &&
                                std::find(flushed.begin(), flushed.end(), f + 1) != flushed.end();
      // Having f + 1 in the pipe is enough to skip f, since the child goes straight on to f + 2,
      // which deletes it. Without f + 1 the deletion cannot have begun, and f must still be
      // readable.
      if (deletedLater) continue;
      const auto data = Bytes(1000 + (f % 50) * 700, f);
      ASSERT_EQ(fs.ReadDeposit(path, out), data.size()) << round << " " << f;
      ASSERT_EQ(out, data) << round << " " << f;
    }
    ASSERT_TRUE(fs.Close());
  }
  // Guards against an empty success: if no flush had ever been reported, the loop above would have
  // compared nothing.
  EXPECT_GT(flushedTotal, 0);
  RecordProperty("flushed", flushedTotal);
}
