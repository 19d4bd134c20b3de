/*
 * Carries one operation from the UI thread to a worker thread and back. Launch claims busy_, fills
 * the run and starts the thread; WorkerThreadProc works under the engine lock, then posts
 * OnFinished, which joins the thread, frees the host and calls the follow-up. busy_ covers the
 * whole run, while progress_.busy covers the counters, which TakeProgress can also claim without a
 * worker. After each change to the ticker the timer has to be armed again from NextDue.
 */
#include "app/worker/WorkerHost.h"

#include "app/worker/PasswordRequest.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>

// What one run owns. The worker holds a plain reference to it, so current_ must keep it alive
// until the thread has been joined.
struct WorkerHost::Run {
  int operation = 0;
  WorkerOperationFn fn;
  WorkerSelection selection;
  std::optional<DropRequest> drop;
  std::unique_ptr<PasswordRequest> password;
  std::function<void()> then;
};

WorkerHost::WorkerHost(IUiDispatcher& dispatcher, ProgressBlock progress, WorkerHooks hooks,
                       std::function<Clock::time_point()> now)
    : bridge_(dispatcher, engine_),
      progress_(progress),
      hooks_(std::move(hooks)),
      now_(std::move(now)),
      ticker_(progress, {[this](int percent) { ShowProgress(percent); },
                         [this] {
                           if (hooks_.broadcastArchiveChanged) hooks_.broadcastArchiveChanged();
                         }}) {}

WorkerHost::~WorkerHost() { Shutdown(); }

// Numbers outside 1..12 are ignored, so slot 0 stays empty.
void WorkerHost::SetOperation(int op, WorkerOperationFn fn) {
  if (op > 0 && op < kWorkerOperationSlots) operations_[op] = std::move(fn);
}

bool WorkerHost::Start(int op, std::function<void()> then) {
  auto run = std::make_unique<Run>();
  run->operation = op;
  run->then = std::move(then);
  return Launch(std::move(run));
}

bool WorkerHost::StartDrop(int op, DropRequest request, std::function<void()> then) {
  if (op != kOpPasteDeposits && op != kOpPasteTags && op != kOpPasteCategories) return false;
  auto run = std::make_unique<Run>();
  run->operation = op;
  run->drop = std::move(request);
  run->then = std::move(then);
  return Launch(std::move(run));
}

bool WorkerHost::StartPasswordChange(std::u16string password, std::function<void()> then) {
  auto run = std::make_unique<Run>();
  run->operation = kOpChangePassword;
  run->password = std::make_unique<PasswordRequest>(std::move(password));
  run->then = std::move(then);
  return Launch(std::move(run));
}

bool WorkerHost::Launch(std::unique_ptr<Run> run) {
  if (shutDown_) return false;
  // Claimed before the thread exists, so a worker that ends at once cannot leave a stale "running" behind.
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true)) return false;
  runs_.fetch_add(1);
  if (run->operation > 0 && run->operation < kWorkerOperationSlots) run->fn = operations_[run->operation];
  // A copy, so the views can change their selection while the worker reads its own.
  run->selection = selection_;
  // Cleared after the claim, so a stop meant for an earlier run does not end this one.
  stop_.store(false);
  current_ = std::move(run);
  try {
    thread_ = std::thread([this, run = current_.get()] { WorkerThreadProc(*run); });
  } catch (const std::system_error&) {
    // No thread came up, so the claim is undone and a later start can succeed. The follow-up is
    // dropped with the run.
    current_.reset();
    busy_.store(false);
    return false;
  }
  return true;
}

void WorkerHost::WorkerThreadProc(Run& run) {
  {
    std::unique_lock engine(engine_);
    WorkerContext ctx{bridge_, progress_, run.selection, run.drop ? &*run.drop : nullptr,
                      run.password ? std::u16string_view(run.password->Password()) : std::u16string_view(), 0, stop_};
    // When TakeProgress already holds the counters, the run works without progress of its own and
    // leaves them alone.
    bool expected = false;
    const bool ownsProgress = progress_.busy.compare_exchange_strong(expected, true);
    if (ownsProgress) {
      progress_.percent.store(0);
      progress_.done.store(0);
      // The ticker belongs to the UI thread, so its start is posted; the worker does not wait for
      // it.
      bridge_.Post([this] {
        ticker_.RunStarted(now_());
        ArmProgressTimer();
      });
    }
    bool ok = true;
    try {
      ok = RunOperation(run, ctx);
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      bridge_.Call([&] {
        if (hooks_.reportException) hooks_.reportException(error);
      });
      // The exception has just been reported; counting the run as a success keeps a failure box
      // from following it.
      ok = true;
    }
    // Only the flag: zeroing the counters first let a report in between show 0 before the tail's 100, and
    // every owner zeroes them when it claims the block.
    if (ownsProgress) progress_.busy.store(false);
    if (ctx.writeFailureSaid)
      bridge_.Call([&] {
        if (hooks_.writeFailureSaid) hooks_.writeFailureSaid();
      });
    // After the counters are free, so the progress tail runs while the box is open.
    if (!ok && ctx.pendingMessageId != 0) {
      const uint32_t id = ctx.pendingMessageId;
      std::u16string text;
      try {
        if (hooks_.describeFailure) text = hooks_.describeFailure(id);
      } catch (...) {
        text.clear();  // the string itself still says what failed
      }
      bridge_.Call([&] {
        if (hooks_.showFailure) hooks_.showFailure(id, text);
      });
    }
  }
  // Posted after the engine lock is released and as the thread's last step, so the join in
  // OnFinished has next to nothing to wait for. After a shutdown the bridge drops this and
  // Shutdown does the join.
  bridge_.Post([this] { OnFinished(); });
}

bool WorkerHost::RunOperation(Run& run, WorkerContext& ctx) {
  if (!run.fn) return true;
  if (run.drop && run.drop->payload.formats.empty()) return true;
  return run.fn(ctx);
}

void WorkerHost::OnFinished() {
  if (!current_) return;
  if (thread_.joinable()) thread_.join();
  // The run is moved out and busy_ cleared before the follow-up, so `then` may start the next run.
  // The old run, with its drop or password, lives until this method returns.
  std::unique_ptr<Run> run = std::move(current_);
  busy_.store(false);
  if (run->then) run->then();
}

void WorkerHost::StopAndWait() {
  if (!busy_.load()) return;
  stop_.store(true);
  // With the bridge shut down OnFinished would not arrive and pumping would not end, so the worker
  // is joined directly. Otherwise events must be handled here, because busy_ falls only when the
  // posted OnFinished runs.
  if (bridge_.IsShutDown()) {
    Shutdown();
    return;
  }
  bridge_.PumpUntil([this] { return !busy_.load(); });
}

void WorkerHost::Shutdown() {
  shutDown_ = true;
  stop_.store(true);
  // Must come before the join: a worker waiting inside Call needs this thread, which is about to
  // block, and would hold up the join for good. The run is freed only after the join, as the
  // worker still reads it.
  bridge_.Shutdown();
  if (thread_.joinable()) thread_.join();
  current_.reset();
  busy_.store(false);
}

bool WorkerHost::TakeProgress(uint64_t total) {
  bool expected = false;
  // The exchange lets one owner in; the counters are zeroed after it, so a refused caller does not
  // disturb a run in progress.
  if (!progress_.busy.compare_exchange_strong(expected, true)) return false;
  progress_.percent.store(0);
  progress_.done.store(0);
  progress_.total.store(total);
  return true;
}

void WorkerHost::StepProgress(uint64_t units) {
  if (!progress_.busy.load()) return;
  const uint64_t total = progress_.total.load();
  uint64_t done = progress_.done.load();
  if (done != total) {
    // The step is cut to what is left: with 8 of 10 done, 5 units add min(5, 2) = 2 and give 10,
    // or 100 percent.
    done = std::min(done + std::min(units, total - done), total);
    progress_.done.store(done);
    progress_.percent.store(ProgressPercent(done, total));
  }
  const int percent = progress_.percent.load();
  bridge_.Call([&] { ShowProgress(percent); });
}

void WorkerHost::FinishProgress() {
  progress_.percent.store(0);
  progress_.done.store(0);
  // Released before the flash, so the next owner need not wait for the UI thread. The flash shows
  // 100 and later 0, without the archive-changed broadcast of a worker's tail.
  progress_.busy.store(false);
  bridge_.Call([this] {
    ticker_.Flash(now_());
    ArmProgressTimer();
  });
}

void WorkerHost::SetProgressTimer(std::function<void(std::optional<std::chrono::milliseconds>)> arm) {
  armTimer_ = std::move(arm);
  // Armed at once, so a report that was already pending when the timer was attached is not missed.
  ArmProgressTimer();
}

void WorkerHost::TickProgress() {
  ticker_.Tick(now_());
  ArmProgressTimer();
}

void WorkerHost::ArmProgressTimer() {
  if (!armTimer_) return;
  const std::optional<Clock::time_point> due = ticker_.NextDue();
  if (!due) {
    armTimer_(std::nullopt);
    return;
  }
  // Rounded up, because a timer that fires early would find nothing due: 332.4 ms left becomes
  // 333. An overdue report gives a negative delay, which is raised to 0.
  const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*due - now_());
  armTimer_(std::max(delay, std::chrono::milliseconds(0)));
}

void WorkerHost::ShowProgress(int percent) {
  if (hooks_.showProgress) hooks_.showProgress(percent);
}
