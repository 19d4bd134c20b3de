#include "engine/ClusterCopyPipeline.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/ArchiveLayout.h"
#include "engine/FileChanges.h"

namespace {

constexpr uint32_t kUnitClusters = 64;  // 1 MiB: what one thread reads or ciphers at a time
constexpr uint32_t kSlots = 32;         // units in memory at once
constexpr uint32_t kWriteUnits = 8;     // a write takes up to 8 MiB
constexpr size_t kBlock = 4096;         // what writes past the page cache must be aligned to
constexpr size_t kUnitBytes = static_cast<size_t>(kUnitClusters) * kClusterSize;
constexpr size_t kSlotBytes = kUnitBytes + kBlock;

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

bool WriteVector(int fd, iovec* iov, int count, uint64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwritev(fd, iov, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return (errno = EIO), false;
    offset += static_cast<uint64_t>(n);
    for (size_t left = static_cast<size_t>(n); left > 0;) {
      const size_t step = std::min(left, iov->iov_len);
      iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + step;
      iov->iov_len -= step;
      left -= step;
      if (iov->iov_len == 0) ++iov, --count;
    }
    while (count > 0 && iov->iov_len == 0) ++iov, --count;
  }
  return true;
}

bool WriteFull(int fd, uint64_t offset, const uint8_t* data, uint64_t length) {
  iovec one{const_cast<uint8_t*>(data), length};
  return WriteVector(fd, &one, 1, offset);
}

// A block of the new file that two units share is put together here, so it too can go past the page cache.
struct alignas(kBlock) Seam {
  uint8_t bytes[kBlock];
};

class Pipeline {
 public:
  explicit Pipeline(const ClusterCopy& copy)
      : copy_(copy),
        units_(PlanUnits(*copy.origin)),
        skew_(DataAreaOffset(copy.clusterCount) % kBlock),
        done_(units_.size()) {}

  int Run() {
    if (units_.empty()) return 0;
    ring_.reset(static_cast<uint8_t*>(std::aligned_alloc(kBlock, kSlots * kSlotBytes)));
    if (!ring_) return ENOMEM;
    if (int e = Reserve()) return e;
    ::posix_fadvise(copy_.source, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The bulk goes to the disk directly: the page cache would only fill with a file nobody reads yet, and
    // taking fresh pages for it costs more than the transfer. Without it, writes go through the cache.
    const std::string self = "/proc/self/fd/" + std::to_string(copy_.target);
    direct_ = ::open(self.c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC);
    // The reader and the writer are mostly waiting on the kernel, so the cores are left to the ciphers.
    const unsigned ciphers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    try {
      threads.emplace_back(&Pipeline::ReadAll, this);
      for (unsigned t = 0; t < ciphers; ++t) threads.emplace_back(&Pipeline::CipherAll, this);
    } catch (const std::system_error&) {
      if (threads.size() < 2) Fail(EAGAIN);  // without a reader or any cipher thread nothing would move
    }
    WriteAll();
    for (std::thread& t : threads) t.join();
    if (direct_ >= 0) ::close(direct_);
    ::explicit_bzero(ring_.get(), kSlots * kSlotBytes);
    ::explicit_bzero(seams_, sizeof seams_);
    ::posix_fadvise(copy_.source, 0, 0, POSIX_FADV_NORMAL);
    return error_;
  }

 private:
  // A unit's data starts `skew_` bytes into its slot, so memory and file share their block boundaries.
  uint8_t* Slot(size_t unit) const { return ring_.get() + (unit % kSlots) * kSlotBytes + skew_; }
  uint64_t TargetOffset(const Unit& u) const { return ClusterOffset(copy_.clusterCount, u.first); }
  static uint64_t Bytes(const Unit& u) { return static_cast<uint64_t>(u.count) * kClusterSize; }
  bool Adjacent(size_t i) const { return units_[i].first == units_[i - 1].first + units_[i - 1].count; }

  void Fail(int error) {
    std::lock_guard lock(mutex_);
    if (error_ == 0) error_ = error ? error : EIO;
    readable_.notify_all();
    cipherable_.notify_all();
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

  void ReadAll() {
    const std::vector<uint32_t>& origin = *copy_.origin;
    for (size_t i = 0; i < units_.size(); ++i) {
      {
        std::unique_lock lock(mutex_);
        // The slot of the unit written last stays: the next write takes the block it shares with it.
        readable_.wait(lock, [&] { return error_ != 0 || i + 1 < written_ + kSlots; });
        if (error_) return;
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
      std::lock_guard lock(mutex_);
      read_ = i + 1;
      cipherable_.notify_one();
    }
  }

  void CipherAll() {
    ArchiveCipher from, to;
    CopyCipherSetting(*copy_.from, from);
    CopyCipherSetting(*copy_.to, to);
    const bool sameKey = from.key == to.key;
    const std::vector<uint32_t>& origin = *copy_.origin;
    while (true) {
      size_t i;
      {
        std::unique_lock lock(mutex_);
        cipherable_.wait(lock, [&] { return error_ != 0 || next_ < read_ || next_ == units_.size(); });
        if (error_ || next_ == units_.size()) return;
        i = next_++;
        if (next_ == units_.size()) cipherable_.notify_all();  // the others may stop waiting
      }
      const Unit& u = units_[i];
      uint8_t* p = Slot(i);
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

  // Units [from, to), one stretch of the file. Through the page cache go only the partial blocks at the ends of
  // a run of the file; the rest goes directly, the blocks two units share through seams.
  bool WriteUnits(size_t from, size_t to) {
    const uint64_t at = TargetOffset(units_[from]);
    if (direct_ < 0) {
      iovec iov[kWriteUnits + 1];
      int count = 0;
      uint64_t start = at, length = 0;
      if (tailLeft_) {  // the end of the unit before, left for a direct write that was then refused
        iov[count++] = {Slot(from - 1) + Bytes(units_[from - 1]) - skew_, skew_};
        start -= skew_;
      }
      for (size_t i = from; i < to; ++i) iov[count++] = {Slot(i), Bytes(units_[i])};
      for (int i = 0; i < count; ++i) length += iov[i].iov_len;
      if (!WriteVector(copy_.target, iov, count, start)) return false;
      tailLeft_ = false;
      ::sync_file_range(copy_.target, static_cast<off_t>(start), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
      return true;
    }
    const size_t lead = (kBlock - skew_) % kBlock;  // bytes of a unit before its first whole block
    const bool runStarts = from == 0 || !Adjacent(from);
    const bool runEnds = to == units_.size() || !Adjacent(to);
    if (runStarts && lead && !WriteFull(copy_.target, at, Slot(from), lead)) return false;
    iovec iov[2 * kWriteUnits];
    int count = 0;
    uint64_t start = at + lead;  // where the direct write begins
    if (tailLeft_) {  // the block shared with the unit written last
      std::memcpy(seams_[0].bytes, Slot(from - 1) + Bytes(units_[from - 1]) - skew_, skew_);
      std::memcpy(seams_[0].bytes + skew_, Slot(from), lead);
      iov[count++] = {seams_[0].bytes, kBlock};
      start -= kBlock;
    }
    for (size_t i = from; i < to; ++i) {
      iov[count++] = {Slot(i) + lead, Bytes(units_[i]) - lead - skew_};
      if (i + 1 < to && skew_) {
        Seam& seam = seams_[i + 1 - from];
        std::memcpy(seam.bytes, Slot(i) + Bytes(units_[i]) - skew_, skew_);
        std::memcpy(seam.bytes + skew_, Slot(i + 1), lead);
        iov[count++] = {seam.bytes, kBlock};
      }
    }
    if (!WriteVector(direct_, iov, count, start)) {
      if (errno != EINVAL) return false;
      // Direct writes of this size or alignment are refused here: the rest goes through the cache.
      ::close(direct_);
      direct_ = -1;
      return WriteUnits(from, to);
    }
    tailLeft_ = !runEnds && skew_;
    if (runEnds && skew_) {
      const Unit& last = units_[to - 1];
      return WriteFull(copy_.target, TargetOffset(last) + Bytes(last) - skew_, Slot(to - 1) + Bytes(last) - skew_,
                       skew_);
    }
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
        readable_.notify_one();
      }
      if (copy_.progress) copy_.progress(clusters, total);
    }
  }

  const ClusterCopy& copy_;
  const std::vector<Unit> units_;
  const size_t skew_;  // where the data area starts within a block
  std::unique_ptr<uint8_t, BufferFree> ring_;
  Seam seams_[kWriteUnits];
  int direct_ = -1;
  bool tailLeft_ = false;  // the last write left the end of its last unit to the block shared with the next
  std::mutex mutex_;
  std::condition_variable readable_, cipherable_, writable_;
  size_t read_ = 0, next_ = 0, written_ = 0;
  std::vector<uint8_t> done_;  // per unit: ciphered
  int error_ = 0;
};

}  // namespace

int CopyClustersInOrder(const ClusterCopy& copy) { return Pipeline(copy).Run(); }
