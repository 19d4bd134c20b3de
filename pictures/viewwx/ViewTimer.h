#pragma once
// The picture view's timers (the selection outline's steps, the frame animation) behind an interface, so that
// tests step them by hand instead of waiting.
#include <functional>
#include <memory>

class ViewTimer {
 public:
  virtual ~ViewTimer() = default;
  // Calls the tick every `milliseconds` until stopped; a running timer starts over with the new interval.
  virtual void Start(int milliseconds) = 0;
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
};

using ViewTimerFactory = std::function<std::unique_ptr<ViewTimer>(std::function<void()> tick)>;

// A wxTimer on the UI thread's loop.
std::unique_ptr<ViewTimer> MakeWxViewTimer(std::function<void()> tick);
