#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <exempi/xmp.h>

#include "app/sidecar/XmpSidecar.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "pictures/find/CollectorSupport.h"
#include "pictures/find/ContentWalk.h"
#include "pictures/find/FindCollectors.h"
#include "pictures/find/SidecarPrefilter.h"
#include "pictures/find/XmpProperties.h"
#include "pictures/properties/XmpProperties.h"

namespace {
// Sidecars read before they are parsed together: enough to keep the threads busy, few enough that a cancel
// waits for one batch only.
constexpr size_t kSidecarBatch = 256;

struct XmpDeleter {
  void operator()(XmpPtr xmp) const { xmp_free(xmp); }
};
using XmpObject = std::unique_ptr<std::remove_pointer_t<XmpPtr>, XmpDeleter>;

// One sidecar between its read and the decision: its bytes, then the texts of the checked properties.
struct SidecarSlot {
  std::vector<uint8_t> packet;
  bool parsed = false;
  std::array<std::u16string, kFindXmpPropertyCount> texts;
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
  std::vector<SidecarSlot> slots(2 * test.batch);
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
    XmpObject xmp(xmp_new_empty());
    sidecar.parsed = xmp && ParseXmpPacket(xmp.get(), std::string_view(reinterpret_cast<const char*>(sidecar.packet.data()),
                                                                       sidecar.packet.size()));
    for (size_t i = 0; i < kFindXmpProperties.size(); ++i)
      sidecar.texts[i] = sidecar.parsed && query.xmpProperties[i] ? GetXmpRowText(xmp.get(), kFindXmpProperties[i].row)
                                                                  : std::u16string();
  };
  test.decide = [&](size_t slot, const CTextMatcher& matcher, FindOutcome& outcome) {
    const SidecarSlot& sidecar = slots[slot];
    if (!sidecar.parsed) {
      ++outcome.unreadable;
      return false;
    }
    for (size_t i = 0; i < kFindXmpProperties.size(); ++i)
      if (query.xmpProperties[i] && matcher.Matches(sidecar.texts[i])) return true;
    return false;
  };
  return WalkPathsAndContents(fs, query, cancel, test);
}
