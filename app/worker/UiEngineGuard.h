#pragma once
// An engine call of the user-interface thread. A running worker owns the engine for its whole run, also while
// it waits inside UiBridge::Call with the lock given up: the call is refused then (the caller skips it or says
// the archive is busy), never waited for and never run beside the worker.
#include <mutex>

#include "app/worker/WorkerHost.h"

class CUiEngineGuard {
 public:
  explicit CUiEngineGuard(WorkerHost& worker) {
    if (worker.IsBusy()) return;
    lock_ = std::unique_lock<EngineMutex>(worker.Engine(), std::try_to_lock);
  }
  // True when the engine may be used now.
  explicit operator bool() const { return lock_.owns_lock(); }

 private:
  std::unique_lock<EngineMutex> lock_;
};
