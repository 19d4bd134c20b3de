/*
 * Wraps a mutex and records the thread that holds it, which HeldByThisThread compares with the
 * caller.
 */
#include "app/worker/EngineMutex.h"

void EngineMutex::lock() {
  mutex_.lock();
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool EngineMutex::try_lock() {
  if (!mutex_.try_lock()) return false;
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return true;
}

void EngineMutex::unlock() {
  // Cleared while still locked; after the unlock it could erase the next holder's id.
  owner_.store(std::thread::id(), std::memory_order_relaxed);
  mutex_.unlock();
}
