#include "app/worker/UiBridge.h"

#include <chrono>
#include <exception>

namespace {
// A waiting caller re-tests the shutdown flag at least this often, even if a wake-up were lost.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);
}  // namespace

UiBridge::UiBridge(IUiDispatcher& dispatcher, EngineMutex& engine)
    : dispatcher_(dispatcher), engine_(engine), shared_(std::make_shared<Shared>()) {}

UiBridge::~UiBridge() { Shutdown(); }

bool UiBridge::Call(const std::function<void()>& f) {
  if (dispatcher_.IsUiThread()) {
    f();
    return true;
  }
  struct Pending {
    bool started = false;
    bool done = false;
    bool abandoned = false;
    std::exception_ptr error;
  };
  auto pending = std::make_shared<Pending>();
  std::shared_ptr<Shared> shared = shared_;
  const bool heldEngine = engine_.HeldByThisThread();
  if (heldEngine) engine_.unlock();
  // Posted under the lock, so nothing reaches the dispatcher once Shutdown has returned. `f` is only touched
  // while its caller still waits: an abandoned call is skipped.
  std::unique_lock lock(shared->mutex);
  if (shared->shutDown) {
    lock.unlock();
    if (heldEngine) engine_.lock();
    return false;
  }
  dispatcher_.Post([shared, pending, &f] {
    {
      std::lock_guard lock(shared->mutex);
      if (pending->abandoned) return;
      pending->started = true;
    }
    std::exception_ptr error;
    try {
      f();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(shared->mutex);
      pending->done = true;
      pending->error = std::move(error);
    }
    shared->changed.notify_all();
  });
  while (!pending->done) {
    if (shared->shutDown && !pending->started) {
      pending->abandoned = true;
      break;
    }
    shared->changed.wait_for(lock, kWaitSlice);
  }
  const bool ran = pending->done;
  // Moved out, so only this thread touches the exception from here on.
  std::exception_ptr error = std::move(pending->error);
  lock.unlock();
  if (heldEngine) engine_.lock();
  if (error) std::rethrow_exception(error);
  return ran;
}

void UiBridge::Post(std::function<void()> f) {
  std::shared_ptr<Shared> shared = shared_;
  std::lock_guard postLock(shared->mutex);
  if (shared->shutDown) return;
  dispatcher_.Post([shared, f = std::move(f)] {
    {
      std::lock_guard lock(shared->mutex);
      if (shared->shutDown) return;
    }
    f();
  });
}

void UiBridge::Shutdown() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->shutDown = true;
  }
  shared_->changed.notify_all();
}

bool UiBridge::IsShutDown() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->shutDown;
}
