#pragma once
// The UI thread's event queue as the worker side sees it. The program's is WxUiDispatcher (CallAfter);
// tests use a fake that they pump themselves.
#include <functional>

class IUiDispatcher {
 public:
  virtual ~IUiDispatcher() = default;
  virtual bool IsUiThread() const = 0;
  // Queues `f` to run on the UI thread and returns at once; callable on any thread.
  virtual void Post(std::function<void()> f) = 0;
  // On the UI thread: handles events (posted functions among them) until `done` holds.
  virtual void PumpUntil(const std::function<bool()>& done) = 0;
};
