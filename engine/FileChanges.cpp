/*
 * Makes changes to files through a counter that can let a change through, cut it short or drop it
 * while reporting success, so that a run can be stopped after a chosen number of changes. Each
 * changing call first asks Take, then saves what it is about to overwrite through Remember if
 * tracking is on. Sync clears those saved bytes for its file, and LoseUnsynced writes back what is
 * left, as if the disk had never received it.
 */
#include "engine/FileChanges.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace file_changes {
namespace {

// Changes still let through: negative means no limit, and at zero each further change is dropped.
std::atomic<int64_t> g_budget{-1};
std::atomic<bool> g_torn{false};
std::atomic<uint64_t> g_count{0};

enum class Admit { kAll, kPart, kNone };

// With a budget of 2 and g_torn set, the first call leaves 1 and returns kAll, the second leaves 0
// and returns kPart, and the third returns kNone. Dropped changes are counted too.
Admit Take() {
  ++g_count;
  int64_t budget = g_budget.load();
  if (budget < 0) return Admit::kAll;
  if (budget == 0) return Admit::kNone;
  g_budget = budget - 1;
  return budget == 1 && g_torn ? Admit::kPart : Admit::kAll;
}

bool WriteFull(int fd, uint64_t offset, const uint8_t* data, uint64_t length);

// What a change overwrote in a file since its last sync: the size before it and the bytes it replaced.
struct Undo {
  uint64_t size = 0, offset = 0;
  std::vector<uint8_t> bytes;
};
struct Unsynced {
  int fd = -1;  // a duplicate, so the undo reaches the file after its owner closed it
  std::vector<Undo> undos;
};
std::atomic<bool> g_tracking{false};
std::mutex g_unsyncedMutex;
// Keyed by device and inode, so changes made through different descriptors of one file share one
// undo list.
std::map<std::pair<dev_t, ino_t>, Unsynced> g_unsynced;

// Before a change of [offset, offset + length) of `fd`, when unsynced changes are tracked.
void Remember(int fd, uint64_t offset, uint64_t length) {
  if (!g_tracking) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const std::lock_guard<std::mutex> lock(g_unsyncedMutex);
  Unsynced& u = g_unsynced[{st.st_dev, st.st_ino}];
  if (u.fd < 0) u.fd = ::dup(fd);
  Undo undo;
  undo.size = static_cast<uint64_t>(st.st_size);
  undo.offset = offset;
  // Only bytes inside the old size need saving: for a 100-byte file and a write to [90, 120), end
  // is 100 and ten bytes are kept. The saved size undoes the growth.
  const uint64_t end = std::min<uint64_t>(undo.size, offset + length);
  if (end > offset) {
    undo.bytes.resize(end - offset);
    ReadPadded(fd, offset, undo.bytes.data(), undo.bytes.size());
  }
  u.undos.push_back(std::move(undo));
}

void Synced(int fd) {
  if (!g_tracking) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  const std::lock_guard<std::mutex> lock(g_unsyncedMutex);
  auto it = g_unsynced.find({st.st_dev, st.st_ino});
  if (it == g_unsynced.end()) return;
  ::close(it->second.fd);
  g_unsynced.erase(it);
}

void ForgetUnsynced(bool undo) {
  const std::lock_guard<std::mutex> lock(g_unsyncedMutex);
  for (auto& [key, u] : g_unsynced) {
    // Newest first, so that overlapping changes unwind to the oldest content.
    for (auto it = u.undos.rbegin(); undo && it != u.undos.rend(); ++it) {
      if (!it->bytes.empty()) WriteFull(u.fd, it->offset, it->bytes.data(), it->bytes.size());
      if (::ftruncate(u.fd, static_cast<off_t>(it->size)) != 0) break;
    }
    ::close(u.fd);
  }
  g_unsynced.clear();
}

bool WriteFull(int fd, uint64_t offset, const uint8_t* data, uint64_t length) {
  uint64_t done = 0;
  while (done < length) {
    const ssize_t n = ::pwrite(fd, data + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that makes no progress becomes an error, as the loop would otherwise never end.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

// Bytes past the end of the file read as zeros and still give true, so a caller that must notice a
// short file has to check the size itself.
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
  const Admit admit = Take();
  if (admit == Admit::kNone) return true;
  Remember(fd, offset, length);
  // A torn write stores the first half only, 50 bytes of 100, and reports success.
  return WriteFull(fd, offset, data, admit == Admit::kPart ? length / 2 : length);
}

bool Sync(int fd) {
  // The budget reaches zero as the last change is admitted, so that change is never synced here
  // and its undo stays.
  if (Stopped()) return true;
  if (::fdatasync(fd) != 0) return false;
  Synced(fd);
  return true;
}

bool Truncate(int fd, uint64_t length) {
  if (Take() == Admit::kNone) return true;
  // The range runs to UINT64_MAX without wrapping, so the whole cut tail is saved.
  Remember(fd, length, UINT64_MAX - length);
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool PunchHole(int fd, uint64_t offset, uint64_t length) {
  if (Take() == Admit::kNone) return true;
  Remember(fd, offset, length);
  return ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(length)) == 0;
}

int OpenOrCreate(const std::string& path, bool& created) {
  created = false;
  // A dropped creation still hands out a file, one that nothing will ever see.
  if (Take() == Admit::kNone) return ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // O_EXCL first, so that created is true only if this call made the file.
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
  // "journal" gives ".", "/journal" gives "/" and "/a/journal" gives "/a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void StopAfter(int64_t changes, bool tornLast, bool losesUnsynced) {
  // Undos of an earlier run are dropped without being applied.
  ForgetUnsynced(false);
  g_torn = tornLast;
  g_tracking = losesUnsynced && changes >= 0;
  g_budget = changes;
}

void LoseUnsynced() {
  ForgetUnsynced(true);
  g_tracking = false;
}

bool Stopped() { return g_budget.load() == 0; }

uint64_t Count() { return g_count.load(); }

}  // namespace file_changes
