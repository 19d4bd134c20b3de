// One CPelioApp for the whole test program, started and ended by each test with its own configuration
// folder, language and scripted user prompt.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "ScriptedUserPrompt.h"
#include "tests/app/support/WaitLimit.h"
#include "app/external/ExternalPrompts.h"
#include "app/external/Launcher.h"
#include "program/frame/MainFrame.h"
#include "program/app/PelioApp.h"
#include "platform/wx/ResourceDialog.h"

inline CPelioApp& App() { return *static_cast<CPelioApp*>(wxTheApp); }

// Starts nothing; remembers what it was asked to open when given a list.
struct RecordingLauncher : Launcher {
    std::vector<std::string>* opened = nullptr;
    RecordingLauncher() = default;
    explicit RecordingLauncher(std::vector<std::string>* list) : opened(list) {}
    LaunchResult OpenWithDefault(const std::string& path, std::string&) override
    {
        if (opened) opened->push_back(path);
        return LaunchResult::Started;
    }
    LaunchResult OpenWithChosen(const std::string& path, std::string& error) override
    {
        return OpenWithDefault(path, error);
    }
    bool WouldRun(const std::string&) override { return false; }
};

// The whole content of a file ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs pending events and idle handlers (deferred deletions included) a few times.
inline void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// Handles events until the worker has ended and its follow-up ran (a failure at the suite's wait limit).
void WaitForWorker();

// The modal dialog that is running, when it is a T.
template <class T>
T* FindModalDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<T*>(window); dialog && dialog->IsModal()) return dialog;
    return nullptr;
}

// A click on the dialog's button `id`, sent as the button sends it.
inline void Click(CResourceDialog& dialog, int id)
{
    wxWindow* button = dialog.GetDlgItem(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

class AppFixture : public ::testing::Test {
protected:
    std::filesystem::path m_configHome;
    CScriptedUserPrompt* m_prompt = nullptr;
    bool m_running = false;
    bool m_externalToolsGiven = false;
    // The next start asks through the program's own dialogs, not the scripted prompt: the one road on which
    // the questions meet the real windows.
    bool m_dialogPrompts = false;
    // Sees the scripted prompt before the start asks anything.
    std::function<void(CScriptedUserPrompt&)> m_beforeStart;
    std::vector<wxString> m_loadFailures;

    void SetUp() override;
    void TearDown() override;

    std::filesystem::path ConfigFile() const { return m_configHome / "TALWICK" / "cofrix.conf"; }
    // Writes the configuration file before the start; empty `language` leaves the value out.
    void WriteConfig(const std::string& body);
    // Where this test's copies for other programs go (under its own temporary folder).
    std::filesystem::path ExternalBase() const { return m_configHome.parent_path() / "runtime"; }
    // The launcher and questions of other programs for the next start; the desktop's own otherwise.
    void UseExternalTools(std::unique_ptr<Launcher> launcher, std::unique_ptr<ExternalPrompts> prompts);
    // Starts the application; its result is the start-up's.
    bool Start(const std::string& dataFolder = {});
    // Closes the frame as the user would and runs the exit.
    void Stop();
    CMainFrame& Frame() { return *App().GetMainFrame(); }
    // Sends a command to the frame as a ribbon button does; true when something handled it.
    bool Command(int id);
    // Runs the command from inside the event loop and lets `inside` drive the modal dialog it opens.
    void CommandWithModal(int id, std::function<void()> inside);
};
