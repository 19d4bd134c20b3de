/*
 * Shares the rows of an operation among the calling thread and a few helpers. Each thread claims
 * the next row from a common counter, so slow rows do not hold up the others, and looks at the
 * escape flag before each claim; a row once begun is finished.
 */
#include "imaging/RowLoop.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {
thread_local CPicture* t_control = nullptr;
}  // namespace

OperationControl::OperationControl(CPicture& control) : m_previous(t_control) { t_control = &control; }
OperationControl::~OperationControl() { t_control = m_previous; }

CPicture& ControlOf(CPicture& picture) { return t_control != nullptr ? *t_control : picture; }

bool ForEachRow(uint32_t rows, CPicture& picture, const std::function<void(uint32_t)>& row) {
  // Looked up before the helpers start: t_control is thread-local, so a helper would find its own
  // null pointer there.
  CPicture& control = ControlOf(picture);
  std::atomic<uint32_t> next{0}, done{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    for (;;) {
      if (control.GetEscape()) {
        stopped = true;
        return;
      }
      const uint32_t y = next.fetch_add(1);
      if (y >= rows) return;
      row(y);
      const uint32_t finished = done.fetch_add(1) + 1;
      control.SetProgress(uint32_t(uint64_t(finished) * 100 / rows));
    }
  };
  // Small pictures are not worth a thread; large ones share the rows among at most four.
  const uint32_t threads = rows < 64 ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> helpers;
  for (uint32_t i = 1; i < threads; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
  return !stopped && !control.GetEscape();
}
