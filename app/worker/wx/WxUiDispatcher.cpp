#include "app/worker/wx/WxUiDispatcher.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/thread.h>

namespace {
// How long the nested loop waits for an event before it tests `done` again.
constexpr unsigned long kPumpSliceMs = 20;
}  // namespace

bool WxUiDispatcher::IsUiThread() const { return wxThread::IsMain(); }

void WxUiDispatcher::Post(std::function<void()> f) {
  if (wxTheApp) wxTheApp->CallAfter(std::move(f));
}

void WxUiDispatcher::PumpUntil(const std::function<bool()>& done) {
  wxGUIEventLoop loop;
  wxEventLoopActivator activate(&loop);
  while (!done()) {
    loop.DispatchTimeout(kPumpSliceMs);
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
  }
}
