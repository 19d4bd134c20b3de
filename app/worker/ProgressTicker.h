#pragma once
// The progress bar's reporter, on the UI thread. While a run is busy it reports the percentage every 333 ms
// (the first report 333 ms after the start); when the run has ended it reports 100, waits 2 s, broadcasts that
// the archive changed and reports 0. A run that starts during another's tail gets its own tail afterwards.
// Time comes in from outside, so a timer (or a test's clock) drives it through Tick and NextDue.
#include "app/worker/ProgressBlock.h"

#include <chrono>
#include <functional>
#include <optional>

class ProgressTicker {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kReportInterval{333};
  static constexpr std::chrono::milliseconds kTailPause{2000};
  static constexpr std::chrono::milliseconds kFlashTime{111};

  struct Output {
    std::function<void(int percent)> showProgress;
    std::function<void()> broadcastArchiveChanged;
  };

  ProgressTicker(ProgressBlock block, Output output);

  // A worker has taken the progress.
  void RunStarted(Clock::time_point now);
  // Shows 100 now and 0 a moment later, unless a run reports meanwhile.
  void Flash(Clock::time_point now);
  // Does everything that is due at `now`.
  void Tick(Clock::time_point now);
  // When Tick next has something to do; empty when idle.
  std::optional<Clock::time_point> NextDue() const;

 private:
  enum class State { kIdle, kRunning, kTail };
  void Show(int percent) const;
  ProgressBlock block_;
  Output output_;
  State state_ = State::kIdle;
  Clock::time_point due_{};
  int queuedRuns_ = 0;
  std::optional<Clock::time_point> flashEnd_;
};
