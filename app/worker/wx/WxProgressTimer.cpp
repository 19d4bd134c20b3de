/*
 * Lets the host arm or stop a one-shot wxTimer; when it fires, TickProgress does what is due and
 * arms it again.
 */
#include "app/worker/wx/WxProgressTimer.h"

#include <algorithm>

WxProgressTimer::WxProgressTimer(WorkerHost& host) : host_(host) {
  host_.SetProgressTimer([this](std::optional<std::chrono::milliseconds> delay) {
    if (!delay) {
      Stop();
      return;
    }
    // wxTimer takes at least 1 ms.
    StartOnce(static_cast<int>(std::max<std::chrono::milliseconds::rep>(delay->count(), 1)));
  });
}

WxProgressTimer::~WxProgressTimer() {
  // Detached first, since the host's function holds a pointer to this timer.
  host_.SetProgressTimer({});
  Stop();
}

void WxProgressTimer::Notify() { host_.TickProgress(); }
