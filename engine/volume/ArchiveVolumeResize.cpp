// Growth and shrink of the archive file: the data area moves behind a table of the new size, journalled in portions.
#include "engine/volume/ArchiveVolume.h"

#include <algorithm>

#include "engine/volume/ArchiveVolumeShared.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/VolumeJournal.h"

namespace {

constexpr uint64_t kMovePortionLimit = 16ull << 20;

}  // namespace

bool ArchiveVolume::TruncateFile(uint64_t count) {
  if (!isOpen) return true;
  if (!Writable() || !FinishWrites()) return false;
  uint64_t length = FileLength();
  if (length < count || Refused()) return false;
  return file_changes::Truncate(file, length - count) || ChangeFailed();
}

bool ArchiveVolume::TruncateTo(uint64_t length) {
  if (!isOpen) return true;
  if (!FinishWrites()) return false;
  if (FileLength() <= length) return true;
  if (!Writable() || Refused()) return false;
  return file_changes::Truncate(file, length) || ChangeFailed();
}

bool ArchiveVolume::MoveDataArea(uint32_t newCount, const MoveProgress& moved) {
  // Everything up to the highest cluster in use moves, measured on the table as well as the header, so a
  // high-water mark that lags behind never leaves clusters behind.
  const uint32_t count = ClusterCount();
  uint32_t high = std::min<uint32_t>(HighWaterCluster(), count - 1);
  for (uint32_t i = count; i-- > high + 1;) {
    if (fat[i] != kFatFree || OnDisk(i)) {
      high = i;
      break;
    }
  }
  DataAreaMove move;
  move.from = DataOffset();
  move.to = DataAreaOffset(newCount);
  const uint64_t fileLength = FileLength();
  const uint64_t used = high >= kFirstCluster ? static_cast<uint64_t>(high - 1) * kClusterSize : 0;
  move.length = fileLength > move.from ? std::min(used, fileLength - move.from) : 0;  // the rest reads as zeros
  move.portion = std::min(move.to > move.from ? move.to - move.from : move.from - move.to, kMovePortionLimit);
  const uint64_t portions = move.PortionCount();
  const auto report = [&](uint64_t done) { return !moved || moved(done, portions); };

  // What finishes the move: the table's new entries free, the new count, a shorter file when shrinking.
  ArchiveSuperblock sb;
  if (!GetSuperblock(sb)) return false;
  sb.clusterCount = newCount;
  std::vector<uint8_t> enc;
  if (!EncipherSecureBlock(sb, enc)) return CipherFailed();

  if (journalPath_.empty()) {  // a file that is not the archive yet: nobody opens it halfway
    if (!RunMove(file, move, 0, [&](uint64_t done) { return (void)report(done), true; })) return ChangeFailed();
    if (newCount > count) {
      const std::vector<uint8_t> zeros(4ull * (newCount - count), 0);
      if (!WriteAt(kFatOffset + 4ull * count, zeros.data(), zeros.size())) return false;
    }
    if (!WriteAt(kSecureBlockOffset, enc.data(), kSecureBlockSize)) return false;
    return move.to > move.from || TruncateTo(move.to + move.length);
  }
  // A move journal is never written over a commit journal: whatever that one held is in the file already.
  if (!DropJournal() || !StampEpoch()) return false;
  epochStamped_ = false;  // the log that follows the move starts an epoch of its own
  JournalWriter journal(journalPath_, stamp_, &move);
  if (newCount > count) journal.AddZeros(kFatOffset + 4ull * count, 4ull * (newCount - count));
  journal.AddBytes(kSecureBlockOffset, enc.data(), kSecureBlockSize);
  if (move.to < move.from) journal.AddTruncate(move.to + move.length);
  if (!journal.Commit()) return ChangeFailed();
  bool stopped = false;
  const auto recorded = [&](uint64_t done) {
    if (!journal.RecordProgress(done)) return false;
    stopped = !report(done) && done < portions;
    return !stopped;
  };
  if (!RunMove(file, move, 0, recorded)) {
    if (!stopped) return ChangeFailed();
    // The journal holds the rest of the move, as after a kill.
    mustReplay_ = true;
    return false;
  }
  if (ApplyJournal(journalPath_, file) != JournalOutcome::kApplied) return file_changes::Stopped() || ChangeFailed();
  if (!headerStale) header.reserved[kJournalExpectedOffset - kJournalStampOffset] = 0;  // the apply cleared it
  return true;
}

bool ArchiveVolume::Resize(uint64_t requestedSize, const MoveProgress& moved) {
  errorCode = 0;
  if (!Writable() || Refused()) return false;
  if (!ReadFatIfStale()) return false;
  const uint32_t newCount = CapacityFromSize(requestedSize);
  const uint32_t count = ClusterCount();
  if (newCount == count) return true;
  if (newCount < 3 || (newCount < count && newCount < static_cast<uint64_t>(HighWaterCluster()) + 1)) return false;
  if (newCount < count) {
    for (uint32_t i = newCount; i < count; ++i) {
      if (fat[i] != kFatFree || OnDisk(i)) return false;  // a used cluster above a lagging high-water mark
    }
  }
  // The move starts from a state the file holds whole; frees wait for the listings that drop them.
  if (!Commit(false)) return false;
  if (!MoveDataArea(newCount, moved)) return false;
  superblock.clusterCount = newCount;
  fat.resize(newCount, kFatFree);
  committedFat_.resize(newCount, kFatFree);
  return true;
}
