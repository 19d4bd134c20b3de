#pragma once
// Changes made in the window reach the disk by the import's checkpoint rule: a change is noted where every
// command's changes pass (the broadcast to the views, a rename, an XMP edit), and one timer flushes everything
// noted since the last flush: at once when the last one is at least an interval old, else when it will be. So
// no change waits longer than the interval, and a burst of commands costs one flush an interval.
#include <chrono>
#include <functional>

#include "app/deposits/ImportCheckpoints.h"

class CChangeFlush {
 public:
  enum class Outcome {
    kDone,    // on the disk
    kBusy,    // the archive cannot be written now (a worker holds it): asked again shortly
    kFailed,  // said to the user; the next change tries again
  };
  // Arms the one timer to call Due after `delay`; an armed timer is re-armed.
  using Schedule = std::function<void(std::chrono::milliseconds delay)>;
  using Flush = std::function<Outcome()>;

  CChangeFlush(ImportCheckpointRule rule, Schedule schedule, Flush flush);

  // A change was made now.
  void Note();
  // The timer went off.
  void Due();
  // Nothing noted is to be written (the archive was just opened or has closed).
  void Forget();
  bool Pending() const { return pending_; }
  // How long a busy archive is waited for before the flush is tried again.
  std::chrono::milliseconds RetryDelay() const { return rule_.interval / 8; }

 private:
  void Arm(std::chrono::milliseconds delay);

  ImportCheckpointRule rule_;
  Schedule schedule_;
  Flush flush_;
  ImportCheckpointRule::Clock::time_point last_{};
  bool flushedOnce_ = false;
  bool pending_ = false;
  bool armed_ = false;
  bool flushing_ = false;
};
