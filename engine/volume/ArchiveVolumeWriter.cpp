// The writer thread of a commit in the background: the journal's write and sync and the writes in place, off the
// thread that made the changes, which waits for them only where it must.
#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "engine/base/LastError.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/VolumeJournal.h"

void ArchiveVolume::StartWriter(std::vector<std::pair<uint64_t, uint64_t>> spans, const EpochStamp* stamp) {
  std::sort(spans.begin(), spans.end());
  for (const auto& span : spans) {
    if (!pendingSpans_.empty() && span.first <= pendingSpans_.back().second) {
      pendingSpans_.back().second = std::max(pendingSpans_.back().second, span.second);
    } else {
      pendingSpans_.push_back(span);
    }
  }
  writerOutcome_ = {};
  writing_.store(true, std::memory_order_release);
  // The log and the descriptor are the writer's alone until it is joined: every caller that could touch them
  // waits for it first.
  JournalWriter* journal = log_.get();
  const int fd = file;
  const uint64_t epochBytes = journalEpochBytes;
  const std::optional<EpochStamp> newStamp = stamp ? std::optional<EpochStamp>(*stamp) : std::nullopt;
  const std::string journalPath = journalPath_;
  const std::function<void()> written = onBackgroundWritten;
  const auto write = [this, journal, fd, epochBytes, newStamp, journalPath, written] {
    WriterOutcome& out = writerOutcome_;
    out.ok = !newStamp || WriteEpochStamp(journalPath, fd, *newStamp);
    if (!out.ok) out.error = errno;
    if (out.ok && !journal->Commit()) out.ok = false, out.error = errno;
    if (!out.ok) journal->RollBack();
    // Durable from here on, in the log; the archive's own sync waits for the checkpoint.
    if (out.ok && !journal->ApplyLastCommit(fd)) out.ok = false, out.error = errno;
    if (out.ok && journal->EpochBytes() >= epochBytes) {
      if (!file_changes::Sync(fd)) {
        out.ok = false, out.error = errno;
      } else {
        journal->EndEpoch();
        out.checkpointed = true;
      }
    }
    writing_.store(false, std::memory_order_release);
    if (written) written();
  };
  writerPending_ = true;
  try {
    writer_ = std::thread(write);
  } catch (const std::system_error&) {
    write();  // no thread to be had: the writes are done here, in the same order
  }
}

bool ArchiveVolume::FinishWrites() {
  if (!writerPending_) return true;
  if (writer_.joinable()) writer_.join();
  writerPending_ = false;
  const WriterOutcome outcome = writerOutcome_;
  if (!outcome.ok) {
    errno = outcome.error != 0 ? outcome.error : EIO;
    return ChangeFailed();
  }
  pendingSpans_.clear();
  if (outcome.checkpointed) {
    epochStamped_ = false;
    ForgetImaged();
  }
  return true;
}

bool ArchiveVolume::PendingOverlaps(uint64_t offset, uint64_t length) const {
  const auto after = std::upper_bound(pendingSpans_.begin(), pendingSpans_.end(),
                                      std::pair<uint64_t, uint64_t>{offset + length, 0});
  return after != pendingSpans_.begin() && std::prev(after)->second > offset && length > 0;
}
