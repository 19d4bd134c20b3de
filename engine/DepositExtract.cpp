/*
 * Copies a deposit to an open file descriptor in portions of 4 MiB, from the descriptor's current
 * position onward. Small deposits are read and written in turn; from 12 MiB a second thread writes
 * while the calling thread reads the next portion. The archive and the step callback are used on
 * the calling thread only. The result tells a failed read from a failed write, and the descriptor
 * stays open for the caller.
 */
#include "engine/DepositExtract.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/ArchiveFileSystem.h"
#include "engine/PageCacheWrites.h"

namespace {

constexpr uint64_t kPortion = 4 << 20;
// Below this a deposit is read and written in turn: a thread of its own would cost more than it saves.
constexpr uint64_t kOverlapFrom = 3 * kPortion;

bool WriteAll(int fd, const uint8_t* data, uint64_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, std::min(length, kPageCacheWritePiece));
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since retrying it could loop without end.
    if (n <= 0) return false;
    data += n;
    length -= static_cast<uint64_t>(n);
  }
  return true;
}

DepositCopy CopyInTurn(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                       const std::function<void(uint64_t)>& step) {
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(size, kPortion)));
  for (uint64_t at = 0; at < size;) {
    const uint64_t want = std::min<uint64_t>(buffer.size(), size - at);
    if (fs.ReadDepositAt(path, buffer.data(), want, at) != want) return DepositCopy::kReadFailed;
    if (!WriteAll(fd, buffer.data(), want)) return DepositCopy::kWriteFailed;
    at += want;
    if (step) step(want);
  }
  return DepositCopy::kDone;
}

// Two buffers: the calling thread fills one while a writer empties the other.
class OverlappedCopy {
 public:
  explicit OverlappedCopy(int fd) : fd_(fd) {}

  DepositCopy Run(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size,
                  const std::function<void(uint64_t)>& step) {
    std::thread writer;
    try {
      writer = std::thread(&OverlappedCopy::Drain, this);
    } catch (const std::system_error&) {
      // Nothing has been read or written yet, so the plain copy can start from the beginning.
      return CopyInTurn(fs, path, size, fd_, step);
    }
    DepositCopy result = DepositCopy::kDone;
    uint64_t reported = 0;
    for (uint64_t at = 0, portion = 0; at < size; ++portion) {
      // Portions go to buffers 0, 1, 0, 1, and Drain empties them in the same order, which keeps
      // the output in sequence.
      const size_t b = portion % 2;
      const uint64_t want = std::min(kPortion, size - at);
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || length_[b] == 0; });
        if (failed_) break;
      }
      // While length_[b] is 0 the buffer belongs to this thread, otherwise to the writer. Its
      // bytes can therefore be filled without holding the mutex.
      if (fs.ReadDepositAt(path, buffers_[b].data(), want, at) != want) {
        result = DepositCopy::kReadFailed;
        break;
      }
      at += want;
      uint64_t written;
      {
        std::lock_guard lock(mutex_);
        length_[b] = want;
        written = written_;
      }
      changed_.notify_all();
      if (step && written > reported) step(written - reported), reported = written;
    }
    {
      std::unique_lock lock(mutex_);
      // Reached on failure as well: without it the writer could wait for ever and the join would
      // not return.
      finished_ = true;
      changed_.notify_all();
    }
    writer.join();
    // The writer has ended, so its fields are read without the lock. A write failure takes
    // precedence over a read failure.
    if (failed_) {
      errno = error_;  // the writer's, for the caller's message
      return DepositCopy::kWriteFailed;
    }
    // Reports what the writer finished after the last look inside the loop.
    if (step && written_ > reported) step(written_ - reported);
    return result;
  }

 private:
  void Drain() {
    for (size_t b = 0;; b ^= 1) {
      uint64_t length;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return length_[b] != 0 || finished_; });
        // The length is tested rather than finished_, so a portion handed over just before the end
        // is still written.
        if (length_[b] == 0) return;  // finished, nothing left
        length = length_[b];
      }
      const bool ok = WriteAll(fd_, buffers_[b].data(), length);
      // Saved at once, because errno belongs to this thread and later calls may change it.
      const int error = errno;
      {
        std::lock_guard lock(mutex_);
        if (!ok) failed_ = true, error_ = error;
        length_[b] = 0;
        written_ += length;
      }
      changed_.notify_all();
      if (!ok) return;
    }
  }

  const int fd_;
  std::vector<uint8_t> buffers_[2] = {std::vector<uint8_t>(kPortion), std::vector<uint8_t>(kPortion)};
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t length_[2] = {0, 0};  // bytes waiting to be written in each buffer
  uint64_t written_ = 0;
  bool finished_ = false, failed_ = false;
  int error_ = 0;
};

}  // namespace

DepositCopy CopyDepositToFile(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                              const std::function<void(uint64_t)>& step) {
  if (size < kOverlapFrom) return CopyInTurn(fs, path, size, fd, step);
  return OverlappedCopy(fd).Run(fs, path, size, step);
}
