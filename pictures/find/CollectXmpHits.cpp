#include <algorithm>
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

struct XmpDeleter {
  void operator()(XmpPtr xmp) const { xmp_free(xmp); }
};
using XmpObject = std::unique_ptr<std::remove_pointer_t<XmpPtr>, XmpDeleter>;

}  // namespace

FindOutcome CollectXmpHits(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel) {
  std::vector<uint8_t> packet;
  const CSidecarPrefilter prefilter(query.text, query.options);
  ContentTest test;
  test.candidate = [](const WalkedDeposit& deposit) { return HasExtension(deposit.path, u".xmp"); };
  // Without a checked property only the path can make a hit.
  if (std::find(query.xmpProperties.begin(), query.xmpProperties.end(), true) != query.xmpProperties.end()) {
    test.contents = [&](const WalkedDeposit& deposit, CFolderDetailTimes& times, const CTextMatcher& matcher,
                        FindOutcome& outcome) {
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
      packet.resize(size);
      if (fs.ReadDepositOnce(deposit.entries, packet.data(), size, 0) != size) {
        ++outcome.unreadable;
        return false;
      }
      // A packet that cannot hold the text is not parsed, so whether it would parse is not known either.
      if (!prefilter.MayContain(packet)) return false;
      XmpObject xmp(xmp_new_empty());
      if (!xmp || !ParseXmpPacket(xmp.get(), std::string_view(reinterpret_cast<const char*>(packet.data()), size))) {
        ++outcome.unreadable;
        return false;
      }
      for (size_t i = 0; i < kFindXmpProperties.size(); ++i)
        if (query.xmpProperties[i] && matcher.Matches(GetXmpRowText(xmp.get(), kFindXmpProperties[i].row))) return true;
      return false;
    };
  }
  return WalkPathsAndContents(fs, query, cancel, test);
}
