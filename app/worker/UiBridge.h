#pragma once
// Runs work on the UI thread for any thread. Everything a worker shows (progress, broadcasts, dialogs, message
// boxes) goes through Call, so GTK is touched only on the main thread.
#include "app/worker/EngineMutex.h"
#include "app/worker/IUiDispatcher.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

class UiBridge {
 public:
  UiBridge(IUiDispatcher& dispatcher, EngineMutex& engine);
  ~UiBridge();
  UiBridge(const UiBridge&) = delete;
  UiBridge& operator=(const UiBridge&) = delete;

  // On the UI thread runs `f` at once. On another thread posts it and waits until it has run; a caller that
  // holds the engine lock gives it up for the wait and has it again on return. False when `f` did not run
  // because the bridge was shut down (the caller then must not expect its result).
  bool Call(const std::function<void()>& f);

  // Call for a result; empty when `f` did not run.
  template <class F, class R = std::invoke_result_t<F&>>
  std::optional<R> CallFor(F&& f) {
    std::optional<R> result;
    Call([&] { result.emplace(f()); });
    return result;
  }

  // Posts `f` without waiting; dropped after shutdown.
  void Post(std::function<void()> f);

  // Ends every wait at once and refuses later calls. Used when the event loop has ended.
  void Shutdown();
  bool IsShutDown() const;

  bool IsUiThread() const { return dispatcher_.IsUiThread(); }
  void PumpUntil(const std::function<bool()>& done) { dispatcher_.PumpUntil(done); }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool shutDown = false;
  };
  IUiDispatcher& dispatcher_;
  EngineMutex& engine_;
  // Outlives the bridge inside posted functions that have not run yet.
  std::shared_ptr<Shared> shared_;
};
