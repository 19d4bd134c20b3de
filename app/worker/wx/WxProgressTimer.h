#pragma once
// The timer that drives the worker's progress reports on the UI thread. Create it after the host and destroy
// it before.
#include "app/worker/WorkerHost.h"

#include <wx/timer.h>

class WxProgressTimer : public wxTimer {
 public:
  explicit WxProgressTimer(WorkerHost& host);
  ~WxProgressTimer() override;
  void Notify() override;

 private:
  WorkerHost& host_;
};
