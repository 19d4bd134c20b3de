// The worker on a real wxWidgets event loop: calls come to the main thread through CallAfter, the close wait
// pumps events, and the progress timer reports.
#include "../FakeProgress.h"
#include "app/worker/WorkerHost.h"
#include "app/worker/wx/WxProgressTimer.h"
#include "app/worker/wx/WxUiDispatcher.h"
#include "tests/app/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

// Keeps a broken test from pumping for ever.
std::function<bool()> WithDeadline(std::function<bool()> done) {
  // The deadline is fixed when the predicate is built, not at each call. Past it the predicate
  // turns true and the pumping ends, so the checks that follow must tell success from a timeout.
  const auto deadline = WaitDeadline();
  return [done, deadline] { return done() || std::chrono::steady_clock::now() > deadline; };
}

}  // namespace

// The host gets no hooks and no clock here; only the calls and the continuation are under test.
// `onMain` may be a plain int because the worker waits in Call while the main thread changes it.
TEST(WxWorkerTest, CallsRunOnTheMainThreadAndTheEndIsHandledThere) {
  WxUiDispatcher dispatcher;
  FakeProgress counters;
  WorkerHost host(dispatcher, counters.Block(), {});
  int onMain = 0;
  bool continued = false, continuedOnMain = false;
  host.SetOperation(kOpExtract, [&](WorkerContext& ctx) {
    for (int i = 0; i < 200; ++i)
      if (!ctx.ui.Call([&] { onMain += wxThread::IsMain(); })) return false;
    return true;
  });
  ASSERT_TRUE(host.Start(kOpExtract, [&] {
    continued = true;
    continuedOnMain = wxThread::IsMain();
  }));
  dispatcher.PumpUntil(WithDeadline([&] { return !host.IsBusy(); }));
  EXPECT_FALSE(host.IsBusy());
  EXPECT_EQ(onMain, 200);
  EXPECT_TRUE(continued);
  EXPECT_TRUE(continuedOnMain);
}

TEST(WxWorkerTest, StopAndWaitReturnsOnceTheWorkerHasEnded) {
  WxUiDispatcher dispatcher;
  FakeProgress counters;
  WorkerHost host(dispatcher, counters.Block(), {});
  std::atomic<bool> started{false};
  host.SetOperation(kOpAddFiles, [&](WorkerContext& ctx) {
    // This must come before the first Call: the main thread sleeps without pumping until it sees
    // the flag, so a Call made earlier would never be served.
    started = true;
    while (!ctx.StopRequested())
      if (!ctx.ui.Call([] {})) return false;
    return true;
  });
  bool continued = false;
  ASSERT_TRUE(host.Start(kOpAddFiles, [&] { continued = true; }));
  while (!started) wxMilliSleep(1);
  // The worker's loop needs its calls answered, so this wait has to keep the event loop running
  // until the stop is noticed and the end handled.
  host.StopAndWait();
  EXPECT_FALSE(host.IsBusy());
  EXPECT_TRUE(continued);
}

TEST(WxWorkerTest, ProgressTimerReportsTheTail) {
  WxUiDispatcher dispatcher;
  FakeProgress counters;
  std::vector<std::string> shown;
  WorkerHooks hooks;
  hooks.showProgress = [&](int percent) { shown.push_back(std::to_string(percent)); };
  hooks.broadcastArchiveChanged = [&] { shown.push_back("B"); };
  WorkerHost host(dispatcher, counters.Block(), hooks);
  // Declared after the host it refers to, the timer is destroyed first.
  WxProgressTimer timer(host);
  // No operation is set for kOpDefrag, so the run yields only the tail. Real time passes here, and
  // the test checks the order of the three reports, not their moments.
  ASSERT_TRUE(host.Start(kOpDefrag));
  dispatcher.PumpUntil(WithDeadline([&] { return shown.size() >= 3; }));
  EXPECT_EQ(shown, (std::vector<std::string>{"100", "B", "0"}));
}
