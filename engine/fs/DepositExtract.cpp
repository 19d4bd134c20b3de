/*
 * Copies a deposit from the archive to a file descriptor in portions of 4 MiB. Small deposits, or
 * all of them once no thread could be started, are read and written in turn on the calling thread.
 * Larger ones alternate between two buffers shared with a writer thread: a nonzero length_[b]
 * hands buffer b to the writer, and setting it back to 0 returns it. The mutex guards these
 * lengths and the copy's state, while the reads and writes themselves run outside it.
 */
#include "engine/fs/DepositExtract.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/PageCacheWrites.h"

namespace {

constexpr uint64_t kPortion = 4 << 20;
// Below this a deposit is read and written in turn: handing portions to the writer would cost more than it saves.
constexpr uint64_t kOverlapFrom = 3 * kPortion;

bool WriteAll(int fd, const uint8_t* data, uint64_t length) {
  while (length > 0) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    const ssize_t n = ::write(fd, data, std::min(length, kPageCacheWritePiece));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

DepositCopier::~DepositCopier() {
  // A joinable std::thread must be joined before its destruction, or the program terminates.
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

uint8_t* DepositCopier::Buffer(size_t b) {
  if (!buffers_[b]) buffers_[b].reset(new uint8_t[kPortion]);
  return buffers_[b].get();
}

bool DepositCopier::StartWriter() {
  if (writer_.joinable()) return true;
  if (writerFailed_) return false;
  try {
    writer_ = std::thread(&DepositCopier::Drain, this);
    return true;
  } catch (const std::system_error&) {
    writerFailed_ = true;
    return false;
  }
}

DepositCopy DepositCopier::Copy(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                                const std::function<void(uint64_t)>& step) {
  // The limit is 12 MiB: a deposit of 11 MiB is copied in turn, one of 13 MiB overlaps as portions
  // of 4, 4, 4 and 1 MiB.
  if (size < kOverlapFrom || !StartWriter()) return CopyInTurn(fs, path, size, fd, step);
  return CopyOverlapped(fs, path, size, fd, step);
}

DepositCopy DepositCopier::CopyInTurn(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                                      const std::function<void(uint64_t)>& step) {
  if (size == 0) return DepositCopy::kDone;
  // Buffer 0 is shared with the writer, which is idle here because CopyOverlapped returns only
  // when both lengths are 0.
  uint8_t* buffer = Buffer(0);
  for (uint64_t at = 0; at < size;) {
    const uint64_t want = std::min(kPortion, size - at);
    if (fs.ReadDepositAt(path, buffer, want, at) != want) return DepositCopy::kReadFailed;
    if (!WriteAll(fd, buffer, want)) return DepositCopy::kWriteFailed;
    at += want;
    if (step) step(want);
  }
  return DepositCopy::kDone;
}

// The calling thread fills one buffer while the writer empties the other.
DepositCopy DepositCopier::CopyOverlapped(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                                          const std::function<void(uint64_t)>& step) {
  uint8_t* buffers[2] = {Buffer(0), Buffer(1)};
  {
    std::lock_guard lock(mutex_);
    fd_ = fd, written_ = 0, failed_ = false, error_ = 0;
  }
  DepositCopy result = DepositCopy::kDone;
  uint64_t reported = 0;
  for (uint64_t at = 0; at < size;) {
    // portions_ runs on across copies because Drain keeps its own alternation. After a copy of 5
    // portions the writer waits on buffer 1, and 5 % 2 starts the next copy there; starting at 0
    // would leave both sides waiting.
    const size_t b = portions_ % 2;
    const uint64_t want = std::min(kPortion, size - at);
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return failed_ || length_[b] == 0; });
      if (failed_) break;
    }
    if (fs.ReadDepositAt(path, buffers[b], want, at) != want) {
      result = DepositCopy::kReadFailed;
      break;
    }
    at += want;
    ++portions_;
    uint64_t written;
    {
      std::lock_guard lock(mutex_);
      length_[b] = want;
      written = written_;
    }
    changed_.notify_all();
    if (step && written > reported) step(written - reported), reported = written;
  }
  // The writer is idle again before the file is handed back (and before a failure is told).
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return length_[0] == 0 && length_[1] == 0; });
  if (failed_) {
    errno = error_;  // the writer's, for the caller's message
    return DepositCopy::kWriteFailed;
  }
  const uint64_t written = written_;
  lock.unlock();
  if (step && written > reported) step(written - reported);
  return result;
}

void DepositCopier::Drain() {
  for (size_t b = 0;; b ^= 1) {
    uint64_t length;
    int fd;
    bool skip;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return length_[b] != 0 || stopping_; });
      if (length_[b] == 0) return;  // stopping, nothing left
      length = length_[b], fd = fd_, skip = failed_;
    }
    // After a failed write the rest of that copy is dropped, so the caller is not kept waiting.
    const bool ok = skip || WriteAll(fd, buffers_[b].get(), length);
    // errno belongs to each thread, so the writer's value is carried over in error_.
    const int error = errno;
    {
      std::lock_guard lock(mutex_);
      if (!ok) failed_ = true, error_ = error;
      length_[b] = 0;
      if (ok && !skip) written_ += length;
    }
    changed_.notify_all();
  }
}

DepositCopy CopyDepositToFile(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                              const std::function<void(uint64_t)>& step) {
  return DepositCopier().Copy(fs, path, size, fd, step);
}
