#pragma once
// Runs the long archive operations on one worker thread at a time, with progress on the frame's bar.
//
// The UI thread starts a run (Start, StartDrop, StartPasswordChange); a start while a worker runs is refused
// silently. No start blocks the UI thread: the starter's follow-up (`then`) runs on the UI thread once the
// worker has ended and been joined. The worker holds the engine lock while it works and gives it up inside
// UiBridge::Call; UI code only try_locks Engine(). Unless noted, members are for the UI thread only.
#include "app/worker/DropRequest.h"
#include "app/worker/EngineMutex.h"
#include "app/worker/ProgressBlock.h"
#include "app/worker/ProgressTicker.h"
#include "app/worker/UiBridge.h"
#include "app/worker/WorkerContext.h"
#include "app/worker/WorkerOperation.h"
#include "app/worker/WorkerSelection.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// What the worker side asks of the frame; each runs on the UI thread.
struct WorkerHooks {
  std::function<void(int percent)> showProgress;
  std::function<void()> broadcastArchiveChanged;
  // A failed run's words, made on the worker thread: the engine's last error and the system's reason behind it
  // live in that thread only. Empty keeps the string as it is.
  std::function<std::u16string(uint32_t stringId)> describeFailure;
  // A failed run's message with the exclamation icon, modal; returns when it was closed. `text` is what
  // describeFailure made, or empty for the string itself.
  std::function<void(uint32_t stringId, const std::u16string& text)> showFailure;
  // A run said in its own message that a write of the archive failed.
  std::function<void()> writeFailureSaid;
  // An exception that escaped an operation; the run goes on as a success.
  std::function<void(std::exception_ptr error)> reportException;
};

// A worker operation: true on success; on failure it may leave a string id in ctx.pendingMessageId.
using WorkerOperationFn = std::function<bool(WorkerContext& ctx)>;

class WorkerHost {
 public:
  using Clock = std::chrono::steady_clock;

  WorkerHost(IUiDispatcher& dispatcher, ProgressBlock progress, WorkerHooks hooks,
             std::function<Clock::time_point()> now = Clock::now);
  // Shuts down (see Shutdown).
  ~WorkerHost();
  WorkerHost(const WorkerHost&) = delete;
  WorkerHost& operator=(const WorkerHost&) = delete;

  EngineMutex& Engine() { return engine_; }
  UiBridge& Ui() { return bridge_; }
  // The selection the next run takes a copy of (SetSelectedDeposits, SetSelectedTagItems, ...).
  WorkerSelection& Selection() { return selection_; }

  // Registers what operation `op` (1..10) runs; unregistered operations run nothing and succeed.
  void SetOperation(int op, WorkerOperationFn fn);

  // The plain start. False while a worker runs (or after Shutdown).
  bool Start(int op, std::function<void()> then = {});
  // Operations 3, 8 and 9 from a drop; the host frees the request after `then`. A drop with no data succeeds
  // without running the operation. False for other operations or while a worker runs.
  bool StartDrop(int op, DropRequest request, std::function<void()> then = {});
  // Operation 7 with the new password; the password is wiped after `then`.
  bool StartPasswordChange(std::u16string password, std::function<void()> then = {});

  // A worker is running (from the start until its end was handled on the UI thread). Any thread.
  bool IsBusy() const { return busy_.load(); }
  // The progress bar still has a report to give, or the end of a run's tail with its archive-changed broadcast.
  // UI thread.
  bool ProgressPending() const { return ticker_.NextDue().has_value(); }
  // How many workers were started so far: a reader that reads the archive in steps sees whether one ran between
  // them. Any thread.
  uint64_t Runs() const { return runs_.load(); }
  // Raises the stop flag that stoppable operations test between items. Any thread.
  void RequestStop() { stop_.store(true); }
  // For closing: raises the stop flag and handles events until the worker's end has been handled, so nothing
  // is flushed under a running worker. Neither inside a Call nor while holding the engine lock.
  void StopAndWait();
  // For after the event loop has ended: ends every wait inside a Call, raises the stop flag and joins the
  // worker. Follow-ups of an unfinished run are not run. Later starts are refused.
  void Shutdown();

  // Progress, for operations outside the worker. TakeProgress claims the counters with `total` units and
  // returns true when the caller now owns the run (then it calls StepProgress per unit, or per `units`, and
  // FinishProgress). StepProgress and FinishProgress are callable on any thread.
  bool TakeProgress(uint64_t total);
  void StepProgress(uint64_t units = 1);
  void FinishProgress();

  // The progress timer: the program arms it for the given delay (none = stop); when it fires it calls
  // TickProgress. WxProgressTimer does both.
  void SetProgressTimer(std::function<void(std::optional<std::chrono::milliseconds>)> arm);
  void TickProgress();

 private:
  struct Run;
  bool Launch(std::unique_ptr<Run> run);
  void WorkerThreadProc(Run& run);
  bool RunOperation(Run& run, WorkerContext& ctx);
  void OnFinished();
  void ArmProgressTimer();
  void ShowProgress(int percent);

  EngineMutex engine_;
  UiBridge bridge_;
  ProgressBlock progress_;
  WorkerHooks hooks_;
  std::function<Clock::time_point()> now_;
  ProgressTicker ticker_;
  std::function<void(std::optional<std::chrono::milliseconds>)> armTimer_;
  WorkerSelection selection_;
  std::array<WorkerOperationFn, kWorkerOperationSlots> operations_;
  std::atomic<bool> busy_{false};
  std::atomic<uint64_t> runs_{0};
  std::atomic<bool> stop_{false};
  bool shutDown_ = false;
  std::unique_ptr<Run> current_;
  std::thread thread_;
};
