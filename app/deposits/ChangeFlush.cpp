/*
 * Gathers noted changes into timed flushes: Note marks work as pending and arms the timer unless
 * it is armed already, and Due runs the flush and arms it again only for a busy archive.
 */
#include "app/deposits/ChangeFlush.h"

#include <algorithm>

CChangeFlush::CChangeFlush(ImportCheckpointRule rule, Schedule schedule, Flush flush)
    : rule_(std::move(rule)), schedule_(std::move(schedule)), flush_(std::move(flush)) {}

void CChangeFlush::Note() {
  // What the flush itself stores (a sidecar, the stores) is in that very flush.
  if (flushing_) return;
  pending_ = true;
  if (armed_) return;
  std::chrono::milliseconds delay{0};
  if (flushedOnce_) {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(rule_.now() - last_);
    // With an interval of 8 s and the last flush 3 s ago the delay is 5 s; after 10 s the
    // difference is -2 s and is held at 0.
    delay = std::max(std::chrono::milliseconds{0}, rule_.interval - since);
  }
  Arm(delay);
}

void CChangeFlush::Due() {
  armed_ = false;
  if (!pending_) return;
  flushing_ = true;
  const Outcome outcome = flush_();
  flushing_ = false;
  if (outcome == Outcome::kBusy) return Arm(RetryDelay());
  // Reached after a failure too, so the interval starts afresh and nothing is retried until the
  // next Note.
  pending_ = false;
  last_ = rule_.now();
  flushedOnce_ = true;
}

// The timer is left armed; Due then finds nothing pending and returns without a flush.
void CChangeFlush::Forget() { pending_ = false; }

void CChangeFlush::Arm(std::chrono::milliseconds delay) {
  armed_ = true;
  schedule_(delay);
}
