#pragma once
// Writing a deposit out to a disk file. A large one moves in portions, the next read and deciphered while the
// last is being written, so the disk and the ciphers work at once.
#include <cstdint>
#include <functional>
#include <string_view>

class ArchiveFileSystem;

enum class DepositCopy { kDone, kReadFailed, kWriteFailed };

// The `size` bytes of the deposit at `path` written to `fd` at its current position. `step` gets the bytes
// of each portion once written, on the calling thread. On a failure the file holds a part of the deposit; a
// failed write leaves its errno.
DepositCopy CopyDepositToFile(ArchiveFileSystem& fs, std::u16string_view path, uint64_t size, int fd,
                              const std::function<void(uint64_t)>& step = {});
