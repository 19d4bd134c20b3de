// Calls from the worker to the UI thread, the engine lock around them, and closing while a worker runs.
#include "FakeUi.h"

#include <gtest/gtest.h>

#include <mutex>

// The plain counters need no atomics: the UI thread changes its two while the worker is blocked in
// Call, and the test reads them after the run has ended.
TEST(UiBridgeTest, CallsFromAWorkerHoldingTheEngineAllFinish) {
  WorkerRig rig;
  constexpr int kCalls = 1000;
  int ranOnUi = 0, uiGotEngine = 0, workerHeldEngine = 0;
  rig.host.SetOperation(kOpDefrag, [&](WorkerContext& ctx) {
    for (int i = 0; i < kCalls; ++i) {
      const bool ran = ctx.ui.Call([&] {
        ranOnUi += rig.ui.IsUiThread();
        // Only a try: if the worker still held the engine, a blocking lock would leave both
        // threads waiting for each other instead of giving a wrong count.
        std::unique_lock engine(rig.host.Engine(), std::try_to_lock);
        uiGotEngine += engine.owns_lock();
      });
      if (!ran) return false;
      workerHeldEngine += rig.host.Engine().HeldByThisThread();
    }
    return true;
  });
  ASSERT_TRUE(rig.host.Start(kOpDefrag));
  ASSERT_TRUE(rig.WaitIdle()) << "watchdog: the worker hangs in Call";
  EXPECT_EQ(ranOnUi, kCalls);
  EXPECT_EQ(uiGotEngine, kCalls) << "the worker kept the engine while waiting for the UI";
  EXPECT_EQ(workerHeldEngine, kCalls) << "the worker lost the engine after a Call";
}

TEST(UiBridgeTest, UiTryLockDuringALongOperationReturnsAtOnce) {
  WorkerRig rig;
  Latch working, release;
  rig.host.SetOperation(kOpDefrag, [&](WorkerContext&) {
    working.Open();
    return release.Wait();
  });
  ASSERT_TRUE(rig.host.Start(kOpDefrag));
  // Once the operation is running the worker holds the engine, so the try below cannot slip in
  // ahead of it.
  ASSERT_TRUE(working.Wait());
  {
    std::unique_lock engine(rig.host.Engine(), std::try_to_lock);
    EXPECT_FALSE(engine.owns_lock());
  }
  release.Open();
  ASSERT_TRUE(rig.WaitIdle());
  std::unique_lock engine(rig.host.Engine(), std::try_to_lock);
  EXPECT_TRUE(engine.owns_lock()) << "the worker's end left the engine locked";
}

TEST(UiBridgeTest, CallOnTheUiThreadRunsAtOnceAndResultsComeBack) {
  WorkerRig rig;
  int ran = 0;
  // Nothing pumps the queue here, so `ran` can be 1 only if Call ran the function directly instead
  // of posting it.
  EXPECT_TRUE(rig.host.Ui().Call([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  std::optional<int> answer;
  rig.host.SetOperation(kOpChangeSpace, [&](WorkerContext& ctx) {
    answer = ctx.ui.CallFor([] { return 42; });
    return true;
  });
  ASSERT_TRUE(rig.host.Start(kOpChangeSpace));
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_EQ(answer, 42);
}

TEST(UiBridgeTest, ShutdownWhileTheWorkerWaitsInACallDoesNotHang) {
  WorkerRig rig;
  Latch calling;
  // Starting at -1 tells a Call that returned false (0) from one that never returned.
  std::atomic<int> callResult{-1};
  bool continued = false, ran = false;
  rig.host.SetOperation(kOpExtract, [&](WorkerContext& ctx) {
    // The latch opens just before the Call, so Shutdown may come before or during the wait. In
    // both orders Call has to return false without running its function.
    calling.Open();
    callResult = ctx.ui.Call([&] { ran = true; });
    return true;
  });
  ASSERT_TRUE(rig.host.Start(kOpExtract, [&] { continued = true; }));
  ASSERT_TRUE(calling.Wait());
  rig.host.Shutdown();  // the event loop has ended: nothing is pumped any more
  EXPECT_EQ(callResult.load(), 0);
  EXPECT_FALSE(rig.host.IsBusy());
  rig.ui.Pump();  // what was posted before the shutdown never runs
  EXPECT_FALSE(ran);
  EXPECT_FALSE(continued);
  EXPECT_FALSE(rig.host.Start(kOpExtract));
}

// The operation keeps calling into the UI thread until it sees the stop, so StopAndWait must go on
// serving calls while it waits; merely blocking would leave the worker stuck in Call.
TEST(UiBridgeTest, StopAndWaitEndsAStoppableRunBeforeReturning) {
  WorkerRig rig;
  Latch working;
  std::atomic<bool> sawStop{false};
  bool continued = false;
  rig.host.SetOperation(kOpAddFiles, [&](WorkerContext& ctx) {
    working.Open();
    while (!ctx.StopRequested())
      if (!ctx.ui.Call([] {})) return false;
    sawStop = true;
    return true;
  });
  ASSERT_TRUE(rig.host.Start(kOpAddFiles, [&] { continued = true; }));
  ASSERT_TRUE(working.Wait());
  rig.host.StopAndWait();
  EXPECT_FALSE(rig.host.IsBusy());
  EXPECT_TRUE(sawStop);
  EXPECT_TRUE(continued) << "StopAndWait returned before the worker's end was handled";
  EXPECT_TRUE(rig.host.Start(kOpAddFiles)) << "a stop flag left raised would end the next run at once";
  // The second run also loops until it is told to stop; without this request WaitIdle would last
  // until the watchdog.
  rig.host.RequestStop();
  ASSERT_TRUE(rig.WaitIdle());
}

TEST(UiBridgeTest, ExceptionInACallReachesTheCaller) {
  WorkerRig rig;
  std::string caught;
  rig.host.SetOperation(kOpExtract, [&](WorkerContext& ctx) {
    try {
      // The exception is thrown on the UI thread and has to come out of Call on the worker with
      // its type kept, or the handler below would not match and `caught` would stay empty.
      ctx.ui.Call([] { throw std::runtime_error("dialog failed"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    return true;
  });
  ASSERT_TRUE(rig.host.Start(kOpExtract));
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_EQ(caught, "dialog failed");
}
