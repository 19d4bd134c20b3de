// The progress bar's reports around worker runs, on a fake clock.
#include "FakeUi.h"

#include <gtest/gtest.h>

using Strings = std::vector<std::string>;

namespace {

// Starts `op` and pumps until its end has been handled (the run took the progress by then).
void RunToEnd(WorkerRig& rig, int op) {
  // An ASSERT that fails in here leaves only this helper; the calling test goes on to its own
  // checks.
  ASSERT_TRUE(rig.host.Start(op));
  ASSERT_TRUE(rig.WaitIdle());
}

}  // namespace

// The clock stands still until the run has ended, so no tick sees the 40. Only the tail is left:
// 100 at 333 ms, then the broadcast and 0 together 2000 ms later.
TEST(ProgressTest, ShortRunGivesOnlyTheTail) {
  WorkerRig rig;
  rig.host.SetOperation(kOpDefrag, [](WorkerContext& ctx) {
    ctx.progress.percent = 40;
    return true;
  });
  RunToEnd(rig, kOpDefrag);
  rig.RunClockTo(10000);
  EXPECT_EQ(rig.shown, (Strings{"333:100", "2333:B", "2333:0"}));
  EXPECT_FALSE(rig.timerDue) << "the timer keeps running when idle";
}

TEST(ProgressTest, LongRunReportsRisingPercentages) {
  WorkerRig rig;
  Latch steps[4];
  Latch reached[3];
  rig.host.SetOperation(kOpExtract, [&](WorkerContext& ctx) {
    ctx.progress.total = 4;
    for (int i = 0; i < 3; ++i) {
      if (!steps[i].Wait()) return false;
      ctx.progress.done = i + 1;
      ctx.progress.percent = ProgressPercent(i + 1, 4);
      reached[i].Open();
    }
    return steps[3].Wait();
  });
  ASSERT_TRUE(rig.host.Start(kOpExtract));
  // RunClockTo without a due timer only moves the clock, so the first tick must be armed before
  // the steps begin, or the report at 333 ms would be missing.
  ASSERT_TRUE(rig.ui.PumpFor([&] { return rig.timerDue.has_value(); }));
  for (int i = 0; i < 3; ++i) {
    steps[i].Open();
    // The worker has stored its percent before the clock moves, so the tick reads a known value:
    // 25, 50, then 75.
    ASSERT_TRUE(reached[i].Wait());
    rig.RunClockTo(333 * (i + 1));
  }
  steps[3].Open();
  ASSERT_TRUE(rig.WaitIdle());
  rig.RunClockTo(5000);
  EXPECT_EQ(rig.shown, (Strings{"333:25", "666:50", "999:75", "1332:100", "3332:B", "3332:0"}));
}

// The second run falls at 1000 ms, inside the first tail, which still closes at 2333 ms. The
// second tail is counted from there: 2333 + 333 = 2666 for its 100, and 2000 ms more for its
// broadcast and 0. No operation is set, so neither run reports a percentage of its own.
TEST(ProgressTest, RunStartedDuringATailGetsItsOwnTail) {
  WorkerRig rig;
  RunToEnd(rig, kOpDefrag);
  rig.RunClockTo(1000);
  RunToEnd(rig, kOpDefrag);
  rig.RunClockTo(10000);
  EXPECT_EQ(rig.shown, (Strings{"333:100", "2333:B", "2333:0", "2666:100", "4666:B", "4666:0"}));
}

TEST(ProgressTest, OperationsOutsideTheTableRunOnlyTheTail) {
  for (int op : {0, kWorkerOperationSlots, -1}) {
    SCOPED_TRACE(op);
    WorkerRig rig;
    int calls = 0;
    // Handlers are offered for slot 0 and for two slots past the table as well. If one of them
    // ran, `calls` would rise and its 617 would put a box among the reports.
    for (int slot = 0; slot < kWorkerOperationSlots + 2; ++slot)
      rig.host.SetOperation(slot, [&](WorkerContext& ctx) {
        ++calls;
        ctx.pendingMessageId = 617;
        return false;
      });
    RunToEnd(rig, op);
    rig.RunClockTo(10000);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rig.shown, (Strings{"333:100", "2333:B", "2333:0"}));
  }
}

// The test itself holds the counters, so the run may neither free them nor report through them:
// even the tail and the broadcast stay away.
TEST(ProgressTest, ARunThatFindsTheProgressTakenLeavesIt) {
  WorkerRig rig;
  ASSERT_TRUE(rig.host.TakeProgress(10));
  EXPECT_FALSE(rig.host.TakeProgress(10));
  RunToEnd(rig, kOpDefrag);
  rig.RunClockTo(10000);
  EXPECT_TRUE(rig.progress.busy) << "the worker cleared a run it did not own";
  EXPECT_TRUE(rig.shown.empty());
}

TEST(ProgressTest, StepProgressAdvancesAndAlwaysReports) {
  struct Case {
    uint64_t done, total;
    uint64_t doneAfter;
    int shown;
  };
  // At 4 of 4 the step changes nothing and repeats the preset 77; a total of 0 gives 0; 1 of 3 is
  // cut down to 33. In the last case `done` becomes 2^63, where done * 100 no longer fits 64 bits,
  // yet 50 must come out.
  const Case cases[] = {
      {0, 4, 1, 25}, {3, 4, 4, 100}, {4, 4, 4, 77}, {0, 3, 1, 33}, {9, 0, 0, 0},
      {UINT64_MAX / 2, UINT64_MAX, UINT64_MAX / 2 + 1, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
    WorkerRig rig;
    ASSERT_TRUE(rig.host.TakeProgress(c.total));
    rig.progress.done = c.done;
    rig.progress.percent = 77;
    rig.host.StepProgress();
    EXPECT_EQ(rig.progress.done.load(), c.doneAfter);
    EXPECT_EQ(rig.shown, (Strings{"0:" + std::to_string(c.shown)}));
  }
}

TEST(ProgressTest, StepProgressWithoutARunDoesNothing) {
  WorkerRig rig;
  rig.host.StepProgress();
  EXPECT_EQ(rig.progress.done.load(), 0u);
  EXPECT_TRUE(rig.shown.empty());
}

// One step of two shows 50. Finishing shows 100 at once and 0 only at 111 ms, although the
// counters themselves are already zero when FinishProgress returns.
TEST(ProgressTest, FinishProgressFreesTheCountersAndFlashesFull) {
  WorkerRig rig;
  ASSERT_TRUE(rig.host.TakeProgress(2));
  rig.host.StepProgress();
  rig.host.FinishProgress();
  EXPECT_FALSE(rig.progress.busy);
  EXPECT_EQ(rig.progress.done.load(), 0u);
  EXPECT_EQ(rig.progress.percent.load(), 0);
  rig.RunClockTo(1000);
  EXPECT_EQ(rig.shown, (Strings{"0:50", "0:100", "111:0"}));
  EXPECT_TRUE(rig.host.TakeProgress(2)) << "the counters stay taken";
}

TEST(ProgressTest, StepsFromTheWorkerReachTheUiThread) {
  WorkerRig rig;
  rig.host.SetOperation(kOpAddFiles, [&](WorkerContext& ctx) {
    ctx.progress.total = 2;
    rig.host.StepProgress();
    rig.host.StepProgress();
    return true;
  });
  RunToEnd(rig, kOpAddFiles);
  // Both reports carry time 0 and no tail follows, because the test never moves the clock.
  EXPECT_EQ(rig.shown, (Strings{"0:50", "0:100"}));
}

TEST(ProgressTest, ReportsStayInOrderWhileWorkerAndTimerRunTogether) {
  WorkerRig rig;
  constexpr int kUnits = 500;
  rig.host.SetOperation(kOpExtract, [&](WorkerContext& ctx) {
    ctx.progress.total = kUnits;
    for (int i = 0; i < kUnits; ++i) rig.host.StepProgress();
    return true;
  });
  ASSERT_TRUE(rig.host.Start(kOpExtract));
  int ms = 0;
  while (rig.host.IsBusy()) {
    rig.ui.Pump();
    rig.RunClockTo(ms += 111);
  }
  rig.RunClockTo(ms + 5000);
  int last = -1, fulls = 0;
  // The check ends at the broadcast, since the tail's closing 0 after it would count as a fall.
  for (const std::string& entry : rig.shown) {
    const std::string value = entry.substr(entry.find(':') + 1);
    if (value == "B") break;
    const int percent = std::stoi(value);
    EXPECT_GE(percent, last) << entry;
    last = percent;
    fulls += percent == 100;
  }
  EXPECT_GE(fulls, 2) << "the last step and the tail both report 100";
  EXPECT_EQ(rig.shown.back().substr(rig.shown.back().find(':')), ":0");
}
