// Real keyboard and pointer input into a modal dialog: a thread waits until the dialog's window shows, then
// clicks into controls and types with xdotool while the dialog's own loop runs; the positions of the
// controls come from the UI thread. A watchdog ends a dialog that input never closed.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "platform/wx/ResourceDialog.h"

extern char** environ;

class CResourceDialog;
// One action: look at the dialog on the UI thread (when given), click into the control (0: none), then send
// xdotool's key or type arguments.
struct InputStep {
  InputStep(int control, std::string keys, std::function<void(CResourceDialog&)> look = {})
      : controlId(control), xdotool(std::move(keys)), probe(std::move(look)) {}
  // Moves the pointer to a point of the dialog's client area first (no click), then sends `keys`.
  static InputStep At(int x, int y, std::string keys, std::function<void(CResourceDialog&)> look = {}) {
    InputStep step(0, std::move(keys), std::move(look));
    step.clientX = x, step.clientY = y;
    return step;
  }
  int controlId = 0;
  std::string xdotool;  // e.g. "key ctrl+a", "type 1000", "key Return", "click --repeat 2 1"
  std::function<void(CResourceDialog&)> probe;
  int clientX = -1, clientY = -1;
};

inline bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// openbox for the whole test program, so that windows take the keyboard focus as on a desktop.
struct WindowManagerEnvironment : ::testing::Environment {
  pid_t pid = 0;
  void SetUp() override {
    if (Run("xdotool get_desktop > /dev/null 2>&1")) return;
    char name[] = "openbox", noSession[] = "--sm-disable";
    char* argv[] = {name, noSession, nullptr};
    if (posix_spawnp(&pid, "openbox", nullptr, nullptr, argv, environ) != 0) pid = 0;
    for (int i = 0; i < 500 && pid > 0 && !Run("xdotool get_desktop > /dev/null 2>&1"); ++i) wxMilliSleep(10);
  }
  void TearDown() override {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

// The dialog that runs modally now, if any.
inline CResourceDialog* ModalDialog() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<CResourceDialog*>(window); dialog && dialog->IsModal()) return dialog;
  return nullptr;
}

// Runs `run` (which shows a dialog modally) while the steps go in; `shot` names a screenshot taken before the
// last step when COFRIX_SHOT_DIR is set. Returns what `run` returned.
inline int WithInput(const std::vector<InputStep>& steps, const std::string& shot, const std::function<int()>& run) {
  // Work the input thread hands to the UI thread, which runs it on its timer while the dialog is modal.
  std::mutex lock;
  std::function<void(CResourceDialog&)> task;
  std::atomic<bool> taskDone{false}, ended{false};
  wxTimer watch;
  int ticks = 0;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ++ticks;
    CResourceDialog* dialog = ModalDialog();
    if (dialog == nullptr) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (task) {
        task(*dialog);
        task = nullptr;
        taskDone = true;
      }
    }
    // Watchdog only: input that went astray leaves the test failing instead of hanging.
    if (ticks > 600) dialog->EndModal(-2);
  });
  auto onUiThread = [&](std::function<void(CResourceDialog&)> work) {
    {
      std::lock_guard<std::mutex> hold(lock);
      taskDone = false;
      task = std::move(work);
    }
    while (!taskDone && !ended) wxMilliSleep(10);
  };
  watch.Start(30);
  bool mapped = false;
  std::thread input([&] {
    // The dialog is the program's only window on screen. (mousemove --sync would wait for ever when the
    // pointer is already there.)
    mapped = Run("timeout 20 xdotool search --sync --onlyvisible --pid " + std::to_string(getpid()) +
                 " --name . windowactivate --sync > /dev/null 2>&1");
    wxMilliSleep(300);  // the window manager has placed it
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].probe) {
        wxMilliSleep(200);  // the toolkit hands the typed text to the control
        onUiThread(steps[i].probe);
      }
      if (i + 1 == steps.size() && !shot.empty())
        if (const char* folder = std::getenv("COFRIX_SHOT_DIR")) {
          wxMilliSleep(300);
          Run(std::string("import -window root '") + folder + "/" + shot + ".png'");
        }
      if (steps[i].clientX >= 0) {
        wxPoint p;
        onUiThread([&](CResourceDialog& dialog) { p = dialog.ClientToScreen(wxPoint(steps[i].clientX, steps[i].clientY)); });
        Run("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.1");
      }
      if (steps[i].controlId != 0) {
        wxPoint p(-1, -1);
        onUiThread([&](CResourceDialog& dialog) {
          if (wxWindow* control = dialog.GetDlgItem(steps[i].controlId))
            p = control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2));
        });
        if (std::getenv("COFRIX_INPUT_TRACE")) std::fprintf(stderr, "click %d at %d,%d\n", steps[i].controlId, p.x, p.y);
        if (p.x >= 0) Run("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.1 click 1");
      }
      if (!steps[i].xdotool.empty()) Run("xdotool " + steps[i].xdotool);
      if (std::getenv("COFRIX_INPUT_TRACE"))
        onUiThread([&](CResourceDialog&) {
          wxWindow* focus = wxWindow::FindFocus();
          std::fprintf(stderr, "after '%s': focus %d\n", steps[i].xdotool.c_str(), focus ? focus->GetId() : -1);
        });
      wxMilliSleep(60);
    }
  });
  const int result = run();
  ended = true;
  input.join();
  watch.Stop();
  EXPECT_TRUE(mapped) << "the dialog never showed";
  return result;
}
