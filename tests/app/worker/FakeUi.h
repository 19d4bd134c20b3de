#pragma once
// A UI thread for the worker tests: the thread that made the fake is the UI thread, and posted functions run
// only when the test pumps. A fake clock and a fake timer stand in for time.
#include "FakeProgress.h"
#include "app/worker/IUiDispatcher.h"
#include "app/worker/WorkerHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Long enough never to end a passing test; it only keeps a broken one from hanging.
inline constexpr auto kWatchdog = std::chrono::seconds(60);

class FakeUiDispatcher : public IUiDispatcher {
 public:
  bool IsUiThread() const override { return std::this_thread::get_id() == uiThread_; }
  void Post(std::function<void()> f) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(f));
    }
    posted_.notify_all();
  }
  void PumpUntil(const std::function<bool()>& done) override { EXPECT_TRUE(PumpFor(done)) << "watchdog"; }

  // Runs posted functions until `done` holds; false when the watchdog ran out first.
  bool PumpFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    while (!done()) {
      std::function<void()> f;
      {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return done();
        f = std::move(queue_.front());
        queue_.pop_front();
      }
      f();
    }
    return true;
  }
  // Runs what is queued now.
  void Pump() {
    for (;;) {
      std::function<void()> f;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        f = std::move(queue_.front());
        queue_.pop_front();
      }
      f();
    }
  }

 private:
  std::thread::id uiThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

// A host on the fake UI thread with a fake clock and timer; what reaches the frame is recorded as
// "ms:percent", "ms:B" (broadcast) and "box:id" (failure message).
struct WorkerRig {
  using Clock = WorkerHost::Clock;
  FakeUiDispatcher ui;
  FakeProgress progress;
  Clock::time_point start{std::chrono::hours(1)};
  Clock::time_point now = start;
  std::optional<Clock::time_point> timerDue;
  std::vector<std::string> shown;
  std::function<void(uint32_t)> onFailure;
  // The host's describeFailure, when set.
  std::function<std::u16string(uint32_t)> describe;
  WorkerHost host{ui, progress.Block(), Hooks(), [this] { return now; }};

  WorkerRig() {
    host.SetProgressTimer([this](std::optional<std::chrono::milliseconds> delay) {
      timerDue = delay ? std::optional(now + *delay) : std::nullopt;
    });
  }

  WorkerHooks Hooks() {
    WorkerHooks hooks;
    hooks.showProgress = [this](int percent) { Record(std::to_string(percent)); };
    hooks.broadcastArchiveChanged = [this] { Record("B"); };
    hooks.describeFailure = [this](uint32_t id) { return describe ? describe(id) : std::u16string(); };
    hooks.showFailure = [this](uint32_t id, const std::u16string& text) {
      EXPECT_TRUE(ui.IsUiThread());
      shown.push_back("box:" + std::to_string(id) + (text.empty() ? "" : ":" + std::string(text.begin(), text.end())));
      if (onFailure) onFailure(id);
    };
    hooks.reportException = [this](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        shown.push_back(std::string("exception:") + e.what());
      } catch (...) {
        shown.push_back("exception:");
      }
    };
    return hooks;
  }
  void Record(const std::string& what) {
    EXPECT_TRUE(ui.IsUiThread()) << what;
    shown.push_back(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()) +
                    ":" + what);
  }
  // Lets the fake timer fire for everything due up to `ms` after the start.
  void RunClockTo(int ms) {
    const Clock::time_point until = start + std::chrono::milliseconds(ms);
    while (timerDue && *timerDue <= until) {
      now = *timerDue;
      timerDue.reset();
      host.TickProgress();
    }
    now = until;
  }
  // Pumps until the worker's end has been handled.
  bool WaitIdle() { return ui.PumpFor([this] { return !host.IsBusy(); }); }
};

// A one-shot signal between the test and a worker operation.
class Latch {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWatchdog, [this] { return open_; });
  }
  bool IsOpen() {
    std::lock_guard lock(mutex_);
    return open_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};
