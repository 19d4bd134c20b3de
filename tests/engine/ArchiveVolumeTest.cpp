#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "VolumeFixture.h"
#include "engine/base/LastError.h"

using ArchiveVolumeTest = VolumeFixture;

TEST_F(ArchiveVolumeTest, ChainWalksAndLinks) {
  ArchiveVolume v;
  FormatOpen(v);
  v.fat[5] = 6, v.fat[6] = 7, v.fat[7] = 9, v.fat[9] = 1;
  ClusterRuns runs;
  bool damaged = true;
  EXPECT_EQ(v.ChainToRuns(5, runs, &damaged), 65536u);
  EXPECT_EQ(runs, (ClusterRuns{{5, 7}, {9, 9}}));
  EXPECT_FALSE(damaged);
  EXPECT_EQ(v.ChainToRuns(100, runs), 0u);  // free head
  EXPECT_TRUE(runs.empty());

  ASSERT_TRUE(v.LinkRuns({{2, 4}, {7, 8}}));
  EXPECT_EQ((std::vector<uint32_t>{v.fat[2], v.fat[3], v.fat[4], v.fat[7], v.fat[8]}),
            (std::vector<uint32_t>{3, 4, 7, 8, 1}));
  EXPECT_FALSE(v.LinkRuns({{2, 3}, {v.ClusterCount(), v.ClusterCount()}}));  // beyond the table: refused whole
  EXPECT_EQ(v.fat[3], 4u);

  // A loop and an entry beyond N end the walk, flagged.
  v.fat[20] = 21, v.fat[21] = 22, v.fat[22] = 20;
  const uint64_t looped = v.ChainToRuns(20, runs, &damaged);
  EXPECT_TRUE(damaged);
  EXPECT_EQ(looped, RunsByteSize(runs));
  v.fat[30] = 31, v.fat[31] = 0xFFFFFFF0;
  v.ChainToRuns(30, runs, &damaged);
  EXPECT_TRUE(damaged);
  EXPECT_EQ(runs, ClusterRuns{});  // the open run is dropped

  std::vector<ReverseFatEntry> reverse;
  v.SetHighWaterCluster(40);
  ASSERT_TRUE(v.BuildReverseFat(reverse));
  EXPECT_EQ(reverse[8].previous, 7u);
  EXPECT_EQ(reverse[9].previous, 0u);
  EXPECT_EQ(reverse[7].next, 8u);  // relinked above
  EXPECT_EQ(reverse[31].next, 0u);  // out-of-range entry ignored

  ClusterRuns freeRuns, usedRuns;
  v.SetHighWaterCluster(10);
  v.CollectUsedAndFreeRuns(freeRuns, usedRuns);
  EXPECT_EQ(usedRuns, (ClusterRuns{{2, 9}}));  // 5..9 used too from the first chain
  EXPECT_EQ(freeRuns, (ClusterRuns{{10, 10}}));
}

TEST_F(ArchiveVolumeTest, ByteRangesAndCache) {
  ArchiveVolume v;
  FormatOpen(v);
  const uint64_t d = v.DataOffset();
  std::vector<uint8_t> two(2 * kClusterSize);
  std::memcpy(two.data(), Pattern(2).data(), kClusterSize);
  std::memcpy(two.data() + kClusterSize, Pattern(3).data(), kClusterSize);
  ASSERT_TRUE(v.WriteBytes(d, two.data(), two.size()));  // direct
  EXPECT_EQ(v.CachedClusterCount(), 0u);

  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(v.WriteBytesCached(d + 16380, ten, 10));
  EXPECT_TRUE(v.IsCachedDirty(2));
  EXPECT_TRUE(v.IsCachedDirty(3));
  std::vector<uint8_t> back(two.size());
  ASSERT_TRUE(v.ReadBytes(d, back.data(), back.size()));  // direct read writes the cache back first
  EXPECT_EQ(v.CachedClusterCount(), 0u);
  std::memcpy(two.data() + 16380, ten, 10);
  EXPECT_EQ(back, two);

  // Unaligned direct write across three clusters keeps the bytes around it.
  std::vector<uint8_t> mid(kClusterSize + 100, 0xEE);
  ASSERT_TRUE(v.WriteBytes(d + 50, mid.data(), mid.size()));
  ASSERT_TRUE(v.ReadBytesCached(d, back.data(), back.size()));
  std::memcpy(two.data() + 50, mid.data(), mid.size());
  EXPECT_EQ(back, two);

  // Beyond the end of the file a cluster is the decipherment of zeros.
  std::vector<uint8_t> far(kClusterSize), zeros(kClusterSize, 0);
  ASSERT_TRUE(v.ReadClusterDirect(far.data(), 1000));
  EXPECT_EQ(std::memcmp(far.data(), v.dataCipher->Decrypt(zeros.data(), kClusterSize, 1000).get(), kClusterSize), 0);

  // Chains: padded writes, offset reads, the count never past the capacity.
  ClusterRuns runs{{10, 11}, {20, 20}};
  std::vector<uint8_t> text(40000, 0x5A);
  ASSERT_TRUE(v.WriteRuns(text.data(), text.size(), runs));
  std::vector<uint8_t> chain(3 * kClusterSize, 1);
  EXPECT_EQ(v.ReadRunsDirect(runs, chain.data()), 3u * kClusterSize);
  EXPECT_EQ(std::count(chain.begin(), chain.begin() + 40000, 0x5A), 40000);
  EXPECT_EQ(std::count(chain.begin() + 40000, chain.end(), 0), 3 * 16384 - 40000);
  std::vector<uint8_t> part(100);
  EXPECT_EQ(v.ReadRuns(runs, part.data(), 100, 3 * kClusterSize - 60), 60u);
  EXPECT_EQ(v.ReadRuns(runs, part.data(), 100, 3 * kClusterSize), 0u);
  EXPECT_FALSE(v.WriteRuns(text.data(), 4 * kClusterSize, runs));  // longer than the chain
}

TEST_F(ArchiveVolumeTest, StreamedTransfersPassTheCacheBy) {
  ArchiveVolume v;
  FormatOpen(v);
  // Cluster 20 is in use on the disk: a streamed write may change it only through the cache and the commit.
  ASSERT_TRUE(v.LinkRange(20, 20));
  ASSERT_TRUE(v.FlushMetadata());
  const ClusterRuns runs{{10, 12}, {20, 21}};
  std::vector<uint8_t> data;
  for (uint32_t n : {10u, 11u, 12u, 20u, 21u}) {
    const auto p = Pattern(n);
    data.insert(data.end(), p.begin(), p.end());
  }
  ASSERT_TRUE(v.WriteClusterCached(Pattern(99).data(), 11));  // older than the streamed data
  ASSERT_TRUE(v.StreamRunsOut(runs, 0, data.data(), data.size()));
  EXPECT_EQ(v.CachedClusterCount(), 1u);
  EXPECT_TRUE(v.IsCachedDirty(20));
  std::vector<uint8_t> raw(kClusterSize);
  const int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_EQ(::pread(fd, raw.data(), raw.size(), ClusterOffset(v.ClusterCount(), 21)), static_cast<ssize_t>(kClusterSize));
  ::close(fd);
  EXPECT_EQ(std::memcmp(raw.data(), v.dataCipher->Encrypt(Pattern(21).data(), kClusterSize, 21).get(), kClusterSize), 0);
  // Only whole clusters, inside the chain.
  EXPECT_FALSE(v.StreamRunsOut(runs, 100, data.data(), kClusterSize));
  EXPECT_FALSE(v.StreamRunsOut(runs, 0, data.data(), kClusterSize + 1));
  EXPECT_FALSE(v.StreamRunsOut(runs, kClusterSize, data.data(), data.size()));

  // Reads at any offset: the cached cluster 20 (newer than the disk's) from the cache, the rest from the file,
  // nothing added to the cache.
  for (const auto& [offset, length] : std::vector<std::pair<uint64_t, uint64_t>>{
           {0, data.size()}, {5000, data.size() - 5007}, {3 * kClusterSize + 1, 10}, {kClusterSize, 2 * kClusterSize}}) {
    std::vector<uint8_t> back(length, 0xCC);
    ASSERT_TRUE(v.StreamRunsIn(runs, offset, back.data(), length)) << offset;
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + static_cast<ptrdiff_t>(offset))) << offset;
  }
  EXPECT_EQ(v.CachedClusterCount(), 1u);
  std::vector<uint8_t> one(1);
  EXPECT_FALSE(v.StreamRunsIn(runs, data.size(), one.data(), 1));

  ASSERT_TRUE(v.FlushMetadata());
  v.DiscardCache();
  std::vector<uint8_t> back(data.size());
  EXPECT_EQ(v.ReadRunsDirect(runs, back.data()), data.size());
  EXPECT_EQ(back, data);
}

TEST_F(ArchiveVolumeTest, CacheEvictsLeastRecentlyUsedEnciphered) {
  ArchiveVolume v;
  FormatOpen(v);
  const auto first = Pattern(2);
  ASSERT_TRUE(v.WriteClusterCached(first.data(), 2));
  std::vector<uint8_t> buf(kClusterSize);
  for (uint32_t n = 3; n < 3 + kClusterCacheCapacity - 1; ++n) ASSERT_TRUE(v.ReadClusterCached(buf.data(), n));
  EXPECT_EQ(v.CachedClusterCount(), kClusterCacheCapacity);
  ASSERT_TRUE(v.ReadClusterCached(buf.data(), 2));  // 2 is now the most recent; 3 is the oldest
  ASSERT_TRUE(v.ReadClusterCached(buf.data(), 70000));
  EXPECT_EQ(v.CachedClusterCount(), kClusterCacheCapacity);
  EXPECT_TRUE(v.IsCachedDirty(2));
  // Evicting the next ones pushes 2 out once it is the oldest, written enciphered.
  for (uint32_t n = 70001; n < 70001 + kClusterCacheCapacity - 1; ++n) ASSERT_TRUE(v.ReadClusterCached(buf.data(), n));
  EXPECT_FALSE(v.IsCachedDirty(2));
  std::vector<uint8_t> raw(kClusterSize);
  int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_EQ(::pread(fd, raw.data(), raw.size(), ClusterOffset(v.ClusterCount(), 2)), static_cast<ssize_t>(kClusterSize));
  ::close(fd);
  EXPECT_EQ(std::memcmp(raw.data(), v.dataCipher->Encrypt(first.data(), kClusterSize, 2).get(), kClusterSize), 0);
  ASSERT_TRUE(v.ReadClusterCached(buf.data(), 2));
  EXPECT_EQ(buf, first);
}

TEST_F(ArchiveVolumeTest, MetadataReopensWithTheRightKeyOnly) {
  {
    ArchiveVolume v;
    FormatOpen(v);
    v.headerCipher->mode = kCipherBlowfish64;
    v.headerCipher->key = "right";
    v.superblockDirty = true;
    v.LinkRange(2, 3);
    ASSERT_TRUE(v.FlushMetadataAndFat());
    // A stale table is read back before the next edit.
    v.fatStale = true;
    int fd = ::open(path_.c_str(), O_WRONLY);
    uint8_t one[4] = {1, 0, 0, 0};
    ASSERT_EQ(::pwrite(fd, one, 4, kFatOffset + 4 * 9), 4);
    ::close(fd);
    ASSERT_TRUE(v.FreeRun({20, 20}));
    EXPECT_EQ(v.fat[9], 1u);
    EXPECT_EQ(v.fat[2], 3u);
    v.CloseFile();
  }
  for (const char* key : {"right", "wrong"}) {
    ArchiveVolume v;
    ASSERT_TRUE(v.OpenFile(path_, false));
    v.headerCipher->mode = kCipherBlowfish64;
    v.headerCipher->key = key;
    v.headerStale = v.superblockStale = true;
    ArchiveHeader h;
    v.GetHeader(h);
    EXPECT_EQ(h.marker, kHeaderMarker);
    ASSERT_TRUE(v.LoadSuperblock());  // a wrong key deciphers to noise; only the markers tell
    const bool right = std::strcmp(key, "right") == 0;
    EXPECT_EQ(v.superblock.marker == kSuperblockMarker && v.volumeInfo.marker == kVolumeInfoMarker, right);
    if (right) {
      EXPECT_EQ(v.superblock.clusterCount, 262081u);
    }
  }
  ArchiveVolume unusable;
  ASSERT_TRUE(unusable.OpenFile(path_, false));
  unusable.headerCipher->mode = kCipherAes256Xts;  // sector 0 cannot be deciphered in mode 3
  unusable.headerCipher->key = "right";
  EXPECT_FALSE(unusable.LoadSuperblock());
}

TEST_F(ArchiveVolumeTest, SecondWriterIsRefused) {
  ArchiveVolume v, other;
  FormatOpen(v);
  EXPECT_FALSE(other.OpenFile(path_, false));
  EXPECT_FALSE(other.OpenFile(path_, true));
  EXPECT_GT(v.FileLength(), 0u);  // the refused create truncated nothing
  v.CloseFile();
  EXPECT_TRUE(other.OpenFile(path_, false));
}

TEST_F(ArchiveVolumeTest, GrowthKeepsEveryClusterAndShrinkBelowUseIsRefused) {
  ArchiveVolume v;
  FormatOpen(v);
  const uint32_t half = 131040;
  const std::vector<uint32_t> probes{2, 3, 4096, 65000, half - 1, half};
  for (uint32_t n : probes) ASSERT_TRUE(v.WriteClusterCached(Pattern(n).data(), n));
  ASSERT_TRUE(v.LinkRange(2, half));
  v.SetHighWaterCluster(half);
  ASSERT_TRUE(v.FlushCache() && v.FlushMetadata());

  const uint64_t lengthBefore = v.FileLength();
  EXPECT_FALSE(v.Resize(kMinArchiveSize - 1));
  EXPECT_EQ(v.ClusterCount(), 262081u);
  EXPECT_EQ(v.FileLength(), lengthBefore);

  ASSERT_TRUE(v.Resize(8589934592ull));
  EXPECT_EQ(v.ClusterCount(), 524161u);
  EXPECT_TRUE(v.Resize(8589934592ull));  // same size: nothing to do
  v.CloseFile();

  ArchiveVolume again;
  ASSERT_TRUE(again.OpenFile(path_, false));
  again.headerStale = again.superblockStale = true;
  ASSERT_TRUE(again.LoadSuperblock());
  ASSERT_EQ(again.superblock.clusterCount, 524161u);
  again.fat.resize(again.superblock.clusterCount);
  ASSERT_TRUE(again.LoadFat());
  again.dataCipher->mode = kCipherAes256Xts;
  again.dataCipher->key = "k3y";
  again.dataCipher->iv.assign(reinterpret_cast<const char*>(again.superblock.dataIv.data()), 16);
  std::vector<uint8_t> buf(kClusterSize);
  for (uint32_t n : probes) {
    ASSERT_TRUE(again.ReadClusterCached(buf.data(), n));
    EXPECT_EQ(buf, Pattern(n)) << n;
  }
  EXPECT_EQ(again.fat[half], 1u);
  EXPECT_EQ(again.fat[half + 1], 0u);

  // Back down to 4 GiB: the data moves down and the file is cut to the layout's length.
  ASSERT_TRUE(again.Resize(kDefaultArchiveSize));
  EXPECT_LE(again.FileLength(), ClusterOffset(262081, half + 1));
  for (uint32_t n : probes) {
    ASSERT_TRUE(again.ReadClusterDirect(buf.data(), n));
    EXPECT_EQ(buf, Pattern(n)) << n;
  }
}

TEST_F(ArchiveVolumeTest, FailedWriteIsReported) {
  ArchiveVolume v;
  FormatOpen(v);
  const uint64_t limit = v.FileLength() + 3 * kClusterSize;
  v.CloseFile();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    ArchiveVolume w;
    if (!w.OpenFile(path_, false)) _exit(10);
    w.fat.assign(262081, 0);
    const auto data = Pattern(7);
    SetLastErrorId(0);
    if (!w.WriteBytes(w.DataOffset(), data.data(), kClusterSize)) _exit(11);  // within the limit
    if (w.WriteBytes(ClusterOffset(262081, 100), data.data(), kClusterSize)) _exit(12);
    // Said as what it is: a write error with the system's reason.
    if (GetLastErrorId() != kIdsWriteFailed || GetLastSystemError() != EFBIG) _exit(13);
    if (!w.WriteClusterCached(data.data(), 200) || w.FlushCache()) _exit(14);
    if (!w.IsCachedDirty(200)) _exit(15);  // the unwritten cluster is kept
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ArchiveVolumeTest, CommitsReachTheArchiveWhetherOrNotTheLogBufferHoldsThem) {
  // 600 clusters rewritten in place make a commit larger than the log's buffer: it is applied from the log's
  // file; the small commit after it from memory.
  const uint32_t last = 601;
  const auto content = [](uint32_t n, uint32_t round) { return Pattern(n + 1000 * round); };
  {
    ArchiveVolume v;
    FormatOpen(v);
    for (uint32_t n = 2; n <= last; ++n) ASSERT_TRUE(v.WriteClusterCached(content(n, 0).data(), n));
    ASSERT_TRUE(v.LinkRange(2, last));
    ASSERT_TRUE(v.FlushMetadata());
    for (uint32_t n = 2; n <= last; ++n) ASSERT_TRUE(v.WriteClusterCached(content(n, 1).data(), n));
    ASSERT_TRUE(v.FlushMetadata());
    ASSERT_TRUE(v.WriteClusterCached(content(7, 2).data(), 7));
    ASSERT_TRUE(v.FlushMetadata());
    v.CloseFile();
  }
  ArchiveVolume v;
  ASSERT_TRUE(v.OpenFile(path_, false));
  v.dataCipher->mode = kCipherAes256Xts;
  v.dataCipher->key = "k3y";
  v.headerStale = v.superblockStale = true;
  ASSERT_TRUE(v.LoadSuperblock());
  v.fat.resize(v.superblock.clusterCount);
  ASSERT_TRUE(v.LoadFat());
  v.dataCipher->iv.assign(reinterpret_cast<const char*>(v.superblock.dataIv.data()), 16);
  std::vector<uint8_t> buf(kClusterSize);
  for (uint32_t n = 2; n <= last; ++n) {
    ASSERT_TRUE(v.ReadClusterDirect(buf.data(), n));
    ASSERT_EQ(buf, content(n, n == 7 ? 2 : 1)) << n;
  }
}

// A read of part of a cluster deciphers only the cipher units it needs, under every data cipher: each range
// (unit edges, across clusters and runs, the file's last cluster) reads as written, uncached and cached, and
// adds nothing to the cache. A cluster the file holds only in part fails even where the read's own bytes lie
// inside the file.
TEST_F(ArchiveVolumeTest, PartsOfClustersReadAsWrittenUnderEveryCipher) {
  struct Cipher {
    int32_t mode;
    std::string key;
  };
  constexpr uint64_t c = kClusterSize;
  const std::pair<uint64_t, uint64_t> ranges[] = {
      {0, 1},          {0, 1800},         {15, 2},       {16, 16},          {4095, 2},
      {4100, 100},     {c - 10, 20},      {c - 1, 1},    {2 * c + 5000, c + 100}, {4 * c + 16000, 384},
      {4 * c + 16383, 1}, {4 * c + 8, 4000}, {100, 5 * c - 200}};
  for (const Cipher& k : {Cipher{kCipherAes256Xts, "k3y"}, Cipher{kCipherAes256Cfb, "cfb key"},
                          Cipher{kCipherBlowfish64, "bf key"}, Cipher{kCipherNone, ""}}) {
    SCOPED_TRACE("cipher " + std::to_string(k.mode));
    path_ = dir_ + "/cipher" + std::to_string(k.mode) + ".cxa";
    ArchiveVolume v;
    FormatOpen(v);
    v.dataCipher->mode = k.mode;
    v.dataCipher->key = k.key;
    // Cluster 21 is the file's last.
    const ClusterRuns runs{{10, 12}, {20, 21}};
    const std::vector<uint8_t> data = RandomBytes(5 * c, 7);
    ASSERT_TRUE(v.StreamRunsOut(runs, 0, data.data(), data.size()));
    ASSERT_TRUE(v.LinkRuns(runs));
    ASSERT_TRUE(v.FlushMetadata());
    ASSERT_EQ(v.FileLength(), ClusterOffset(v.ClusterCount(), 21) + c);
    const auto readAll = [&](size_t cached) {
      for (const auto& [offset, length] : ranges) {
        std::vector<uint8_t> back(length, 0xCC);
        ASSERT_TRUE(v.StreamRunsIn(runs, offset, back.data(), length)) << offset;
        EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + static_cast<ptrdiff_t>(offset)))
            << offset << "+" << length;
      }
      EXPECT_EQ(v.CachedClusterCount(), cached);
    };
    readAll(0);
    std::vector<uint8_t> cluster(c);
    ASSERT_TRUE(v.ReadClusterCached(cluster.data(), 10));
    ASSERT_TRUE(v.ReadClusterCached(cluster.data(), 21));
    readAll(2);

    v.DiscardCache();
    std::filesystem::resize_file(path_, ClusterOffset(v.ClusterCount(), 21) + 1000);
    std::vector<uint8_t> back(100);
    SetLastErrorId(0);
    EXPECT_FALSE(v.StreamRunsIn(runs, 4 * c, back.data(), back.size()));
    EXPECT_EQ(GetLastErrorId(), kIdsClusterPastEnd);
    ASSERT_TRUE(v.StreamRunsIn(runs, 3 * c + 50, back.data(), back.size()));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 3 * c + 50));
  }
}
