// Shared pieces of the wxWidgets tests: the application object, the test library, and driving a modal
// dialog from inside its own event loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <wx/button.h>
#include <wx/timer.h>

#include "layer.h"
#include "platform/LanguageLibrary.h"
#include "platform/wx/ResourceDialog.h"

// Makes the resource-layer test library current.
inline void UseLayerFixture()
{
    std::string error;
    ASSERT_TRUE(LoadLanguageLibraryFile(LAYER_FIXTURE_DIR, "layer.dll", error)) << error;
}

// Runs `action` once the dialog's modal loop is running; a dialog that is still open after a few
// seconds is ended with -99 so a failing test cannot hang.
inline int RunModal(CResourceDialog& dialog, std::function<void()> action)
{
    dialog.CallAfter(action);
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
        if (dialog.IsModal()) dialog.EndModal(-99);
    });
    guard.StartOnce(5000);
    return dialog.DoModal();
}

inline void ClickButton(wxWindow* host, int id)
{
    wxWindow* button = host->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

inline void PressKey(wxWindow* dialog, int keyCode)
{
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = keyCode;
    event.SetEventObject(dialog);
    dialog->ProcessWindowEvent(event);
}
