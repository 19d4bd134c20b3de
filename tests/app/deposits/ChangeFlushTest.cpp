// The window's changes reach the disk by the checkpoint rule: the first change after a quiet interval at once,
// later ones at the end of the interval since the last flush, a busy archive asked again.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/deposits/ChangeFlush.h"

namespace {

using namespace std::chrono_literals;
using Outcome = CChangeFlush::Outcome;

struct Harness {
  ImportCheckpointRule::Clock::time_point now{};
  std::vector<std::chrono::milliseconds> armed;  // every delay the timer was armed with
  int flushes = 0;
  std::vector<Outcome> outcomes;  // what the next flushes give; kDone once used up
  CChangeFlush flush{Rule(), [this](std::chrono::milliseconds delay) { armed.push_back(delay); },
                     [this] {
                       ++flushes;
                       if (outcomes.empty()) return Outcome::kDone;
                       const Outcome outcome = outcomes.front();
                       outcomes.erase(outcomes.begin());
                       return outcome;
                     }};
  ImportCheckpointRule Rule() {
    ImportCheckpointRule rule;
    rule.now = [this] { return now; };
    return rule;
  }
};

TEST(ChangeFlushTest, NoChangeWaitsLongerThanTheIntervalAndABurstCostsOneFlush) {
  struct Step {
    std::chrono::milliseconds at;  // since the start
    bool note;                     // a change, else the timer going off
    int flushesAfter;
    std::chrono::milliseconds armedWith;  // the last delay armed, after the step
  };
  const std::vector<Step> steps = {
      {0ms, true, 0, 0ms},        // the first change is flushed at once
      {1ms, false, 1, 0ms},
      {500ms, true, 1, 1501ms},   // within the interval: at its end
      {900ms, true, 1, 1501ms},   // already armed: the same flush takes it
      {2001ms, false, 2, 1501ms},
      {2001ms, false, 2, 1501ms},  // nothing noted since: no flush
      {6000ms, true, 2, 0ms},     // after a quiet while: at once again
      {6000ms, false, 3, 0ms},
  };
  Harness h;
  for (const Step& step : steps) {
    h.now = ImportCheckpointRule::Clock::time_point{} + step.at;
    step.note ? h.flush.Note() : h.flush.Due();
    EXPECT_EQ(h.flushes, step.flushesAfter) << step.at.count();
    ASSERT_FALSE(h.armed.empty());
    EXPECT_EQ(h.armed.back(), step.armedWith) << step.at.count();
  }
  EXPECT_FALSE(h.flush.Pending());
}

TEST(ChangeFlushTest, ABusyArchiveIsAskedAgainAndAFailureWaitsForTheNextChange) {
  Harness h;
  h.outcomes = {Outcome::kBusy, Outcome::kBusy, Outcome::kFailed};
  h.flush.Note();
  h.flush.Due();
  EXPECT_TRUE(h.flush.Pending());
  EXPECT_EQ(h.armed.back(), h.flush.RetryDelay());
  h.flush.Due();
  h.flush.Due();  // failed: said once, not tried again by itself
  EXPECT_EQ(h.flushes, 3);
  EXPECT_FALSE(h.flush.Pending());
  const size_t armed = h.armed.size();
  h.flush.Due();
  EXPECT_EQ(h.flushes, 3);
  EXPECT_EQ(h.armed.size(), armed);
  h.now += 5s;
  h.flush.Note();
  h.flush.Due();
  EXPECT_EQ(h.flushes, 4);
}

TEST(ChangeFlushTest, WhatTheOpenMadeIsForgottenAndTheFlushOwnWritesAreNotNotedAgain) {
  Harness h;
  h.flush.Note();
  h.flush.Forget();
  h.flush.Due();
  EXPECT_EQ(h.flushes, 0);
  // A flush that stores a sidecar broadcasts; that is in this very flush, not a reason for another.
  CChangeFlush* self = nullptr;
  int flushes = 0;
  std::vector<std::chrono::milliseconds> armed;
  CChangeFlush noting(h.Rule(), [&](std::chrono::milliseconds delay) { armed.push_back(delay); },
                      [&] {
                        ++flushes;
                        self->Note();
                        return Outcome::kDone;
                      });
  self = &noting;
  noting.Note();
  noting.Due();
  EXPECT_EQ(flushes, 1);
  EXPECT_FALSE(noting.Pending());
  EXPECT_EQ(armed.size(), 1u);
}

}  // namespace
