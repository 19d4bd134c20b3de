#pragma once
// The UI thread of the wxWidgets application: posted functions run through CallAfter.
#include "app/worker/IUiDispatcher.h"

class WxUiDispatcher : public IUiDispatcher {
 public:
  bool IsUiThread() const override;
  void Post(std::function<void()> f) override;
  // Runs a nested event loop until `done` holds.
  void PumpUntil(const std::function<bool()>& done) override;
};
