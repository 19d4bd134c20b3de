#include <algorithm>

#include "app/helpers/MediaKinds.h"
#include "engine/PictureTypes.h"
#include "imaging/PictureFormat.h"
#include "pictures/find/CollectorSupport.h"
#include "pictures/find/FindCollectors.h"
#include "pictures/find/FolderDetailTimes.h"
#include "pictures/find/PictureFields.h"
#include "pictures/metadata/PictureMetadata.h"

FindOutcome CollectPictureHits(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel) {
  FindOutcome outcome;
  if (query.text.empty() || !fs.IsOpen()) return outcome;
  RefreshStaleTree(fs);
  if (!fs.root) {
    outcome.failed = true;
    return outcome;
  }
  const CTextMatcher matcher(query.text, query.options);
  const std::string text = Utf16ToUtf8(query.text);
  const bool anyField = std::find(query.pictureFields.begin(), query.pictureFields.end(), true) !=
                        query.pictureFields.end();
  CFolderDetailTimes times;
  DepositWalkHooks hooks;
  hooks.visit = [&](const WalkedDeposit& deposit) {
    if (cancel.load(std::memory_order_relaxed)) {
      outcome.cancelled = true;
      return false;
    }
    if (IsSpecialDeposit(deposit.Name())) return true;
    ++outcome.examined;
    if (matcher.Matches(deposit.path)) {
      outcome.hits.push_back(DepositHit(deposit));
      return true;
    }
    // Only the engine's JPEG extensions can hold a JPEG: nothing else is read.
    if (!anyField || ImageTypeFromExtension(deposit.Name()) != kFormatJpeg) return true;
    const std::optional<uint64_t> written = times.LastWrite(fs, deposit);
    if (!written || !query.period.Contains(*written)) return true;
    ExifRecord record;
    JpegSegments segments;
    const bool read = ReadDepositMetadata(fs, deposit.path, record, &segments);
    outcome.largestRead = std::max(outcome.largestRead, segments.bytesRead);
    if (!read) {
      ++outcome.unreadable;
      return true;
    }
    for (size_t i = 0; i < kFindPictureFields.size(); ++i) {
      if (query.pictureFields[i] && kFindPictureFields[i].text(record).find(text) != std::string::npos) {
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
