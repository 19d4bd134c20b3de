/*
 * Splits a batch into contiguous shares, one for the calling thread and the others for workers,
 * and returns when all are done. Run sets ranges and keys under the mutex and raises generation_,
 * which wakes each Loop; the last worker to count busy_ down wakes Run. This state describes a
 * single batch, so calls to Run must not overlap.
 */
#include "engine/volume/ClusterCipherWorkers.h"

#include <algorithm>
#include <system_error>

ClusterCipherWorkers::ClusterCipherWorkers(unsigned threads)
    : threads_(threads ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

ClusterCipherWorkers::~ClusterCipherWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& w : workers_) {
    w->thread.join();
    w->cipher.Wipe();
  }
}

void ClusterCipherWorkers::Start() {
  started_ = true;
  for (unsigned t = 1; t < threads_; ++t) {
    auto w = std::make_unique<Worker>();
    try {
      // Passing the generation from before the batch lets a thread that gets going only after the
      // handout still see a newer number and take its share.
      w->thread = std::thread(&ClusterCipherWorkers::Loop, this, std::ref(*w), generation_);
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for: the batches are shared among those there are
    }
    workers_.push_back(std::move(w));
  }
}

void ClusterCipherWorkers::Loop(Worker& w, uint64_t seen) {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    const uint32_t begin = w.begin, end = w.end;
    const Share* share = share_;
    lock.unlock();
    const bool ok = begin >= end || (*share)(w.cipher, begin, end);
    lock.lock();
    w.ok = ok;
    if (--busy_ == 0) done_.notify_one();
  }
}

bool ClusterCipherWorkers::Run(ArchiveCipher& own, uint32_t count, const Share& share) {
  const uint32_t wanted = std::min<uint32_t>(threads_, count / kClustersPerShare);
  if (wanted <= 1) return count == 0 || share(own, 0, count);
  if (!started_) Start();
  const uint32_t parts = std::min<uint32_t>(wanted, static_cast<uint32_t>(workers_.size()) + 1);
  if (parts <= 1) return share(own, 0, count);
  // For 100 clusters, 8 threads and 7 workers, parts is 6 and per is 17; the last share is 85 to
  // 100, and the two spare workers get empty ranges.
  const uint32_t per = (count + parts - 1) / parts;
  {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < workers_.size(); ++i) {
      Worker& w = *workers_[i];
      w.begin = std::min<uint64_t>(count, (i + 1) * static_cast<uint64_t>(per));
      w.end = i + 1 < parts ? std::min<uint64_t>(count, w.begin + static_cast<uint64_t>(per)) : w.begin;
      w.ok = true;
      if (w.begin == w.end) continue;
      w.cipher.mode = own.mode;
      if (w.cipher.key != own.key) {
        WipeString(w.cipher.key);
        w.cipher.key = own.key;
      }
      if (w.cipher.iv != own.iv) w.cipher.iv = own.iv;
    }
    share_ = &share;
    busy_ = static_cast<unsigned>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  bool ok = share(own, 0, per);
  std::unique_lock lock(mutex_);
  // Needed even when the caller's own share failed, as workers may still be calling `share`
  // through share_.
  done_.wait(lock, [&] { return busy_ == 0; });
  for (const auto& w : workers_) ok = ok && w->ok;
  return ok;
}
