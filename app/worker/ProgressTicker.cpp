/*
 * Turns work counters into a percentage and steps a small state machine from idle through running
 * to tail. RunStarted and Flash set deadlines, Tick acts on those that have passed, and NextDue
 * gives the earliest one left. The flash keeps a deadline of its own, so it can overlap a run.
 */
#include "app/worker/ProgressTicker.h"

#include <algorithm>

int32_t ProgressPercent(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  done = std::min(done, total);
  // Multiplying first keeps small totals exact: 1 of 3 gives 100 / 3 = 33. For a larger `done` the
  // product would overflow, so the total is divided instead; it is at least `done`, so total / 100
  // is not 0.
  if (done <= UINT64_MAX / 100) return static_cast<int32_t>(done * 100 / total);
  return static_cast<int32_t>(done / (total / 100));
}

ProgressTicker::ProgressTicker(ProgressBlock block, Output output) : block_(block), output_(std::move(output)) {}

void ProgressTicker::Show(int percent) const {
  if (output_.showProgress) output_.showProgress(percent);
}

void ProgressTicker::RunStarted(Clock::time_point now) {
  if (state_ != State::kIdle) {
    ++queuedRuns_;
    return;
  }
  state_ = State::kRunning;
  due_ = now + kReportInterval;
}

void ProgressTicker::Flash(Clock::time_point now) {
  Show(100);
  flashEnd_ = now + kFlashTime;
}

void ProgressTicker::Tick(Clock::time_point now) {
  if (flashEnd_ && now >= *flashEnd_) {
    flashEnd_.reset();
    if (state_ == State::kIdle) Show(0);
  }
  // A report sets due_ from `now`, not from the old due_, so a late tick gives one report and no
  // burst.
  while (state_ != State::kIdle && now >= due_) {
    if (state_ == State::kRunning) {
      if (block_.busy.load()) {
        Show(block_.percent.load());
        due_ = now + kReportInterval;
      } else {
        Show(100);
        state_ = State::kTail;
        due_ = now + kTailPause;
      }
      continue;
    }
    if (output_.broadcastArchiveChanged) output_.broadcastArchiveChanged();
    Show(0);
    if (queuedRuns_ > 0) {
      --queuedRuns_;
      state_ = State::kRunning;
      due_ = now + kReportInterval;
    } else {
      state_ = State::kIdle;
    }
  }
}

std::optional<ProgressTicker::Clock::time_point> ProgressTicker::NextDue() const {
  if (state_ == State::kIdle) return flashEnd_;
  if (flashEnd_) return std::min(*flashEnd_, due_);
  return due_;
}
