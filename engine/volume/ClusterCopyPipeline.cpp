#include "engine/volume/ClusterCopyPipeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/PageCacheWrites.h"

namespace {

constexpr uint32_t kUnitClusters = 64;  // 1 MiB: what one thread reads or ciphers at a time
constexpr uint32_t kSlots = 32;         // units in memory at once
constexpr uint32_t kWriteUnits = 8;     // writeback is started for up to 8 MiB at a time
constexpr size_t kSlotBytes = static_cast<size_t>(kUnitClusters) * kClusterSize;

struct Unit {
  uint32_t first, count;  // target clusters
};

struct BufferFree {
  void operator()(uint8_t* p) const { std::free(p); }
};

// Target clusters taken from somewhere, in units that never span a cluster left unwritten.
std::vector<Unit> PlanUnits(const std::vector<uint32_t>& origin) {
  std::vector<Unit> units;
  const uint32_t n = static_cast<uint32_t>(origin.size());
  for (uint32_t k = kFirstCluster; k < n;) {
    if (origin[k] == 0) {
      ++k;
      continue;
    }
    uint32_t count = 1;
    while (count < kUnitClusters && k + count < n && origin[k + count] != 0) ++count;
    units.push_back({k, count});
    k += count;
  }
  return units;
}

bool WriteFull(int fd, uint64_t offset, const uint8_t* data, uint64_t length) {
  while (length > 0) {
    const uint64_t n = std::min(length, kPageCacheWritePiece);
    if (!file_changes::WriteAt(fd, offset, data, n)) return false;
    data += n;
    offset += n;
    length -= n;
  }
  return true;
}

class Pipeline {
 public:
  explicit Pipeline(const ClusterCopy& copy)
      : copy_(copy),
        units_(PlanUnits(*copy.origin)),
        done_(units_.size()) {}

  int Run() {
    if (units_.empty()) return 0;
    ring_.reset(static_cast<uint8_t*>(std::aligned_alloc(4096, kSlots * kSlotBytes)));
    if (!ring_) return ENOMEM;
    if (int e = Reserve()) return e;
    ::posix_fadvise(copy_.source, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The writer mostly waits on the disk, so the cores are left to the workers.
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    try {
      for (unsigned t = 0; t < workers; ++t) threads.emplace_back(&Pipeline::Work, this);
    } catch (const std::system_error&) {
      if (threads.empty()) Fail(EAGAIN);  // nothing would move
    }
    WriteAll();
    for (std::thread& t : threads) t.join();
    ::explicit_bzero(ring_.get(), kSlots * kSlotBytes);
    ::posix_fadvise(copy_.source, 0, 0, POSIX_FADV_NORMAL);
    return error_;
  }

 private:
  uint8_t* Slot(size_t unit) const { return ring_.get() + (unit % kSlots) * kSlotBytes; }
  uint64_t TargetOffset(const Unit& u) const { return ClusterOffset(copy_.clusterCount, u.first); }
  static uint64_t Bytes(const Unit& u) { return static_cast<uint64_t>(u.count) * kClusterSize; }
  bool Adjacent(size_t i) const { return units_[i].first == units_[i - 1].first + units_[i - 1].count; }

  void Fail(int error) {
    std::lock_guard lock(mutex_);
    if (error_ == 0) error_ = error ? error : EIO;
    workable_.notify_all();
    writable_.notify_all();
  }

  // The new file's blocks are taken up front, run by run, so a full disk fails before anything is written and
  // the file lies in few extents.
  int Reserve() {
    for (size_t i = 0; i < units_.size();) {
      size_t j = i + 1;
      while (j < units_.size() && Adjacent(j)) ++j;
      const uint64_t at = TargetOffset(units_[i]);
      const uint64_t end = TargetOffset(units_[j - 1]) + Bytes(units_[j - 1]);
      if (::fallocate(copy_.target, 0, static_cast<off_t>(at), static_cast<off_t>(end - at)) != 0 &&
          errno != EOPNOTSUPP && errno != ENOSYS) {
        return errno;
      }
      i = j;
    }
    return 0;
  }

  // Each worker takes the next unit in order, reads it and ciphers it; the reads of several units run at once,
  // which one reader alone could not keep up with.
  void Work() {
    ArchiveCipher from, to;
    CopyCipherSetting(*copy_.from, from);
    CopyCipherSetting(*copy_.to, to);
    const bool sameKey = from.key == to.key;
    const std::vector<uint32_t>& origin = *copy_.origin;
    while (true) {
      size_t i;
      {
        std::unique_lock lock(mutex_);
        workable_.wait(lock, [&] { return error_ != 0 || next_ == units_.size() || next_ < written_ + kSlots; });
        if (error_ || next_ == units_.size()) return;
        i = next_++;
      }
      const Unit& u = units_[i];
      uint8_t* out = Slot(i);
      // Stretches whose sources are consecutive too are read in one transfer each.
      for (uint32_t c = 0; c < u.count;) {
        uint32_t run = 1;
        while (c + run < u.count && origin[u.first + c + run] == origin[u.first + c] + run) ++run;
        const uint64_t at = ClusterOffset(copy_.clusterCount, origin[u.first + c]);
        const uint64_t length = static_cast<uint64_t>(run) * kClusterSize;
        if (!file_changes::ReadPadded(copy_.source, at, out + static_cast<size_t>(c) * kClusterSize, length)) {
          return Fail(errno);
        }
        // The old file goes once the new one replaces it; its pages are given back as they are read rather than
        // all at once when it is closed.
        ::posix_fadvise(copy_.source, static_cast<off_t>(at), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
        c += run;
      }
      uint8_t* p = out;
      for (uint32_t c = 0; c < u.count; ++c, p += kClusterSize) {
        const uint32_t source = origin[u.first + c], target = u.first + c;
        if (sameKey && source == target) continue;  // the stored bytes stay valid
        if (!from.DecryptInto(p, kClusterSize, source, p) || !to.EncryptInto(p, kClusterSize, target, p)) {
          return Fail(-1);
        }
      }
      std::lock_guard lock(mutex_);
      done_[i] = 1;
      if (i == written_) writable_.notify_one();
    }
  }

  // Units [from, to), one stretch of the file; its writeback starts at once, so the final sync finds little
  // left to do and dirty pages never pile up.
  bool WriteUnits(size_t from, size_t to) {
    const uint64_t start = TargetOffset(units_[from]);
    uint64_t at = start;
    for (size_t i = from; i < to; at += Bytes(units_[i]), ++i) {
      if (!WriteFull(copy_.target, at, Slot(i), Bytes(units_[i]))) return false;
    }
    ::sync_file_range(copy_.target, static_cast<off_t>(start), static_cast<off_t>(at - start), SYNC_FILE_RANGE_WRITE);
    return true;
  }

  // On the calling thread, which also reports the progress.
  void WriteAll() {
    uint64_t total = 0, clusters = 0;
    for (const Unit& u : units_) total += u.count;
    while (true) {
      size_t from, to;
      {
        std::unique_lock lock(mutex_);
        writable_.wait(lock, [&] { return error_ != 0 || written_ == units_.size() || done_[written_]; });
        if (error_ || written_ == units_.size()) break;
        from = written_;
        to = from + 1;
        while (to < units_.size() && to - from < kWriteUnits && done_[to] && Adjacent(to)) ++to;
      }
      if (!WriteUnits(from, to)) return Fail(errno);
      for (size_t i = from; i < to; ++i) clusters += units_[i].count;
      {
        std::lock_guard lock(mutex_);
        written_ = to;
        workable_.notify_all();
      }
      if (copy_.progress) copy_.progress(clusters, total);
    }
  }

  const ClusterCopy& copy_;
  const std::vector<Unit> units_;
  std::unique_ptr<uint8_t, BufferFree> ring_;
  std::mutex mutex_;
  std::condition_variable workable_, writable_;
  size_t next_ = 0, written_ = 0;
  std::vector<uint8_t> done_;  // per unit: ciphered
  int error_ = 0;
};

}  // namespace

int CopyClustersInOrder(const ClusterCopy& copy) { return Pipeline(copy).Run(); }
