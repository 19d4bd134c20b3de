#include <algorithm>
#include <vector>

#include "engine/base/WideString.h"
#include "engine/details/PictureTypes.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "imaging/PictureFormat.h"
#include "pictures/find/ContentWalk.h"
#include "pictures/find/FindCollectors.h"
#include "pictures/find/PictureFields.h"
#include "pictures/metadata/PictureMetadata.h"

namespace {
// Deposits read before their segments are decoded together: enough to keep the threads busy, few enough that
// a cancel waits for one batch only.
constexpr size_t kPictureBatch = 256;

// A field of repeated datasets (keywords) holds its texts joined by "; ": each of them is matched too, so a
// whole-word or wildcard search finds one keyword among several.
bool FieldMatches(const std::string& text, const CTextMatcher& matcher) {
  if (text.empty()) return false;
  const std::u16string wide = Utf8ToUtf16(text);
  if (matcher.Matches(wide)) return true;
  if (wide.find(u"; ") == std::u16string::npos) return false;
  for (size_t start = 0; start <= wide.size();) {
    size_t end = wide.find(u"; ", start);
    if (end == std::u16string::npos) end = wide.size();
    if (matcher.Matches(std::u16string_view(wide).substr(start, end - start))) return true;
    start = end + 2;
  }
  return false;
}
}  // namespace

FindOutcome CollectPictureHits(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel) {
  ContentTest test;
  if (std::find(query.pictureFields.begin(), query.pictureFields.end(), true) != query.pictureFields.end()) {
    // The segments are read in path order on this thread (the engine serves one thread), while the walk and
    // the path tests run ahead on another and the decoding of the batch before runs on several.
    test.batch = kPictureBatch;
    std::vector<JpegSegments> segments(2 * test.batch);
    std::vector<ExifRecord> records(2 * test.batch);
    // Only the engine's JPEG extensions can hold a JPEG: nothing else is read.
    test.mayHold = [](const WalkedDeposit& deposit) {
      return ImageTypeFromExtension(deposit.Name()) == kFormatJpeg;
    };
    test.read = [&fs, &query, &segments](const WalkedDeposit& deposit, CFolderDetailTimes& times, FindOutcome& outcome,
                                         size_t slot) {
      const std::optional<uint64_t> written = times.LastWrite(fs, deposit);
      if (!written || !query.period.Contains(*written)) return false;
      // Read once each, the pictures pass the cache by instead of pushing out what it holds.
      const ByteReader reader = [&](uint8_t* buffer, uint64_t count, uint64_t offset) {
        return fs.ReadDepositOnce(deposit.entries, buffer, count, offset);
      };
      JpegSegments& found = segments[slot];
      found = JpegSegments{};
      const bool read = ReadJpegSegments(reader, found, deposit.entries.Size());
      outcome.largestRead = std::max(outcome.largestRead, found.bytesRead);
      // A ".jpg" that does not start as a JPEG holds no metadata to search; only one whose bytes the archive did
      // not give counts as unreadable.
      if (!read && found.bytesRead < std::min<uint64_t>(2, deposit.entries.Size())) ++outcome.unreadable;
      return read;
    };
    test.decode = [&segments, &records](size_t slot) { DecodeJpegSearchTexts(segments[slot], records[slot]); };
    test.decide = [&query, &records](size_t slot, const CTextMatcher& matcher, FindOutcome&) {
      for (size_t i = 0; i < kFindPictureFields.size(); ++i)
        if (query.pictureFields[i] && FieldMatches(kFindPictureFields[i].text(records[slot]), matcher)) return true;
      return false;
    };
    return WalkPathsAndContents(fs, query, cancel, test);
  }
  return WalkPathsAndContents(fs, query, cancel, test);
}
