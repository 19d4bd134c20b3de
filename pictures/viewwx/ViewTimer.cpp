/*
 * Implements the ViewTimer interface on the toolkit's timer, running the stored callback at each
 * notification.
 */
#include "pictures/viewwx/ViewTimer.h"

#include <utility>

#include <wx/timer.h>

namespace {

class CWxViewTimer : public ViewTimer, private wxTimer {
 public:
  explicit CWxViewTimer(std::function<void()> tick) : m_tick(std::move(tick)) {}
  // Stops while m_tick still exists: members are destroyed before the wxTimer base.
  ~CWxViewTimer() override { wxTimer::Stop(); }
  void Start(int milliseconds) override { wxTimer::Start(milliseconds); }
  void Stop() override { wxTimer::Stop(); }
  bool IsRunning() const override { return wxTimer::IsRunning(); }

 private:
  void Notify() override { m_tick(); }
  std::function<void()> m_tick;
};

}  // namespace

std::unique_ptr<ViewTimer> MakeWxViewTimer(std::function<void()> tick) {
  return std::make_unique<CWxViewTimer>(std::move(tick));
}
