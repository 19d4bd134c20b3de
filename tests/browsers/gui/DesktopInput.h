// Real input for the window tests: a window manager on the test's display (openbox, started when the display
// has none) and key and pointer events that xdotool sends through the X server while the program's loop runs.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "AppTestEnvironment.h"
#include "tests/app/support/WaitLimit.h"

extern char** environ;

inline bool HaveDesktopInput() { return std::system("command -v xdotool > /dev/null && command -v openbox > /dev/null") == 0; }

// Runs the program's loop (the display's events too) until `done` holds; fails once the suite's wait limit
// (WaitLimit.h) has passed, or `seconds` when a step needs longer than that even on an idle machine.
inline ::testing::AssertionResult PumpUntil(const std::function<bool()>& done, int seconds = 0)
{
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + WaitLimit(std::chrono::seconds(seconds));
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return WaitRanOut(std::chrono::steady_clock::now() - start);
        wxTheApp->Yield(true);
        Pump();
        wxMilliSleep(5);
    }
    return ::testing::AssertionSuccess();
}

// Lets pending drawing and the display's events run for a moment (no test condition depends on it).
inline void Settle(int milliseconds = 150)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    PumpUntil([until] { return std::chrono::steady_clock::now() > until; });
}

// Runs `xdotool ARGS` on another thread (a drag or a menu runs a loop of its own on this one) and pumps until
// it has ended; true when it succeeded.
inline bool Xdotool(const std::string& args)
{
    std::atomic<bool> ended{false};
    int result = -1;
    std::thread input([&] {
        result = std::system(("xdotool " + args).c_str());
        ended = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return ended.load(); })) << "xdotool " << args << " did not end";
    input.join();
    Settle();
    return result == 0;
}

// One xdotool step of XdotoolSteps; `ready`, when set, is asked on the program's thread until it holds before the
// step is sent, and `waitedFor` says what it waited for when it never did.
struct InputStep {
    InputStep(std::string step) : args(std::move(step)) {}
    InputStep(const char* step) : args(step) {}
    InputStep(std::string step, std::function<bool()> readyFirst, std::function<std::string()> describe)
        : args(std::move(step)), ready(std::move(readyFirst)), waitedFor(std::move(describe)) {}
    std::string args;
    std::function<bool()> ready;
    std::function<std::string()> waitedFor;
};

// Runs each `xdotool STEP` on another thread, the next one only once the program has handled the one before: a
// call queued after a round trip to the X server has run on this thread, behind the display's events (in a
// drag's own loop too).
inline bool XdotoolSteps(const std::vector<InputStep>& steps)
{
    std::atomic<bool> ended{false}, ok{true};
    std::atomic<const InputStep*> unready{nullptr};
    const auto onProgramThread = [](const std::function<bool()>& what, std::chrono::steady_clock::time_point until) {
        auto result = std::make_shared<std::atomic<int>>(-1);
        wxTheApp->CallAfter([result, what] { *result = what() ? 1 : 0; });
        while (*result < 0 && InTime(until)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return result->load();
    };
    std::thread input([&] {
        const auto until = WaitDeadline();
        for (const InputStep& step : steps) {
            if (step.ready) {
                int ready = 0;
                while ((ready = onProgramThread(step.ready, until)) == 0 && InTime(until))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (ready != 1) {
                    ok = false;
                    if (!unready) unready = &step;
                }
            }
            if (std::system(("xdotool " + step.args).c_str()) != 0) ok = false;
            // xdotool has ended, so the server has taken its events; a round trip brings in what it sent us, and
            // the display's events run before the next call. Without it a busy server's events could arrive after
            // the next step's and be merged with them (a drag's moves into one).
            if (onProgramThread([] { gdk_display_sync(gdk_display_get_default()); return true; }, until) != 1) ok = false;
            if (onProgramThread([] { return true; }, until) != 1) ok = false;
        }
        ended = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return ended.load(); })) << "the input steps did not end";
    input.join();
    if (const InputStep* step = unready.load())
        ADD_FAILURE() << "before \"" << step->args << "\": " << (step->waitedFor ? step->waitedFor() : "not ready");
    Settle();
    return ok;
}

// openbox for the life of the object, unless another window manager holds the display already.
class WindowManagerOnDisplay {
public:
    WindowManagerOnDisplay()
    {
        if (Ready()) return;
        char name[] = "openbox", noSession[] = "--sm-disable";
        char* argv[] = {name, noSession, nullptr};
        if (posix_spawnp(&m_pid, "openbox", nullptr, nullptr, argv, environ) != 0) m_pid = 0;
        // The window manager announces itself on the root window; until then nothing is focused.
        const auto until = WaitDeadline();
        while (m_pid > 0 && !Ready() && InTime(until)) wxMilliSleep(10);
    }
    ~WindowManagerOnDisplay()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    WindowManagerOnDisplay(const WindowManagerOnDisplay&) = delete;
    WindowManagerOnDisplay& operator=(const WindowManagerOnDisplay&) = delete;

private:
    // Only a window manager answers for the current desktop.
    static bool Ready() { return std::system("xdotool get_desktop > /dev/null 2>&1") == 0; }
    pid_t m_pid = 0;
};

// Gives `window` the display's keyboard focus through the window manager, as a click on its title would. A
// window manager that has only just started, or a window not mapped yet, can refuse the first request on a busy
// machine: it asks again until the suite's wait limit.
inline bool ActivateWindow(wxTopLevelWindow& window)
{
    const std::string title = window.GetTitle().utf8_string();
    const std::string pattern = title.empty() ? "." : title.substr(0, title.find_first_of("[]()*+?.\\^$|{}"));
    const auto until = WaitDeadline();
    do {
        window.Raise();
        Settle();
        if (Xdotool("search --onlyvisible --pid " + std::to_string(getpid()) + " --name '" + pattern +
                    "' windowactivate --sync"))
            return true;
    } while (InTime(until));
    return false;
}

// Sends keys (xdotool key names, e.g. "F2", "Return", "shift+Delete") to the focused window.
inline bool PressKeys(const std::string& keys) { return Xdotool("key --delay 30 " + keys); }
inline bool TypeText(const std::string& text) { return Xdotool("type --delay 30 '" + text + "'"); }
