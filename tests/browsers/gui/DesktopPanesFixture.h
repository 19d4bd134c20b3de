// The browser panes under a window manager that lives as long as the test suite, for tests that send real
// input; skipped where xdotool or openbox is missing.
#pragma once

#include "BrowsePanesFixture.h"
#include "DesktopInput.h"

class DesktopPanesFixture : public BrowsePanesFixture {
protected:
    static void SetUpTestSuite() { s_windowManager = new WindowManagerOnDisplay; }
    static void TearDownTestSuite()
    {
        delete s_windowManager;
        s_windowManager = nullptr;
    }
    void SetUp() override
    {
        BrowsePanesFixture::SetUp();
        if (!HaveDesktopInput()) GTEST_SKIP() << "xdotool or openbox is not installed";
    }

    static inline WindowManagerOnDisplay* s_windowManager = nullptr;
};
