// Every engine writer of listings and item details stores seconds since 1970, whatever the disk or the clock
// gave it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/base/ArchiveTime.h"
#include "engine/base/WideString.h"
#include "engine/details/ItemDetails.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/fs/DiskTreeAdder.h"
#include "engine/labels/TagStore.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveLayout.h"

namespace {

// The times of the listing entry and of the item details at `path`.
struct StoredTimes {
  uint64_t entry[3] = {};   // creation, last access, last write
  uint64_t detail[3] = {};  // the same order
  // Tells missing details from stored zeros, since 0 is itself a valid time.
  bool hasDetail = false;
};

// Uses EXPECT because ASSERT needs a function returning void; a failed lookup is therefore
// reported and the function carries on.
StoredTimes TimesAt(ArchiveFileSystem& fs, std::u16string_view path) {
  StoredTimes out;
  DirectoryEntrySet entries;
  EXPECT_TRUE(GetEntryByPath(fs.root.get(), path, entries)) << Utf16ToUtf8(path);
  out.entry[0] = entries.main.CreationTime();
  out.entry[1] = entries.main.LastAccessTime();
  out.entry[2] = entries.main.LastWriteTime();
  if (const auto detail = fs.GetItemDetail(path)) {
    out.hasDetail = true;
    out.detail[0] = detail->CreationTime();
    out.detail[1] = detail->LastAccessTime();
    out.detail[2] = detail->LastWriteTime();
  }
  return out;
}

class ArchiveTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cofrix-times-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(fs_.Create(Utf8ToUtf16(dir_ + "/t.cxa"), kDefaultArchiveSize));
  }
  void TearDown() override {
    fs_.Close();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  ArchiveFileSystem fs_;
};

}  // namespace

TEST(ArchiveTime, DiskAndClockTimesBecomeSecondsSince1970) {
  EXPECT_EQ(ArchiveTimeFromUnix(1700000000), 1700000000u);
  EXPECT_EQ(ArchiveTimeFromUnix(0), 0u);
  // Cast straight to unsigned, -86400 would become 18446744073709465216; it has to be clamped to
  // 0.
  EXPECT_EQ(ArchiveTimeFromUnix(-86400), 0u);  // before 1970: never a time far in the future
  // The clock may tick between calls, so the result is bracketed by two readings instead of
  // compared with one.
  const uint64_t before = uint64_t(std::time(nullptr));
  const uint64_t now = ArchiveTimeNow();
  EXPECT_GE(now, before);
  EXPECT_LE(now, uint64_t(std::time(nullptr)));
}

TEST_F(ArchiveTimeTest, ClockTimesOfEveryWriterAreSecondsSince1970) {
  const uint64_t before = uint64_t(std::time(nullptr));
  const std::string text = "content";
  DepositInfo info;
  info.path = u"written.txt";
  info.data = reinterpret_cast<const uint8_t*>(text.data());
  info.size = text.size();
  info.attributes = 0x20;
  // 1000 lies far below any current clock reading, so a kept time and a clock time cannot be
  // confused.
  info.creation = info.lastAccess = info.lastWrite = 1000;
  ASSERT_TRUE(fs_.AddFile(info, std::u16string_view(u"\\")));
  // The description is reused with only its path changed; its data pointer refers to `text`, which
  // must stay alive until the last write.
  info.path = u"resized.txt";
  ASSERT_TRUE(fs_.AddFile(info, std::u16string_view(u"\\")));
  ASSERT_TRUE(fs_.CreateFolder(u"\\Made\\"));
  ASSERT_EQ(fs_.WriteDeposit(u"\\written.txt", info.data, info.size, 2, false), info.size);
  ASSERT_TRUE(fs_.ResizeDeposit(u"\\resized.txt", 3));
  g_tagStore.Clear();
  // The store is empty, so the flag is set by hand; the cases below expect the save to create the
  // deposit all the same.
  g_tagStore.modified = true;
  ASSERT_TRUE(SaveTagDeposit(fs_));
  const uint64_t after = uint64_t(std::time(nullptr));

  const struct {
    std::u16string path;
    bool creationFromClock;  // else kept from the description
  } cases[] = {{u"\\Made", true}, {u"\\written.txt", false}, {u"\\resized.txt", false},
               {std::u16string(u"\\") + kTagDepositName, true}};
  for (const auto& c : cases) {
    const StoredTimes t = TimesAt(fs_, c.path);
    // Where the creation time comes from the description, the loop starts at 1 and checks only
    // last access and last write; creation is compared with 1000 further down.
    for (int i = c.creationFromClock ? 0 : 1; i < 3; ++i) {
      EXPECT_GE(t.entry[i], before) << Utf16ToUtf8(c.path) << " " << i;
      EXPECT_LE(t.entry[i], after) << Utf16ToUtf8(c.path) << " " << i;
      // Details are compared only where they exist and where all three times come from the clock.
      if (t.hasDetail && c.creationFromClock) {
        EXPECT_GE(t.detail[i], before) << Utf16ToUtf8(c.path) << " " << i;
        EXPECT_LE(t.detail[i], after) << Utf16ToUtf8(c.path) << " " << i;
      }
    }
    if (!c.creationFromClock) { EXPECT_EQ(t.entry[0], 1000u) << Utf16ToUtf8(c.path); }
  }
  g_tagStore.Clear();
}

TEST_F(ArchiveTimeTest, DiskTimesOfAnAddedTreeAreSecondsSince1970) {
  const std::string tree = dir_ + "/tree";
  std::filesystem::create_directories(tree + "/sub");
  { std::ofstream(tree + "/sub/late.txt") << "x"; }
  { std::ofstream(tree + "/early.txt") << "y"; }
  // utimensat takes last access first, then last write. Giving the two different values exposes a
  // swap on the way into the archive.
  const struct timespec late[2] = {{1600000000, 0}, {1700000000, 0}};
  const struct timespec early[2] = {{-3600, 0}, {-7200, 0}};  // before 1970
  // Set only after the streams above are closed, because writing to a file would change its times
  // again.
  ASSERT_EQ(utimensat(AT_FDCWD, (tree + "/sub/late.txt").c_str(), late, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (tree + "/early.txt").c_str(), early, 0), 0);
  DiskTreeAdder adder(fs_);
  std::map<std::string, std::u16string> stored;  // by leaf name
  // Keyed by leaf name, which works because the two files are named differently.
  adder.onStored = [&](const std::u16string& path) {
    stored[Utf16ToUtf8(FileNamePart(path))] = path;
    return true;
  };
  ASSERT_TRUE(adder.Add(tree + "/", u"\\"));
  // Two files, two calls: the folder `sub` is not reported here.
  ASSERT_EQ(stored.size(), 2u);

  const StoredTimes l = TimesAt(fs_, stored["late.txt"]);
  // Index 2 is last write and index 1 last access, matching the second and first value given to
  // utimensat. Creation is left out, since utimensat cannot set it.
  EXPECT_EQ(l.entry[2], 1700000000u);
  EXPECT_EQ(l.entry[1], 1600000000u);
  ASSERT_TRUE(l.hasDetail);
  EXPECT_EQ(l.detail[2], 1700000000u);
  EXPECT_EQ(l.detail[1], 1600000000u);
  const StoredTimes e = TimesAt(fs_, stored["early.txt"]);
  // -7200 and -3600 both end up as 0, the clamp that ArchiveTimeFromUnix applies.
  EXPECT_EQ(e.entry[2], 0u);
  EXPECT_EQ(e.entry[1], 0u);
  EXPECT_EQ(e.detail[2], 0u);
}
