#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "app/sidecar/XmpSidecar.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "pictures/find/CollectorSupport.h"
#include "pictures/find/ContentWalk.h"
#include "pictures/find/FindCollectors.h"
#include "pictures/find/SidecarPrefilter.h"
#include "pictures/find/SidecarTextCache.h"
#include "pictures/find/XmpProperties.h"

namespace {
// Sidecars read before they are parsed together: enough to keep the threads busy, few enough that a cancel
// waits for one batch only.
constexpr size_t kSidecarBatch = 256;
constexpr size_t kHelpers = 1;

// One sidecar between its read and the decision: its bytes, then whether it parsed and a property matched.
struct SidecarSlot {
  std::vector<uint8_t> packet;
  bool parsed = false;
  bool hit = false;
  uint64_t limitHits = 0;  // texts the regular expression gave up on
};

// Matchers for the threads that test the properties, one for each at a time (a matcher keeps its buffers).
class CMatcherPool {
 public:
  explicit CMatcherPool(const FindQuery& query) : query_(query) {}

  std::unique_ptr<CTextMatcher> Take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<CTextMatcher> matcher = std::move(free_.back());
        free_.pop_back();
        return matcher;
      }
    }
    return std::make_unique<CTextMatcher>(query_.text, query_.options);
  }
  void Give(std::unique_ptr<CTextMatcher> matcher) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(matcher));
  }

 private:
  const FindQuery& query_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<CTextMatcher>> free_;
};

}  // namespace

FindOutcome CollectXmpHits(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel) {
  const CSidecarPrefilter prefilter(query.text, query.options);
  ContentTest test;
  test.candidate = [](const WalkedDeposit& deposit) { return HasExtension(deposit.path, u".xmp"); };
  // Without a checked property only the path can make a hit.
  if (std::find(query.xmpProperties.begin(), query.xmpProperties.end(), true) == query.xmpProperties.end())
    return WalkPathsAndContents(fs, query, cancel, test);
  // The sidecars are read in path order on this thread (the engine serves one thread) and parsed on several,
  // while the walk and the path tests run ahead on another.
  test.batch = kSidecarBatch;
  // The toolkit lets one thread in at a time (more only wait on each other); the matching goes on beside it.
  test.maxHelpers = kHelpers;
  std::vector<SidecarSlot> slots(2 * test.batch);
  CMatcherPool matchers(query);
  test.mayHold = test.candidate;
  test.read = [&](const WalkedDeposit& deposit, CFolderDetailTimes& times, FindOutcome& outcome, size_t slot) {
    if (query.period.use) {
      // A sidecar without item details is not held back by the period.
      const std::optional<uint64_t> written = times.LastWrite(fs, deposit);
      if (written && !query.period.Contains(*written)) return false;
    }
    const uint64_t size = deposit.entries.Size();
    if (size == 0) return false;
    if (size > XmpPacketBounds().maxBytes) {
      ++outcome.unreadable;
      return false;
    }
    std::vector<uint8_t>& packet = slots[slot].packet;
    packet.resize(size);
    if (fs.ReadDepositOnce(deposit.entries, packet.data(), size, 0) != size) {
      ++outcome.unreadable;
      return false;
    }
    // A packet that cannot hold the text is not parsed, so whether it would parse is not known either.
    return prefilter.MayContain(packet);
  };
  test.decode = [&](size_t slot) {
    SidecarSlot& sidecar = slots[slot];
    const std::shared_ptr<const SidecarTexts> texts = CSidecarTextCache::Shared().TextsOf(
        std::string_view(reinterpret_cast<const char*>(sidecar.packet.data()), sidecar.packet.size()));
    sidecar.parsed = texts->parsed;
    sidecar.hit = false;
    sidecar.limitHits = 0;
    if (!sidecar.parsed) return;
    std::unique_ptr<CTextMatcher> matcher = matchers.Take();
    const uint64_t before = matcher->LimitHits();
    for (size_t i = 0; i < kFindXmpProperties.size() && !sidecar.hit; ++i)
      sidecar.hit = query.xmpProperties[i] && matcher->Matches(texts->texts[i]);
    sidecar.limitHits = matcher->LimitHits() - before;
    matchers.Give(std::move(matcher));
  };
  test.decide = [&](size_t slot, const CTextMatcher&, FindOutcome& outcome) {
    const SidecarSlot& sidecar = slots[slot];
    if (!sidecar.parsed) ++outcome.unreadable;
    outcome.limitHits += sidecar.limitHits;
    return sidecar.hit;
  };
  return WalkPathsAndContents(fs, query, cancel, test);
}
