#include "pictures/find/BatchWorkers.h"

#include <sched.h>

#include <algorithm>
#include <utility>

CBatchWorkers::CBatchWorkers(size_t threads) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

CBatchWorkers::~CBatchWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

size_t CBatchWorkers::DefaultThreads() {
  size_t cores = std::thread::hardware_concurrency();
  // The cores this process may run on (a taskset, a container's share) rather than all the machine has:
  // helpers beyond them only take turns with the caller and each other.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    cores = cores == 0 ? size_t(CPU_COUNT(&allowed)) : std::min(cores, size_t(CPU_COUNT(&allowed)));
  return std::min<size_t>(cores > 1 ? cores - 1 : 0, 7);
}

void CBatchWorkers::Take() {
  for (size_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) fn_(i);
}

void CBatchWorkers::Run(size_t count, const std::function<void(size_t)>& fn) {
  if (threads_.empty() || count <= 1) {
    for (size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  Start(count, fn);
  Wait();
}

void CBatchWorkers::Start(size_t count, std::function<void(size_t)> fn) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = std::move(fn);
    count_ = count;
    next_.store(0);
    ++round_;
  }
  if (count > 0) wake_.notify_all();
}

void CBatchWorkers::Wait() {
  if (fn_) Take();
  std::unique_lock<std::mutex> lock(mutex_);
  // A helper that has not woken yet finds nothing left and is not waited for; one inside the batch is.
  done_.wait(lock, [this] { return busy_ == 0; });
  fn_ = nullptr;
  count_ = 0;
}

void CBatchWorkers::Work() {
  unsigned long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || (round_ != seen && fn_); });
    if (stop_) return;
    seen = round_;
    ++busy_;
    lock.unlock();
    Take();
    lock.lock();
    if (--busy_ == 0) done_.notify_all();
  }
}
