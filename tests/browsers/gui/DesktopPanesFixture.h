// The browser panes under a window manager that lives as long as the test suite, for tests that send real
// input; skipped where xdotool or openbox is missing.
#pragma once

#include "BrowsePanesFixture.h"
#include "DesktopInput.h"
#include "app/helpers/CurrentPaths.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"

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
    // The tag store, the category tree and the current paths are the process's: no test leaves them behind.
    void TearDown() override
    {
        g_tagStore.Clear();
        ClearCategories();
        g_currentTagPath.clear();
        g_currentCategoryPath.clear();
        BrowsePanesFixture::TearDown();
    }
    // The program with the fixture's archive, its frame holding the display's focus.
    void StartOnDesktop()
    {
        StartWithArchive();
        Frame().SetSize(wxRect(0, 0, 1200, 900));
        ASSERT_TRUE(ActivateWindow(Frame()));
    }
    // On the desktop, the deposit list showing \Holiday (in its mode as it starts).
    void StartInHoliday()
    {
        ASSERT_NO_FATAL_FAILURE(StartOnDesktop());
        Deposits().ActivateRow(0);
        Pump();
    }
    // On the desktop, the deposit list showing \Holiday in `mode`.
    void StartInHoliday(ListViewMode mode)
    {
        ASSERT_NO_FATAL_FAILURE(StartInHoliday());
        Deposits().SetMode(mode);
        Pump();
    }

    static inline WindowManagerOnDisplay* s_windowManager = nullptr;
};
