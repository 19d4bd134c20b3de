/*
 * Carries out writes, truncations, hole punches, openings, removals and renames, and lets a test
 * cut them off, fail them or undo them. A change first passes Injected, which may fail it, then
 * Take, which spends one unit of the budget or drops it; writes, truncations and punches then go
 * through Remember, which keeps what they overwrite while tracking is on. A sync discards those
 * records for its file, and LoseUnsynced plays back the ones left. The switches and counters are
 * process-wide, shared by all threads.
 */
#include "engine/volume/FileChanges.h"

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
#include <random>
#include <utility>
#include <vector>

namespace file_changes {
namespace {

std::atomic<int64_t> g_budget{-1};
std::atomic<bool> g_torn{false};
std::atomic<uint64_t> g_count{0};

enum class Admit { kAll, kPart, kNone };

// A budget below 0 means no limit and 0 drops the change, yet g_count counts it either way. After
// StopAfter(2, true) the first change is admitted whole, the second (budget 1) in part and the
// third not at all.
Admit Take() {
  ++g_count;
  int64_t budget = g_budget.load();
  if (budget < 0) return Admit::kAll;
  if (budget == 0) return Admit::kNone;
  g_budget = budget - 1;
  return budget == 1 && g_torn ? Admit::kPart : Admit::kAll;
}

std::mutex g_failMutex;
int64_t g_failAt = -1;
std::atomic<bool> g_failArmed{false};  // lets every unarmed call pass without the lock
int g_failError = 0;
bool g_failSticky = false;
std::atomic<uint64_t> g_calls{0};
std::atomic<void (*)()> g_beforeCall{nullptr};

// True when this call is the one to fail (errno is set then).
bool Injected() {
  ++g_calls;
  // Runs before g_failMutex is taken, so a hook may block, or call FailAt, without holding that
  // lock.
  if (void (*hook)() = g_beforeCall.load(std::memory_order_acquire)) hook();
  if (!g_failArmed.load(std::memory_order_acquire)) return false;
  const std::lock_guard<std::mutex> lock(g_failMutex);
  if (g_failAt < 0) return false;
  // After FailAt(2, error) two calls count this down to 0 and the third fails. A sticky failure
  // leaves it at 0, so later calls fail too; otherwise -1 ends it.
  if (g_failAt > 0) {
    --g_failAt;
    return false;
  }
  if (!g_failSticky) g_failAt = -1;
  errno = g_failError;
  return true;
}

bool WriteFull(int fd, uint64_t offset, const uint8_t* data, uint64_t length);

enum class ChangeKind { kWrite, kTruncate, kPunch };

// What a change overwrote in a file since its last sync: the size before it and the bytes it replaced, and
// what it did, to do it again in part.
struct Undo {
  uint64_t size = 0, offset = 0;
  std::vector<uint8_t> bytes;
  ChangeKind kind = ChangeKind::kWrite;
  uint64_t length = 0;
  std::vector<uint8_t> written;
};
struct Unsynced {
  int fd = -1;  // a duplicate, so the undo reaches the file after its owner closed it
  std::vector<Undo> undos;
};
std::atomic<bool> g_tracking{false};
std::mutex g_unsyncedMutex;
std::map<std::pair<dev_t, ino_t>, Unsynced> g_unsynced;

// Before a change of [offset, offset + length) of `fd`, when unsynced changes are tracked.
void Remember(int fd, uint64_t offset, uint64_t length, ChangeKind kind, const uint8_t* written = nullptr) {
  if (!g_tracking) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const std::lock_guard<std::mutex> lock(g_unsyncedMutex);
  // Keyed by device and inode, so changes made through different descriptors of one file share one
  // ordered list.
  Unsynced& u = g_unsynced[{st.st_dev, st.st_ino}];
  if (u.fd < 0) u.fd = ::dup(fd);
  Undo undo;
  undo.size = static_cast<uint64_t>(st.st_size);
  undo.offset = offset;
  // Only bytes inside the old size need keeping; what lies past it goes when the size is put back.
  // A write of 100 bytes at 950 in a 1000-byte file keeps 50, and one wholly past the end keeps
  // none.
  const uint64_t end = std::min<uint64_t>(undo.size, offset + length);
  if (end > offset) {
    undo.bytes.resize(end - offset);
    ReadPadded(fd, offset, undo.bytes.data(), undo.bytes.size());
  }
  undo.kind = kind;
  undo.length = length;
  if (written) undo.written.assign(written, written + length);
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

// Some of the undone changes again, in their order: each 4 KiB piece of a write, each truncation and each
// punched hole by the toss of a coin.
void RedoSome(const Unsynced& u, std::mt19937& rng) {
  constexpr uint64_t kPiece = 4096;
  for (const Undo& c : u.undos) {
    if (c.kind == ChangeKind::kWrite) {
      for (uint64_t at = c.offset; at < c.offset + c.length;) {
        // Pieces end on 4 KiB boundaries of the file, not of the write: 5000 bytes at offset 5000
        // give 5000 to 8192 and 8192 to 10000, each with its own toss.
        const uint64_t end = std::min(c.offset + c.length, (at / kPiece + 1) * kPiece);
        if (rng() & 1) WriteFull(u.fd, at, c.written.data() + (at - c.offset), end - at);
        at = end;
      }
    } else if (rng() & 1) {
      if (c.kind == ChangeKind::kTruncate && ::ftruncate(u.fd, static_cast<off_t>(c.offset)) != 0) return;
      if (c.kind == ChangeKind::kPunch) {
        ::fallocate(u.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(c.offset),
                    static_cast<off_t>(c.length));
      }
    }
  }
}

void ForgetUnsynced(bool undo, uint32_t seed) {
  const std::lock_guard<std::mutex> lock(g_unsyncedMutex);
  std::mt19937 rng(seed);
  for (auto& [key, u] : g_unsynced) {
    bool undone = undo;
    // Newest first, since each record holds the state just before its own change: where two writes
    // overlap, the older record has the bytes that must remain.
    for (auto it = u.undos.rbegin(); undo && it != u.undos.rend(); ++it) {
      if (!it->bytes.empty()) WriteFull(u.fd, it->offset, it->bytes.data(), it->bytes.size());
      if (::ftruncate(u.fd, static_cast<off_t>(it->size)) != 0) {
        undone = false;
        break;
      }
    }
    // Redoing needs every record of the file undone first, and then runs oldest first. It writes
    // through WriteFull, so it spends no budget and adds no new records.
    if (undone && seed != 0) RedoSome(u, rng);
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
    // No progress and no errno: reported as EIO, so that the loop ends and the caller finds a
    // reason.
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
  if (Injected()) return false;
  const Admit admit = Take();
  if (admit == Admit::kNone) return true;
  // A torn write of 4096 bytes puts down 2048 and still returns true. Remember gets the shortened
  // length, so undo and redo cover just what was written.
  const uint64_t done = admit == Admit::kPart ? length / 2 : length;
  Remember(fd, offset, done, ChangeKind::kWrite, data);
  return WriteFull(fd, offset, data, done);
}

bool Sync(int fd) {
  // Tested before Injected, so a sync after the stop neither counts in Calls nor runs the hook. It
  // must not reach Synced either, which would discard the records LoseUnsynced needs.
  if (Stopped()) return true;
  if (Injected() || ::fdatasync(fd) != 0) return false;
  Synced(fd);
  return true;
}

bool Truncate(int fd, uint64_t length) {
  if (Injected()) return false;
  // A partial admission is carried out whole here; only WriteAt splits a change.
  if (Take() == Admit::kNone) return true;
  // The range ends at UINT64_MAX without overflowing, so Remember saves the whole tail about to be
  // cut. When the file grows instead, only its old size matters.
  Remember(fd, length, UINT64_MAX - length, ChangeKind::kTruncate);
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool PunchHole(int fd, uint64_t offset, uint64_t length) {
  if (Injected()) return false;
  if (Take() == Admit::kNone) return true;
  Remember(fd, offset, length, ChangeKind::kPunch);
  return ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(length)) == 0;
}

int OpenOrCreate(const std::string& path, bool& created) {
  created = false;
  if (Injected()) return -1;
  // A dropped creation still hands out a file, one that nothing will ever see.
  if (Take() == Admit::kNone) return ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // O_EXCL tells a new file from an existing one in a single step, which a separate check
  // beforehand could not.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  return errno == EEXIST ? ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW) : -1;
}

bool Remove(const std::string& path) {
  if (Injected()) return false;
  if (Take() == Admit::kNone) return true;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool Rename(const std::string& from, const std::string& to) {
  if (Injected()) return false;
  if (Take() == Admit::kNone) return true;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncFolderOf(const std::string& path) {
  if (Stopped()) return true;
  if (Injected()) return false;
  const size_t slash = path.rfind('/');
  // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void StopAfter(int64_t changes, bool tornLast, bool losesUnsynced) {
  // Drops the records of an earlier run and closes their duplicate descriptors, undoing nothing.
  ForgetUnsynced(false, 0);
  g_torn = tornLast;
  g_tracking = losesUnsynced && changes >= 0;
  g_budget = changes;
}

void LoseUnsynced(uint32_t seed) {
  ForgetUnsynced(true, seed);
  // The budget stays as it is, so a stopped state lasts until the next StopAfter.
  g_tracking = false;
}

bool Stopped() { return g_budget.load() == 0; }

uint64_t Count() { return g_count.load(); }

void FailAt(int64_t n, int error, bool sticky) {
  const std::lock_guard<std::mutex> lock(g_failMutex);
  g_failArmed.store(n >= 0, std::memory_order_release);
  g_failAt = n;
  g_failError = error;
  g_failSticky = sticky;
}

uint64_t Calls() { return g_calls.load(); }

void BeforeEachCall(void (*hook)()) { g_beforeCall.store(hook, std::memory_order_release); }

}  // namespace file_changes
