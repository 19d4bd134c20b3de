// Real keyboard and pointer input into a modal dialog: a thread waits until the dialog's window shows and has
// the keyboard, then clicks into controls and types with xdotool while the dialog's own loop runs; the
// positions of the controls come from the UI thread, and each step can wait there for the state the next one
// needs. A watchdog ends a dialog that input never closed.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "platform/wx/ResourceDialog.h"
#include "tests/app/support/WaitLimit.h"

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
  // Moves the pointer to a point of the screen found on the UI thread when the step comes (a window the
  // dialog opened), then sends `keys`.
  static InputStep OnScreen(std::function<wxPoint(CResourceDialog&)> where, std::string keys) {
    InputStep step(0, std::move(keys));
    step.screenPoint = std::move(where);
    return step;
  }
  // After the keys, polls `done` on the UI thread until it holds; a step that never gets there fails the test.
  InputStep Until(std::function<bool(CResourceDialog&)> done) const {
    InputStep step = *this;
    step.until = std::move(done);
    return step;
  }
  // Saves the screen as `name` before the keys when COFRIX_SHOT_DIR is set.
  InputStep Shot(std::string name) const {
    InputStep step = *this;
    step.shot = std::move(name);
    return step;
  }
  int controlId = 0;
  std::string xdotool;  // e.g. "key ctrl+a", "type 1000", "key Return", "click --repeat 2 1"
  std::function<void(CResourceDialog&)> probe;
  int clientX = -1, clientY = -1;
  std::function<bool(CResourceDialog&)> until;
  std::string shot;
  std::function<wxPoint(CResourceDialog&)> screenPoint;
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
    for (const auto until = WaitDeadline(); pid > 0 && !Run("xdotool get_desktop > /dev/null 2>&1") && InTime(until);)
      wxMilliSleep(10);
  }
  void TearDown() override {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

// The X window of a top-level window, for xdotool.
inline unsigned long XWindowOf(wxWindow& window) {
  GdkWindow* gdk = window.GetHandle() ? gtk_widget_get_window(window.GetHandle()) : nullptr;
  return gdk && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_window_get_xid(gdk) : 0;
}

// The top-level window has the keyboard: the window manager gave it the focus and the toolkit knows.
inline bool HasKeyboard(wxWindow& window) {
  return window.IsShownOnScreen() && window.GetHandle() && GTK_IS_WINDOW(window.GetHandle()) &&
         gtk_window_is_active(GTK_WINDOW(window.GetHandle()));
}

inline void SaveScreen(const std::string& name) {
  if (const char* folder = std::getenv("COFRIX_SHOT_DIR")) {
    wxMilliSleep(300);  // only so that the picture shows the last paint
    Run(std::string("import -window root '") + folder + "/" + name + ".png'");
  }
}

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
  auto moved = std::chrono::steady_clock::now();
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    CResourceDialog* dialog = ModalDialog();
    if (dialog == nullptr) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (task) {
        task(*dialog);
        task = nullptr;
        taskDone = true;
        moved = std::chrono::steady_clock::now();  // the input is still moving
      }
    }
    // Watchdog only: input that went astray leaves the test failing instead of hanging. A dialog it opened
    // (the toolkit's own ones are not among wxTopLevelWindows) runs its own loop inside, so that one ends first.
    if (std::chrono::steady_clock::now() - moved <= WaitLimit()) return;
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* inner = nullptr;
    for (GList* w = windows; w != nullptr; w = w->next)
      if (w->data != dialog->GetHandle() && GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)) &&
          gtk_window_get_modal(GTK_WINDOW(w->data)))
        inner = GTK_WIDGET(w->data);
    g_list_free(windows);
    if (inner != nullptr) gtk_dialog_response(GTK_DIALOG(inner), GTK_RESPONSE_CANCEL);
    else dialog->EndModal(-2);
  });
  auto onUiThread = [&](std::function<void(CResourceDialog&)> work) {
    {
      std::lock_guard<std::mutex> hold(lock);
      taskDone = false;
      task = std::move(work);
    }
    while (!taskDone && !ended) wxMilliSleep(10);
    return bool(taskDone);
  };
  // Polls `done` on the UI thread; `nudge` runs on this thread after each second without it. A dialog that
  // has ended leaves nothing to wait for (what it left behind is the test's to check).
  auto waitFor = [&](const std::function<bool(CResourceDialog&)>& done, const std::function<void()>& nudge = {}) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 1;; ++round) {
      bool holds = false;
      if (!onUiThread([&](CResourceDialog& dialog) { holds = done(dialog); }) || holds) return true;
      if (std::chrono::steady_clock::now() - start > WaitLimit()) return false;
      wxMilliSleep(20);
      if (nudge && round % 50 == 0) nudge();
    }
  };
  watch.Start(30);
  bool mapped = false;
  std::vector<std::string> stuck;
  std::thread input([&] {
    // Keys typed before the window manager has given the dialog the focus would go to the window behind it.
    unsigned long window = 0;
    waitFor(
        [&](CResourceDialog& dialog) {
          window = XWindowOf(dialog);
          return mapped = HasKeyboard(dialog);
        },
        [&] {
          if (window != 0) Run("xdotool windowactivate --sync " + std::to_string(window) + " > /dev/null 2>&1");
        });
    for (size_t i = 0; i < steps.size() && !ended; ++i) {
      if (std::getenv("COFRIX_INPUT_TRACE")) std::fprintf(stderr, "step %zu '%s'\n", i, steps[i].xdotool.c_str());
      if (!steps[i].shot.empty()) SaveScreen(steps[i].shot);
      if (steps[i].probe) {
        wxMilliSleep(200);  // the toolkit hands the typed text to the control
        onUiThread(steps[i].probe);
      }
      if (i + 1 == steps.size() && !shot.empty()) SaveScreen(shot);
      if (steps[i].clientX >= 0) {
        wxPoint p;
        onUiThread([&](CResourceDialog& dialog) { p = dialog.ClientToScreen(wxPoint(steps[i].clientX, steps[i].clientY)); });
        Run("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.1");
      }
      if (steps[i].screenPoint) {
        wxPoint p;
        onUiThread([&](CResourceDialog& dialog) { p = steps[i].screenPoint(dialog); });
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
        // Keys for the control wait until it has the focus, unless the click handed the keyboard elsewhere
        // (a message, a dialog of its own) or ended the dialog.
        if (p.x >= 0 && !waitFor([&](CResourceDialog& dialog) {
              wxWindow* control = dialog.GetDlgItem(steps[i].controlId);
              wxWindow* focus = wxWindow::FindFocus();
              return control == nullptr || !control->IsEnabled() || !HasKeyboard(dialog) ||
                     (focus != nullptr && (focus == control || control->IsDescendant(focus)));
            }))
          stuck.push_back("control " + std::to_string(steps[i].controlId) + " never took the focus");
      }
      if (!steps[i].xdotool.empty()) Run("xdotool " + steps[i].xdotool);
      if (steps[i].until && !waitFor(steps[i].until))
        stuck.push_back("step " + std::to_string(i) + " ('" + steps[i].xdotool + "') never reached its state");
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
  EXPECT_TRUE(mapped) << "the dialog never showed or never took the keyboard";
  for (const std::string& what : stuck) ADD_FAILURE() << what;
  return result;
}
