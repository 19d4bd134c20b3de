/*
 * Runs the real application object inside a Google Test program. The environment opens one
 * wxWidgets session for the whole run, and within it the fixture takes the application through
 * OnInit and OnExit for each start, with a temporary config folder per test. Prompts, external
 * tools and the data folder must be handed over before OnInit. No main loop runs, so the waits
 * here pump events themselves until a condition holds or a deadline passes.
 */
#include "AppTestEnvironment.h"

#include <chrono>

#include "app/worker/WorkerHost.h"

#include <cstdlib>
#include <unistd.h>

#include <wx/init.h>

#include "platform/wx/LanguageStartup.h"
#include "platform/wx/RibbonCommandBar.h"

namespace {

// Turns a wxWidgets assertion into a test failure at the asserting line, so no dialog holds up the
// run.
void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line) << function.utf8_str().data() << ": " << condition.utf8_str().data()
                                                 << " " << message.utf8_str().data();
}

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "app_frame_tests";
        static char* argv[] = {name, nullptr};
        wxSetAssertHandler(FailOnAssert);
        // The instance must be set before wxEntryStart, which uses it. wxEntryStart doesn't call
        // OnInit; that is left to each Start.
        wxApp::SetInstance(new CPelioApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
    }
    void TearDown() override { wxEntryCleanup(); }
};

const auto* g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

void AppFixture::SetUp()
{
    char pattern[] = "/tmp/cofrix-app-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // A folder that does not exist yet: start-up makes it.
    m_configHome = std::filesystem::path(pattern) / "config";
    setenv("XDG_CONFIG_HOME", m_configHome.c_str(), 1);
    SetLanguageLoadFailureReporter([this](const wxString& message) { m_loadFailures.push_back(message); });
}

void AppFixture::WriteConfig(const std::string& body)
{
    std::filesystem::create_directories(ConfigFile().parent_path());
    std::ofstream(ConfigFile()) << body;
}

void AppFixture::UseExternalTools(std::unique_ptr<Launcher> launcher, std::unique_ptr<ExternalPrompts> prompts)
{
    std::filesystem::create_directories(ExternalBase());
    App().SetExternalTools(std::move(launcher), std::move(prompts), ExternalBase().string());
    m_externalToolsGiven = true;
}

bool AppFixture::Start(const std::string& dataFolder)
{
    // A test never sweeps the copies of the user's own runs.
    if (!m_externalToolsGiven) UseExternalTools(nullptr, nullptr);
    // The tools given hold for one start only; the next start without new ones gets the empty
    // defaults again.
    m_externalToolsGiven = false;
    if (m_dialogPrompts) {
        m_prompt = nullptr;
        App().SetUserPrompt(nullptr);
    } else {
        auto prompt = std::make_unique<CScriptedUserPrompt>();
        m_prompt = prompt.get();
        // The last moment to script answers before start-up can ask: the prompt is moved into the
        // application next, and m_prompt remains as a plain pointer to it.
        if (m_beforeStart) m_beforeStart(*prompt);
        App().SetUserPrompt(std::move(prompt));
    }
    App().SetDataFolder(dataFolder);
    bool started = App().OnInit();
    // Set even if OnInit failed, so that Stop still calls OnExit.
    m_running = true;
    // What start-up asks and opens waits for the frame's map, which comes with the display's events.
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + WaitLimit();
    while (started && !App().IsStartUpDone() && std::chrono::steady_clock::now() < until) {
        wxTheApp->Yield(true);
        Pump();
        wxMilliSleep(5);
    }
    EXPECT_TRUE(!started || App().IsStartUpDone())
        << "the frame was never mapped: " << WaitRanOut(std::chrono::steady_clock::now() - start).message();
    Pump();
    return started;
}

void AppFixture::Stop()
{
    if (!m_running) return;
    // Cleared first, so the call from TearDown does nothing after a test's own Stop.
    m_running = false;
    if (CMainFrame* frame = App().GetMainFrame()) frame->Close(true);
    // A closed frame is destroyed later, by event processing, so the check below needs this pump.
    Pump();
    EXPECT_EQ(App().GetMainFrame(), nullptr);
    App().OnExit();
}

void AppFixture::TearDown()
{
    Stop();
    SetLanguageLoadFailureReporter({});
    std::error_code ignored;
    std::filesystem::remove_all(m_configHome.parent_path(), ignored);
}

bool AppFixture::Command(int id)
{
    return SendRibbonCommand(&Frame(), id, nullptr);
}

void AppFixture::CommandWithModal(int id, std::function<void()> inside)
{
    // The dialog's own modal loop runs `inside`; a dialog still open after a few seconds is ended, so a
    // failing test cannot hang.
    wxTheApp->CallAfter(inside);
    // Command blocks while the dialog is open, so the callback and this timer must both be set up
    // before it. The timer is local and stops when the function returns.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        if (auto* dialog = FindModalDialog<wxDialog>()) dialog->EndModal(-99);
    });
    guard.StartOnce(5000);
    Command(id);
}

void WaitForWorker()
{
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + WaitLimit();
    // Pumps at least once before looking at the worker, so events already waiting are handled
    // first.
    do {
        Pump();
        wxMilliSleep(5);
    } while (App().Worker().IsBusy() && std::chrono::steady_clock::now() < until);
    EXPECT_FALSE(App().Worker().IsBusy()) << "the worker is still busy: "
                                          << WaitRanOut(std::chrono::steady_clock::now() - start).message();
    Pump();
}
