// The ordered copy of clusters into a new file: every cluster lands deciphered and enciphered again for its new
// place, runs longer than a write and short runs between gaps, data areas on and off block boundaries, and the
// bytes before the data area untouched. Also run under ThreadSanitizer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "../VolumeFixture.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/ClusterCopyPipeline.h"

namespace {

void Key(ArchiveCipher& c, const std::string& key) {
  c.mode = kCipherAes256Xts;
  c.key = key;
  c.iv = std::string(16, '\x5A');
}

std::vector<uint8_t> ReadAll(int fd) {
  struct stat st {};
  fstat(fd, &st);
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return bytes;
}

struct Files {
  std::string dir;
  int source = -1, target = -1;
  Files() {
    char pattern[] = "/tmp/cofrix-copy-XXXXXX";
    dir = mkdtemp(pattern);
    source = open((dir + "/source").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    target = open((dir + "/target").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  }
  ~Files() {
    close(source);
    close(target);
    unlink((dir + "/source").c_str());
    unlink((dir + "/target").c_str());
    rmdir(dir.c_str());
  }
};

}  // namespace

TEST(ClusterCopyPipelineTest, EveryClusterLandsReencipheredWhereThePlanSays) {
  struct Case {
    const char* name;
    uint32_t clusters;  // the data area starts (1024 + 4 * clusters) % 4096 bytes into a block
    std::function<uint32_t(uint32_t k, uint32_t n)> origin;
    bool newKey;
  };
  const Case cases[] = {
      // Runs of about 700 clusters, longer than one write, between gaps of three.
      {"runs between gaps", 1801, [](uint32_t k, uint32_t) { return k % 700 < 3 ? 0 : k; }, true},
      {"runs between gaps, block-aligned", 1792, [](uint32_t k, uint32_t) { return k % 700 < 3 ? 0 : k; }, true},
      {"unchanged key keeps clusters in place", 1799, [](uint32_t k, uint32_t) { return k % 700 < 3 ? 0 : k; },
       false},
      // Packed down from scattered sources, none consecutive, as a defragmentation moves them.
      {"scattered sources", 1799, [](uint32_t k, uint32_t n) { return k < 1000 ? n - 1 - (k - kFirstCluster) : 0; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files;
    const uint32_t n = c.clusters;
    const uint64_t dataAt = DataAreaOffset(n);
    const std::vector<uint8_t> source = RandomBytes(ClusterOffset(n, n), n);
    ASSERT_EQ(pwrite(files.source, source.data(), source.size(), 0), static_cast<ssize_t>(source.size()));
    // What stands before the data area is the new file's own and must stay.
    const std::vector<uint8_t> head(dataAt, 0xEE);
    ASSERT_EQ(pwrite(files.target, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));

    std::vector<uint32_t> origin(n, 0);
    uint32_t last = 0;
    for (uint32_t k = kFirstCluster; k < n; ++k) {
      origin[k] = c.origin(k, n);
      if (origin[k]) last = k;
    }
    ArchiveCipher from, to;
    Key(from, "old key");
    Key(to, c.newKey ? "new key" : "old key");
    ClusterCopy copy;
    copy.source = files.source;
    copy.target = files.target;
    copy.clusterCount = n;
    copy.origin = &origin;
    copy.from = &from;
    copy.to = &to;
    uint64_t reported = 0;
    copy.progress = [&](uint64_t done, uint64_t total) {
      EXPECT_GT(done, reported);
      EXPECT_LE(done, total);
      reported = done;
    };
    ASSERT_EQ(CopyClustersInOrder(copy), 0);

    const std::vector<uint8_t> target = ReadAll(files.target);
    ASSERT_EQ(target.size(), ClusterOffset(n, last + 1));
    EXPECT_TRUE(std::equal(head.begin(), head.end(), target.begin()));
    uint64_t copied = 0;
    std::vector<uint8_t> want(kClusterSize);
    for (uint32_t k = kFirstCluster; k <= last; ++k) {
      const uint8_t* got = target.data() + ClusterOffset(n, k);
      if (origin[k] == 0) {
        ASSERT_EQ(std::count(got, got + kClusterSize, 0), kClusterSize) << "cluster " << k << " left unwritten";
        continue;
      }
      ++copied;
      ASSERT_TRUE(from.DecryptInto(source.data() + ClusterOffset(n, origin[k]), kClusterSize, origin[k], want.data()));
      ASSERT_TRUE(to.EncryptInto(want.data(), kClusterSize, k, want.data()));
      ASSERT_TRUE(std::equal(want.begin(), want.end(), got)) << "cluster " << k << " from " << origin[k];
    }
    EXPECT_EQ(reported, copied);
  }
}

TEST(ClusterCopyPipelineTest, AFailedTransferStopsEveryStageAndIsReported) {
  Files files;
  const uint32_t n = 1801;
  std::vector<uint32_t> origin(n, 0);
  for (uint32_t k = kFirstCluster; k < n; ++k) origin[k] = k;
  ArchiveCipher from, to;
  Key(from, "old key");
  Key(to, "new key");
  const int writeOnly = open((files.dir + "/source").c_str(), O_WRONLY | O_CLOEXEC);
  const int readOnly = open((files.dir + "/target").c_str(), O_RDONLY | O_CLOEXEC);
  for (const bool readFails : {true, false}) {
    ClusterCopy copy;
    copy.source = readFails ? writeOnly : files.source;
    copy.target = readFails ? files.target : readOnly;
    copy.clusterCount = n;
    copy.origin = &origin;
    copy.from = &from;
    copy.to = &to;
    EXPECT_EQ(CopyClustersInOrder(copy), EBADF) << (readFails ? "read" : "write");
  }
  close(writeOnly);
  close(readOnly);
}
