// The application object: start-up and exit, the settings it holds, the one archive file system, the
// broadcast to the views, the window title and the commands of the program as a whole.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/deposits/ChangeFlush.h"
#include "app/dialogs/UserPrompt.h"
#include "app/shell/ShellContext.h"
#include "app/shell/ViewBroadcast.h"

class ArchiveFileSystem;
class CArchiveLifecycle;
class CAboutDlg;
class CAppSettings;
class CDepositEditing;
class CExternalEdits;
class CExternalEditsHost;
class ExternalPrompts;
class Launcher;
class WorkerHost;
class WxProgressTimer;
class WxUiDispatcher;
class CMainFrame;
class CPicture;
class CVersionCheckThread;
class WebServiceClient;
class wxDocManager;
class wxDocument;
class wxDocTemplate;
class wxTimer;
struct VersionCheckOutcome;

class CPelioApp : public wxApp, public ShellContext {
public:
    CPelioApp();
    ~CPelioApp() override;

    // Start-up; false ends the program. Exit writes everything back.
    bool OnInit() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;

    // Makes the named library of the data folder the resource source; a failure shows the load failure
    // message. False when it did not load.
    bool LoadLanguageLibrary(const std::string& fileName);

    void BroadcastUpdate(IArchiveView* sender, UpdateHint hint, bool listsOnly = false) override;
    void UpdateWindowTitle();
    // Asks about every modified document, then closes them all; false when the user cancelled, and then
    // nothing was closed.
    bool CloseAllDocuments();
    // Closes every document without a question, their changes lost: for a close that cannot be refused.
    void DiscardAllDocuments();
    // The message of an exception a command caught; rethrows kinds it does not report.
    // Call with the exception a catch block holds.
    void ReportException(std::exception_ptr exception);
    // A bitmap of the language library as a picture; null when the library lacks it.
    std::unique_ptr<CPicture> LoadBitmapImage(uint16_t bitmapId, bool withAlpha) override;

    bool IsArchiveOpen() const override;
    bool CreateNewArchive() override;
    bool IsArchiveReadOnly() const;  // open without write access, or after a failed write: nothing may change it
    // A picture deposit as a picture document; anything else opens in its external program (null then).
    wxDocument* OpenDeposit(const std::u16string& archivePath) override;
    void ShowInPropertiesPane(const std::u16string& archivePath) override;
    void ItemRenamed(const std::u16string& from, const std::u16string& to) override;
    void ItemMoved(const std::u16string& from, const std::u16string& to) override;
    bool WritePropertiesEdit() override;
    // The deposit before or after the one last opened from the deposit list.
    wxDocument* OpenPreviousDeposit();
    wxDocument* OpenNextDeposit();
    ArchiveFileSystem& GetArchive() override { return *m_pArchive; }
    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    wxWindow* MainWindow() const override;
    CViewBroadcast& Broadcast() override { return m_broadcast; }
    wxEvtHandler& Commands() override { return *this; }
    wxDocManager* GetDocManager() const { return m_docManager.get(); }
    IUserPrompt& Prompt() override { return *m_prompt; }
    // Tests answer the questions themselves.
    void SetUserPrompt(std::unique_ptr<IUserPrompt> prompt)
    {
        m_prompt = std::move(prompt);
        m_promptFromCaller = m_prompt != nullptr;  // none: the real dialogs again
    }
    // The folder the language libraries are read from; empty: the program's data folder.
    void SetDataFolder(const std::string& folder) { m_dataFolder = folder; }
    // Sees the About box before it runs (tests drive it).
    void SetAboutHook(std::function<void(CAboutDlg&)> hook) { m_aboutHook = std::move(hook); }
    const wxString& GetCommandLineArchive() const { return m_strCommandLineArchive; }

    // Opening, closing and creating archives; valid while the frame exists.
    CArchiveLifecycle& Archives() { return *m_archives; }
    // Deposits opened in other programs; valid while the frame exists.
    CExternalEdits& ExternalEdits();
    // Tests replace the desktop's launcher and questions and the folder the copies go under; before OnInit.
    void SetExternalTools(std::unique_ptr<Launcher> launcher, std::unique_ptr<ExternalPrompts> prompts,
                          std::string tempBase);
    // Returning to the program brings the changes of copies open elsewhere home, after asking.
    void OnActivateProgram(bool active);
    void OnOptions();

    // The settings, loaded at start-up and written at exit; valid from the start of OnInit.
    CAppSettings& Settings() override { return *m_settings; }
    // The archive worker; valid while the frame exists.
    WorkerHost& Worker() override { return *m_worker; }
    CDepositEditing& Editing() override;
    // Stops a running worker and waits for its end before anything is written back.
    void WaitForWorkerBeforeExit();
    // The exit's writing and its questions (other programs' changes, tags, categories, the archive), while the
    // frame still exists to own the questions.
    void CloseArchiveAtExit();
    void WriteApplicationLook(int lookId);
    // A change was made in the window: it reaches the disk within the checkpoint interval. Every broadcast
    // notes one, so each command's changes are covered.
    void NoteArchiveChange();
    // What the open itself made (its broadcasts, the stores it loaded) is nothing to write.
    void ForgetArchiveChanges();
    // Tests give the flush their own clock and interval; before OnInit.
    void SetChangeFlushRule(const ImportCheckpointRule& rule) { m_changeFlushRule = rule; }
    const ImportCheckpointRule& ChangeFlushRule() const { return m_changeFlushRule; }
    bool ChangesPending() const;
    // SIGTERM, SIGHUP and SIGINT: every open question ends unanswered, the archive is closed as Exit closes it,
    // without a question (copies open in other programs stay for the next start, as after a crash), and the
    // program ends.
    void CloseOnSignal();
    // A signal's close has begun. Any thread: work that only a close may cut short asks it between its units.
    bool ClosingOnSignal() const { return m_signalClosing.load(); }
    wxString OnlineHelpAddress() const { return m_strOnlineHelpAddress; }
    void OpenOnlineHelp();

    // Commands of the application.
    void OnAppAbout();
    void OnCheckVersion();
    void OnWindowCloseAll() { CloseAllDocuments(); }
    void OnOpenInNewWindow();
    void OnFileSaveAll();
    // A new picture (the chooser's picture kind) and a deposit opened from the archive's open dialog.
    void OnFileNew();
    void OnFileOpen();

    // The start-up's questions, the open of the archive named on the command line (begun) and the version check
    // come once the frame is placed on the screen; true from then on.
    bool IsStartUpDone() const { return m_startUpDone; }
    // The version check at start-up, running off the UI thread; null once it has ended.
    bool IsStartupCheckRunning() const { return m_versionCheck != nullptr; }

    std::shared_ptr<WebServiceClient> m_webClient;
    std::unique_ptr<ArchiveFileSystem> m_pArchive;
    CViewBroadcast m_broadcast;
    wxDocTemplate* m_pPictureTemplate = nullptr;  // registered by the picture document

    wxString m_strOnlineHelpAddress;

private:
    void StartChangeFlush();
    CChangeFlush::Outcome FlushChanges();
    // The writer of a flush is done: a failure of its writes is said, once.
    void ChangesWritten();
    void SayFlushFailed(ArchiveFileSystem& fs);
    // After a failed write: the archive read only in the window, reading what the disk holds; true when it
    // turned so now.
    bool TakeNoMoreChanges(ArchiveFileSystem& fs);
    bool HasUnflushedExternalEdits(const std::u16string& archivePath);
    // The close CloseOnSignal began, once the stack is back in the main loop and no worker runs.
    void FinishCloseOnSignal();
    // A failed change's message (`text` as made where it failed, or empty for string `id`); a failed write is
    // said once, not again by the flushes it makes fail.
    void ShowArchiveFailure(uint32_t id, const std::u16string& text);
    // A failed write that left the archive needing its journal was told to the user: later flushes say nothing.
    void NoteArchiveFailureSaid();
    // What start-up asks and opens once the window manager has placed the frame, so each box stands over it.
    void StartUpOverFrame();
    void StartVersionCheck(bool onRequest);
    void OnVersionCheckDone(const VersionCheckOutcome& outcome, bool onRequest);
    void BindCommands();

    CMainFrame* m_pMainFrame = nullptr;
    std::unique_ptr<wxDocManager> m_docManager;
    std::unique_ptr<IUserPrompt> m_prompt;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<WxUiDispatcher> m_dispatcher;
    std::unique_ptr<WorkerHost> m_worker;
    std::unique_ptr<CDepositEditing> m_editing;
    std::unique_ptr<WxProgressTimer> m_progressTimer;
    std::unique_ptr<CVersionCheckThread> m_versionCheck;
    std::unique_ptr<CExternalEditsHost> m_externalEdits;
    std::unique_ptr<CArchiveLifecycle> m_archives;
    std::unique_ptr<Launcher> m_testLauncher;
    std::unique_ptr<ExternalPrompts> m_testExternalPrompts;
    std::string m_externalTempBase;
    std::vector<std::unique_ptr<CVersionCheckThread>> m_finishedChecks;
    bool m_xmpStarted = false;
    bool m_startUpDone = false;
    bool m_promptFromCaller = false;
    bool m_commandsBound = false;
    std::string m_dataFolder;
    wxString m_strCommandLineArchive;
    std::function<void(CAboutDlg&)> m_aboutHook;
    ImportCheckpointRule m_changeFlushRule;
    std::unique_ptr<CChangeFlush> m_changeFlush;
    std::unique_ptr<wxTimer> m_changeTimer;
    bool m_flushFailureShown = false;  // one message per run of failed flushes
    std::atomic<bool> m_signalClosing{false};
    std::unique_ptr<wxTimer> m_signalCloseTimer;
    unsigned m_generation = 0;  // a start-up's callbacks never reach the next one (tests start several)
};

wxDECLARE_APP(CPelioApp);
