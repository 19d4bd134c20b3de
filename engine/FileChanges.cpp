#include "engine/FileChanges.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace file_changes {
namespace {

std::atomic<int64_t> g_budget{-1};
std::atomic<bool> g_torn{false};
std::atomic<uint64_t> g_count{0};

enum class Admit { kAll, kPart, kNone };

Admit Take() {
  ++g_count;
  int64_t budget = g_budget.load();
  if (budget < 0) return Admit::kAll;
  if (budget == 0) return Admit::kNone;
  g_budget = budget - 1;
  return budget == 1 && g_torn ? Admit::kPart : Admit::kAll;
}

bool WriteFull(int fd, uint64_t offset, const uint8_t* data, uint64_t length) {
  uint64_t done = 0;
  while (done < length) {
    const ssize_t n = ::pwrite(fd, data + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

bool ReadPadded(int fd, uint64_t offset, uint8_t* out, uint64_t length) {
  uint64_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  std::memset(out + done, 0, length - done);
  return true;
}

bool WriteAt(int fd, uint64_t offset, const uint8_t* data, uint64_t length) {
  switch (Take()) {
    case Admit::kNone: return true;
    case Admit::kPart: return WriteFull(fd, offset, data, length / 2);
    case Admit::kAll: break;
  }
  return WriteFull(fd, offset, data, length);
}

bool Sync(int fd) {
  if (Stopped()) return true;
  return ::fdatasync(fd) == 0;
}

bool Truncate(int fd, uint64_t length) {
  if (Take() == Admit::kNone) return true;
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool PunchHole(int fd, uint64_t offset, uint64_t length) {
  if (Take() == Admit::kNone) return true;
  return ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(length)) == 0;
}

int OpenOrCreate(const std::string& path, bool& created) {
  created = false;
  // A dropped creation still hands out a file, one that nothing will ever see.
  if (Take() == Admit::kNone) return ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  return errno == EEXIST ? ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW) : -1;
}

bool Remove(const std::string& path) {
  if (Take() == Admit::kNone) return true;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool SyncFolderOf(const std::string& path) {
  if (Stopped()) return true;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void StopAfter(int64_t changes, bool tornLast) {
  g_torn = tornLast;
  g_budget = changes;
}

bool Stopped() { return g_budget.load() == 0; }

uint64_t Count() { return g_count.load(); }

}  // namespace file_changes
