// Find XMP's parsing beside the walk, for the thread sanitizer: several batches of sidecars, some of them
// binding one prefix to many namespaces of their own, searched whole (the second time from the kept texts)
// and cancelled from another thread part way.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <exempi/xmp.h>

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "pictures/find/FindCollectors.h"

namespace {

// The searches below parse XMP on other threads, so the toolkit is set up once before the first
// test and ended after the last, not per test.
struct XmpToolkitForThreads : ::testing::Environment {
  void SetUp() override { ASSERT_TRUE(xmp_init()); }
  void TearDown() override { xmp_terminate(); }
};
// GoogleTest owns and deletes the registered environment. Registration happens during static
// initialization, since it must precede the test run.
const auto* const kXmpToolkit = ::testing::AddGlobalTestEnvironment(new XmpToolkitForThreads);

// The extra elements nest, and each binds z anew. With two namespaces the result is z:p0 around
// z:p1 around z:leaf, their URIs ending in /0/ and /1/. The title is part of each URI, so packets
// with different titles share none of them.
std::string TitledPacket(const std::string& title, int namespaces) {
  std::string open, close;
  for (int i = 0; i < namespaces; ++i) {
    open += "<z:p" + std::to_string(i) + " rdf:parseType='Resource' xmlns:z='http://example.com/" + title + "/" +
            std::to_string(i) + "/'>";
    // Prepended, so that the innermost element is closed first.
    close = "</z:p" + std::to_string(i) + ">" + close;
  }
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
         "<rdf:li xml:lang='x-default'>" + title + "</rdf:li></rdf:Alt></dc:title>" + open + (namespaces > 0 ? "<z:leaf>v</z:leaf>" : "") +
         close + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

class XmpSearchThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cofrix-xmp-threads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(fs_.Create(Utf8ToUtf16(dir_ + "/x.cxa"), kDefaultArchiveSize));
    for (int f = 0; f < 3; ++f) {
      const std::u16string folder = u"\\f" + Utf8ToUtf16(std::to_string(f)) + u"\\";
      ASSERT_TRUE(fs_.CreateFolder(folder));
      for (int i = 0; i < 300; ++i) {
        // Adding 1000 keeps every stem at four digits, s1000 to s1299, so the order of creation is
        // also the path order that expected_ relies on.
        const std::string stem = "s" + std::to_string(1000 + i);
        const bool harbour = i % 3 == 0;
        // The folder's thousand makes every title unique: the last one in folder 2 is "market
        // 2299". Every seventh packet gets the 61 nested namespaces, whether or not it is a hit.
        const std::string packet = TitledPacket((harbour ? "harbour " : "market ") + std::to_string(f * 1000 + i),
                                                i % 7 == 0 ? 61 : 0);
        DepositInfo info;
        info.path = Utf8ToUtf16(stem + ".xmp");
        info.data = reinterpret_cast<const uint8_t*>(packet.data());
        info.size = packet.size();
        info.attributes = 0x20;
        ASSERT_TRUE(fs_.AddFile(info, std::u16string_view(folder)));
        if (harbour) expected_.push_back(folder + info.path);
      }
    }
  }
  void TearDown() override {
    // The archive lies inside dir_, so it is closed before the folder is removed.
    fs_.Close();
    std::filesystem::remove_all(dir_);
  }

  static std::vector<std::u16string> Found(const FindOutcome& outcome) {
    std::vector<std::u16string> lines;
    for (const FindResult& hit : outcome.hits) lines.push_back(hit.shownText);
    return lines;
  }

  std::string dir_;
  ArchiveFileSystem fs_;
  std::vector<std::u16string> expected_;
};

TEST_F(XmpSearchThreadsTest, ParsedBesideTheWalkInPathOrderAndCancelledFromAnotherThread) {
  FindQuery query;
  // The dot stands for the "o" of "harbour". No path contains the word, so a hit must come from
  // the title.
  query.text = u"harb.ur";
  query.options.regularExpression = true;
  query.xmpProperties.fill(true);
  const std::atomic<bool> never{false};
  for (int again = 0; again < 2; ++again) {
    const FindOutcome whole = CollectXmpHits(fs_, query, never);
    EXPECT_FALSE(whole.cancelled);
    EXPECT_EQ(whole.unreadable, 0u);
    EXPECT_EQ(Found(whole), expected_) << again;
  }
  // Still a regular expression, now matching fewer sidecars: "harbour 12" and "harbour 1000", but
  // not "harbour 3". The hits are a subset of expected_ and not its beginning, so the loop below
  // checks membership only.
  query.text = u"harbour 1";
  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> started{false};
    FindOutcome part;
    std::thread search([&] {
      started = true;
      part = CollectXmpHits(fs_, query, cancel);
    });
    while (!started) std::this_thread::yield();
    // Later each round, by plain work: yields would hand a busy machine's time slices away, thousands of times.
    volatile long spin = 0;
    while (spin < round * 20000000L) spin = spin + 1;
    // The search may already be over by now, above all in later rounds. The check below holds for
    // a partial and for a complete result.
    cancel = true;
    // part is a plain object written by the search thread, so it may be read only after the join.
    search.join();
    for (const std::u16string& line : Found(part)) EXPECT_NE(std::find(expected_.begin(), expected_.end(), line), expected_.end());
  }
}

}  // namespace
