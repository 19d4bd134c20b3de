// Window tests that read the screen and send real input: the loop runs while xdotool works on another thread,
// and screenshots come from the X server (ImageMagick's import), as a person would see them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "tests/app/support/WaitLimit.h"

// Runs the loop until `done` holds; fails once the suite's wait limit (WaitLimit.h) has passed, or
// `milliseconds` when a step needs longer than that even on an idle machine.
inline ::testing::AssertionResult RunUntil(const std::function<bool()>& done, int milliseconds = 0) {
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + WaitLimit(std::chrono::milliseconds(milliseconds));
  while (!done() && std::chrono::steady_clock::now() < until) {
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(10);
    loop.Run();
  }
  if (done()) return ::testing::AssertionSuccess();
  return WaitRanOut(std::chrono::steady_clock::now() - start);
}
// Lets pending drawing and the display's events run for a moment (no test condition depends on it).
inline void Settle(int milliseconds = 200) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  RunUntil([until] { return std::chrono::steady_clock::now() >= until; });
}

// xdotool on another thread while this one runs the loop that receives its events.
inline bool Xdotool(const std::string& args) {
  std::atomic<bool> ended{false};
  int result = -1;
  std::thread input([&] {
    result = std::system(("xdotool " + args).c_str());
    ended = true;
  });
  EXPECT_TRUE(RunUntil([&] { return ended.load(); })) << "xdotool " << args << " did not end";
  input.join();
  Settle();
  return result == 0;
}

// The screen as the X server shows it.
inline wxImage ScreenImage() {
  Settle();
  const std::string file = "/tmp/screen-input-" + std::to_string(getpid()) + ".png";
  EXPECT_EQ(std::system(("import -window root " + file).c_str()), 0);
  wxImage image(file, wxBITMAP_TYPE_PNG);
  std::remove(file.c_str());
  return image;
}

inline uint32_t ScreenPixel(const wxImage& screen, wxPoint at) {
  if (!screen.IsOk() || at.x < 0 || at.y < 0 || at.x >= screen.GetWidth() || at.y >= screen.GetHeight()) return ~0u;
  return uint32_t(screen.GetRed(at.x, at.y)) << 16 | uint32_t(screen.GetGreen(at.x, at.y)) << 8 |
         screen.GetBlue(at.x, at.y);
}
