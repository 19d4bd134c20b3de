// The frame's status bar while it has no room (before its first layout, or squeezed to a pixel): new texts are
// kept for the next paint, and no repaint is asked for an area of negative height.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <wx/frame.h>

#include "AppTestEnvironment.h"
#include "program/frame/ProgressStatusBar.h"

namespace {
// What the code run writes to the process's standard error (the drawing libraries report there).
template <class F>
std::string StandardErrorOf(F&& run)
{
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
    std::fclose(file);
    return text;
}
}  // namespace

TEST(ProgressStatusBar, ProgressOnABarWithNoRoomKeepsTheTextAndAsksNoNegativeRepaint)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bar");
    auto* bar = new CProgressStatusBar(frame);
    frame->SetStatusBar(bar);
    frame->Show();
    bar->SetSize(0, 0, 400, 1);
    const std::string written = StandardErrorOf([&] {
        bar->SetProgress(42);
        bar->SetStatusText("ready", 0);
    });
    EXPECT_EQ(written.find("Invalid rectangle"), std::string::npos) << written;
    EXPECT_EQ(bar->GetStatusText(2), "42 %");
    EXPECT_EQ(bar->GetStatusText(0), "ready");
    frame->Destroy();
    Pump();
}
