// A wx application without a frame, for tests of single windows: started once per test program, with the
// English library (or the one COFRIX_TEST_LIBRARY names, for German screenshots) as the resource source.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "platform/LanguageLibrary.h"

struct WxLibraryEnvironment : ::testing::Environment {
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "cofrix_window_tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
        wxTheApp->CallOnInit();
        std::string error;
        const char* library = std::getenv("COFRIX_TEST_LIBRARY");
        ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, library ? library : "cofrixENU.dll", error)) << error;
    }
    void TearDown() override { wxEntryCleanup(); }
};
