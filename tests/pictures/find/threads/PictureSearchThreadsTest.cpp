// Find Picture's decoding threads over a real archive, for the thread sanitizer: several batches of JPEGs that
// exiftool tagged, searched whole and cancelled from another thread part way.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/base/WideString.h"
#include "pictures/find/BatchWorkers.h"
#include "pictures/find/FindCollectors.h"

namespace {

constexpr size_t kMake = 1;

class PictureSearchThreadsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/cofrix-find-threads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    for (const char* make : {"Canon", "NIKON"}) {
      const std::string path = dir + "/" + make + ".jpg";
      const std::string command = "convert -size 32x32 xc:gray '" + path + "' && exiftool -q -q -overwrite_original -Make=" +
                                  make + " -IPTC:Keywords=one -IPTC:Keywords=two '" + path + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      std::ifstream in(path, std::ios::binary);
      jpegs_.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(dir);
  }
  static void TearDownTestSuite() { jpegs_.clear(); }

  void SetUp() override {
    char pattern[] = "/tmp/cofrix-find-threads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(fs_.Create(Utf8ToUtf16(dir_ + "/t.cxa"), kDefaultArchiveSize));
    // Several batches of decodes, in folders, with deposits between the pictures that are never read.
    for (int f = 0; f < 3; ++f) {
      const std::u16string folder = u"\\f" + Utf8ToUtf16(std::to_string(f)) + u"\\";
      ASSERT_TRUE(fs_.CreateFolder(folder));
      for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d.%s", i, i % 5 == 4 ? "txt" : "jpg");
        const bool canon = i % 3 != 1;
        const std::string& bytes = jpegs_[canon ? 0 : 1];
        DepositInfo info;
        info.path = Utf8ToUtf16(name);
        info.data = reinterpret_cast<const uint8_t*>(bytes.data());
        info.size = bytes.size();
        info.attributes = 0x20;
        info.creation = info.lastAccess = info.lastWrite = 1623276000;
        ASSERT_TRUE(fs_.AddFile(info, std::u16string_view(folder)));
        if (canon && i % 5 != 4) expected_.push_back(folder + info.path);
      }
    }
  }
  void TearDown() override {
    fs_.Close();
    std::filesystem::remove_all(dir_);
  }

  static std::vector<std::u16string> Lines(const FindOutcome& outcome) {
    std::vector<std::u16string> lines;
    for (const FindResult& hit : outcome.hits) lines.push_back(hit.shownText);
    return lines;
  }

  static inline std::vector<std::string> jpegs_;
  std::string dir_;
  ArchiveFileSystem fs_;
  std::vector<std::u16string> expected_;
};

TEST_F(PictureSearchThreadsTest, WholeSearchAndACancelFromAnotherThreadKeepThePathOrder) {
  FindQuery query;
  query.text = u"canon";
  query.pictureFields[kMake] = true;
  const std::atomic<bool> never{false};
  const FindOutcome whole = CollectPictureHits(fs_, query, never);
  EXPECT_FALSE(whole.cancelled);
  EXPECT_EQ(Lines(whole), expected_);

  // Wherever the cancel lands, what was found is the start of the whole list.
  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> started{false};
    FindOutcome part;
    std::thread search([&] {
      started = true;
      part = CollectPictureHits(fs_, query, cancel);
    });
    while (!started) std::this_thread::yield();
    // Later each round, by plain work: yields would hand a busy machine's time slices away, thousands of times.
    volatile long spin = 0;
    while (spin < round * 20000000L) spin = spin + 1;
    cancel = true;
    search.join();
    const std::vector<std::u16string> lines = Lines(part);
    ASSERT_LE(lines.size(), expected_.size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), expected_.begin())) << round;
    if (!part.cancelled) {
      EXPECT_EQ(lines, expected_);
    }
  }
}

TEST(BatchWorkersThreadsTest, EachBatchSeesWhatTheBatchBeforeWrote) {
  CBatchWorkers workers(CBatchWorkers::DefaultThreads() + 2);
  std::vector<int> before(512, 0), after(512, 0);
  for (int round = 0; round < 200; ++round) {
    // Plain ints written by one batch and read by the next on other threads: Run's return orders them.
    workers.Run(after.size(), [&](size_t i) { after[i] = before[(i + 1) % before.size()] + 1; });
    std::swap(before, after);
    ASSERT_EQ(std::count(before.begin(), before.end(), round + 1), 512) << round;
  }
}

}  // namespace
