#pragma once
// Writing a deposit out to a disk file. A large one moves in portions, the next read and deciphered while the
// last is being written, so the disk and the ciphers work at once.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

class ArchiveFileSystem;

enum class DepositCopy { kDone, kReadFailed, kWriteFailed };

// Copies deposits to disk files, one at a time, from one thread. Its buffers and its writer thread are made
// on first need and kept for the next copies: a command that writes many files pays for them once, not per file.
class DepositCopier {
 public:
  DepositCopier() = default;
  DepositCopier(const DepositCopier&) = delete;
  DepositCopier& operator=(const DepositCopier&) = delete;
  ~DepositCopier();

  // The `size` bytes of the deposit at `path` written to `fd` at its current position. `step` gets the bytes
  // of each portion once written, on the calling thread. On a failure the file holds a part of the deposit; a
  // failed write leaves its errno.
  DepositCopy Copy(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                   const std::function<void(uint64_t)>& step = {});

 private:
  uint8_t* Buffer(size_t b);
  bool StartWriter();
  DepositCopy CopyInTurn(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                         const std::function<void(uint64_t)>& step);
  DepositCopy CopyOverlapped(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                             const std::function<void(uint64_t)>& step);
  void Drain();

  // Not zeroed: every byte written out was read into it first.
  std::unique_ptr<uint8_t[]> buffers_[2];
  std::thread writer_;
  bool writerFailed_ = false;  // no thread could be started: copies go in turn
  std::mutex mutex_;
  std::condition_variable changed_;
  int fd_ = -1;
  uint64_t length_[2] = {0, 0};  // bytes waiting to be written in each buffer
  uint64_t written_ = 0;         // of the current copy
  uint64_t portions_ = 0;        // filled so far, over all copies: the writer drains them in the same order
  bool failed_ = false, stopping_ = false;
  int error_ = 0;
};

// One deposit with a copier of its own; for a single file.
DepositCopy CopyDepositToFile(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                              const std::function<void(uint64_t)>& step = {});
