#include <algorithm>
#include <memory>
#include <vector>

#include <exempi/xmp.h>

#include "app/helpers/MediaKinds.h"
#include "pictures/find/CollectorSupport.h"
#include "pictures/find/FindCollectors.h"
#include "pictures/find/FolderDetailTimes.h"
#include "pictures/find/XmpProperties.h"

namespace {

// A sidecar holds one packet of a few KiB; anything far larger is not read into memory.
constexpr uint64_t kMaxSidecarBytes = uint64_t(16) << 20;

struct XmpDeleter {
  void operator()(XmpPtr xmp) const { xmp_free(xmp); }
};
using XmpObject = std::unique_ptr<std::remove_pointer_t<XmpPtr>, XmpDeleter>;

}  // namespace

FindOutcome CollectXmpHits(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel) {
  FindOutcome outcome;
  if (query.text.empty()) return outcome;
  // Without an archive there is only the root: nothing is found.
  if (!fs.IsOpen()) return outcome;
  RefreshStaleTree(fs);
  if (!fs.root) {
    outcome.failed = true;
    return outcome;
  }
  const CTextMatcher matcher(query.text, query.options);
  const bool anyProperty = std::find(query.xmpProperties.begin(), query.xmpProperties.end(), true) !=
                           query.xmpProperties.end();
  CFolderDetailTimes times;
  std::vector<uint8_t> packet;
  DepositWalkHooks hooks;
  hooks.visit = [&](const WalkedDeposit& deposit) {
    if (cancel.load(std::memory_order_relaxed)) {
      outcome.cancelled = true;
      return false;
    }
    if (!HasExtension(deposit.path, u".xmp") || IsSpecialDeposit(deposit.Name())) return true;
    ++outcome.examined;
    if (matcher.Matches(deposit.path)) {
      outcome.hits.push_back(DepositHit(deposit));
      return true;
    }
    // Without a checked property only the path can make a hit.
    if (!anyProperty) return true;
    if (query.period.use) {
      const std::optional<uint64_t> written = times.LastWrite(fs, deposit);
      if (written && !query.period.Contains(*written)) return true;
    }
    const uint64_t size = deposit.entries.Size();
    if (size == 0) return true;
    if (size > kMaxSidecarBytes) {
      ++outcome.unreadable;
      return true;
    }
    packet.resize(size);
    XmpObject xmp(xmp_new_empty());
    if (fs.ReadDepositAt(deposit.path, packet.data(), size, 0) != size || !xmp ||
        !xmp_parse(xmp.get(), reinterpret_cast<const char*>(packet.data()), packet.size())) {
      ++outcome.unreadable;
      return true;
    }
    for (size_t i = 0; i < kFindXmpProperties.size(); ++i) {
      if (!query.xmpProperties[i]) continue;
      const XmpPropertyRef& property = kFindXmpProperties[i];
      if (GetXmpPropertyText(xmp.get(), property.schema, property.name).find(query.text) != std::u16string::npos) {
        outcome.hits.push_back(DepositHit(deposit));
        break;
      }
    }
    return true;
  };
  hooks.leave = [&](const KoFolder& folder) { times.Forget(folder); };
  WalkDeposits(fs.root.get(), hooks);
  outcome.limitHits = matcher.LimitHits();
  return outcome;
}
