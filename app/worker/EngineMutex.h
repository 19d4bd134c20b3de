#pragma once
// The one lock around the archive engine. The worker holds it while it works and gives it up while it waits
// for the UI thread (UiBridge::Call); the UI thread only ever try_locks it, so it never blocks on the worker.
// Meets the standard Lockable requirements (std::unique_lock, std::try_to_lock).
#include <atomic>
#include <mutex>
#include <thread>

class EngineMutex {
 public:
  void lock();
  bool try_lock();
  void unlock();
  bool HeldByThisThread() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
};
