#include "program/app/PelioApp.h"
#include "program/pictures/PelioDocument.h"

#include <filesystem>
#include <system_error>

#include <exempi/xmp.h>
#include <wx/docview.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "program/deposits/DepositCommands.h"
#include "program/archive/ArchiveCommands.h"
#include "program/archive/ArchiveLifecycle.h"
#include "app/archiveinfo/wx/ArchiveDialogs.h"
#include "app/dialogs/AboutDlg.h"
#include "app/editing/DepositEditing.h"
#include "app/external/ExternalEdits.h"
#include "app/options/wx/OptionsSheet.h"
#include "program/app/ExternalCopyOnWorker.h"
#include "program/app/ExternalEditsHost.h"
#include "app/helpers/EngineErrorText.h"
#include "app/helpers/wx/OpenUrl.h"
#include "app/settings/AppSettings.h"
#include "app/settings/OnlineServiceSettings.h"
#include "app/worker/ArchiveProgress.h"
#include "app/worker/WorkerHost.h"
#include "app/worker/wx/WxProgressTimer.h"
#include "app/worker/wx/WxUiDispatcher.h"
#include "program/frame/MainFrame.h"
#include "app/shell/BitmapPicture.h"
#include "app/shell/HelpCommand.h"
#include "app/shell/VersionCheck.h"
#include "app/shell/WindowTitle.h"
#include "app/shell/ArchiveChangingCommands.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/ArchiveVolume.h"
#include "imaging/Picture.h"
#include "online/ServiceSettings.h"
#include "online/WebServiceClient.h"
#include "platform/LanguageLibrary.h"
#include "platform/wx/LanguageStartup.h"
#include "platform/wx/ModalLoops.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kLowColourWarning = 298;
constexpr uint32_t kNewVersionQuestion = 228;
constexpr uint32_t kLatestVersionMessage = 229;
constexpr uint32_t kMemoryExceptionPrompt = 0xF023;
constexpr uint32_t kInvalidPathPrompt = 0xF121, kAccessDeniedPrompt = 0xF1A5, kDiskFullPrompt = 0xF122,
                   kFileGenericPrompt = 0xF1A1;
constexpr uint32_t kFileWord = 139;

// A class-library prompt by id, with %1 = "File"; the exception's own text when the library lacks it.
wxString PromptOrOwnText(uint32_t promptId, const char* ownText)
{
    wxString file = LoadResString(kFileWord);
    if (file.empty()) file = "File";
    wxString text = FormatResString(promptId, {WxArg(file)});
    return text.empty() ? wxString::FromUTF8(ownText) : text;
}

}  // namespace

CPelioApp::CPelioApp()
    : m_webClient(std::make_shared<WebServiceClient>()), m_pArchive(std::make_unique<ArchiveFileSystem>())
{
}

CPelioApp::~CPelioApp() { SetShellContext(nullptr); }

bool CPelioApp::OnInit()
{
    ++m_generation;
    m_startUpDone = false;
    SetShellContext(this);
    WatchModalLoops();
    SetAppName("cofrix");
    SetVendorName("TALWICK");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    m_docManager = std::make_unique<wxDocManager>();
    RegisterPictureDocTemplate(*this);
    if (!m_prompt) m_prompt = MakeDialogUserPrompt(nullptr);

    m_settings = std::make_unique<CAppSettings>();
    m_settings->LoadSettings();
    m_strOnlineHelpAddress = ToWx(m_settings->Store().GetString(kOptionsSection, u"OnlineHelpAddress", u""));
    // Both online clients read these; the web client takes them over now, the online-lock client at each open.
    SetServiceSettings(ReadOnlineServiceSettings(m_settings->Store()));
    m_webClient->LoadSettings();

    // A value outside the language table ends start-up without a message; a library that is missing or
    // damaged has shown its message, and without it there is no frame to build.
    std::string language = ToWx(m_settings->m_strUILanguage).utf8_string();
    if (LoadUiLanguageLibrary(language, m_dataFolder) != LanguageLoadResult::Loaded) return false;

    if (!xmp_init()) return false;
    m_xmpStarted = true;

    auto* frame = new CMainFrame(*this);
    if (!frame->LoadFrame()) {
        frame->Destroy();
        return false;
    }
    m_pMainFrame = frame;
    SetTopWindow(frame);
    frame->SetCloseWriter([this] { m_settings->SaveTextToolSettings(); });

    WorkerHooks hooks;
    hooks.showProgress = [this](int percent) {
        if (m_pMainFrame) m_pMainFrame->OnProgress(percent);
    };
    hooks.broadcastArchiveChanged = [this] { BroadcastUpdate(nullptr, kHintArchiveChanged, false); };
    // On the worker, with the engine still held: the reason of a failed write lives in that thread.
    hooks.describeFailure = [this](uint32_t id) { return ArchiveFailureText(*m_pArchive, id); };
    hooks.showFailure = [this](uint32_t id, const std::u16string& text) { ShowArchiveFailure(id, text); };
    hooks.writeFailureSaid = [this] { NoteArchiveFailureSaid(); };
    hooks.reportException = [this](std::exception_ptr error) {
        // The run is over whatever escaped it: a kind the report does not name gets the invalid-parameter text.
        try {
            ReportException(error);
        } catch (...) {
            Prompt().ResMessage(IDS_INVALID_PARAMETER, mb::kIconExclamation);
        }
    };
    m_dispatcher = std::make_unique<WxUiDispatcher>();
    m_worker = std::make_unique<WorkerHost>(*m_dispatcher, ArchiveProgress(*m_pArchive), std::move(hooks));
    m_progressTimer = std::make_unique<WxProgressTimer>(*m_worker);
    StartChangeFlush();
    Editing().RegisterOperations();
    m_externalEdits = std::make_unique<CExternalEditsHost>(frame, std::move(m_testLauncher),
                                                           std::move(m_testExternalPrompts),
                                                           m_externalTempBase.empty() ? TempFolderBase()
                                                                                      : m_externalTempBase);
    CopyExternalOpeningsOnWorker(*this);
    if (!m_promptFromCaller) m_prompt = MakeDialogUserPrompt(frame);
    frame->Bind(wxEVT_DESTROY, [this, frame](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == frame) m_pMainFrame = nullptr;
        event.Skip();
    });
    m_archives = std::make_unique<CArchiveLifecycle>(*this);
    m_archives->m_showProperties = ShowArchiveProperties;
    m_archives->m_askArchiveSpace = [this](ArchiveFileSystem& fs, wxWindow* parent) {
        return AskArchiveSpace(fs, parent,
                               [this](const wxString& text, long style) { return Prompt().Message(text, style); });
    };
    RegisterArchiveOperations(*this);
    BindCommands();

    // An archive named on the command line is kept for the archive commands, which open it.
    m_strCommandLineArchive.clear();
    for (int i = 1; i < argc; ++i)
        if (!argv[i].StartsWith("-")) {
            m_strCommandLineArchive = argv[i];
            break;
        }

    if (wxDisplayDepth() < 16) Prompt().ResMessage(kLowColourWarning, mb::kIconExclamation);
    frame->Show();
    UpdateWindowTitle();
    frame->WhenPlaced([this] { StartUpOverFrame(); });
    return true;
}

void CPelioApp::StartUpOverFrame()
{
    // Copies an ended run could not bring home are the user's to keep or delete, before anything else runs.
    m_externalEdits->OfferStaleCopies(Prompt());
    OpenCommandLineArchive(*this);

    std::time_t now = std::time(nullptr);
    if (IsVersionCheckDue(m_settings->LastCheckTime(now), now)) StartVersionCheck(false);
    m_startUpDone = true;
}

int CPelioApp::OnExit()
{
    // The version check's thread ends before anything it could reach goes away.
    if (m_versionCheck) m_versionCheck->Abandon();
    m_versionCheck.reset();
    ++m_generation;
    // The worker has ended before the settings, the external edits and the archive are written back.
    m_progressTimer.reset();
    m_changeTimer.reset();
    m_signalCloseTimer.reset();
    if (m_worker) m_worker->Shutdown();
    // Edits of other programs, tags and categories and the archive itself are written before the settings
    // (which keep the recent archives) and while the XMP toolkit still runs; the frame's close has done so
    // already, while it could own the questions, unless the frame went some other way.
    CloseArchiveAtExit();
    m_archives.reset();
    if (m_settings) m_settings->SaveSettings();
    if (m_xmpStarted) xmp_terminate();
    m_xmpStarted = false;
    m_externalEdits.reset();
    m_webClient->m_connected = false;
    m_editing.reset();
    m_worker.reset();
    m_dispatcher.reset();
    m_docManager.reset();
    return wxApp::OnExit();
}

bool CPelioApp::LoadLanguageLibrary(const std::string& fileName)
{
    std::string error;
    std::string folder = m_dataFolder.empty() ? GetProgramDataFolder() : m_dataFolder;
    if (LoadLanguageLibraryFile(folder, fileName, error)) return true;
    ShowMessageText(wxString("Load language resource fail: ") + wxString::FromUTF8(fileName), mb::kOk);
    return false;
}

CDepositEditing& CPelioApp::Editing() {
  if (!m_editing) m_editing = std::make_unique<CDepositEditing>(*this);
  return *m_editing;
}

wxWindow* CPelioApp::MainWindow() const { return m_pMainFrame; }

CExternalEdits& CPelioApp::ExternalEdits() { return m_externalEdits->Edits(); }

void CPelioApp::SetExternalTools(std::unique_ptr<Launcher> launcher, std::unique_ptr<ExternalPrompts> prompts,
                                 std::string tempBase)
{
    m_testLauncher = std::move(launcher);
    m_testExternalPrompts = std::move(prompts);
    m_externalTempBase = std::move(tempBase);
}

void CPelioApp::OnActivateProgram(bool active)
{
    // The questions this asks take the focus and give it back; one round at a time, never beside a running
    // worker, which holds the archive.
    static bool checking = false;
    if (!active || checking || !m_externalEdits || !m_pArchive->IsOpen() || (m_worker && m_worker->IsBusy())) return;
    if (m_externalEdits->Edits().Records().empty()) return;
    checking = true;
    m_externalEdits->Edits().CheckExternalEdits(*m_pArchive, m_pArchive->archivePath);
    if (m_pArchive->Flush()) m_externalEdits->Edits().MarkFlushed(m_pArchive->archivePath);
    checking = false;
}

void CPelioApp::OnOptions()
{
    COptionsSheet sheet(*m_settings, [this](int tabs) {
        if (m_pMainFrame) m_pMainFrame->EnableMdiTabs(tabs != 0);
    }, m_pMainFrame);
    sheet.DoModal();
}

bool CPelioApp::IsArchiveOpen() const { return m_pArchive->IsOpen(); }

bool CPelioApp::CreateNewArchive()
{
    if (m_pArchive->IsOpen()) return true;
    if (!m_archives || !m_archives->CreateArchive(nullptr)) return false;
    UpdateWindowTitle();
    BroadcastUpdate(nullptr, kHintArchiveChanged, false);
    return true;
}

bool CPelioApp::IsArchiveReadOnly() const { return m_pArchive->IsOpen() && m_pArchive->volume->readOnly; }

int CPelioApp::FilterEvent(wxEvent& event)
{
    // Whichever pane or button asks, a command that would change a read-only archive is disabled and not run.
    const wxEventType type = event.GetEventType();
    if ((type == wxEVT_UPDATE_UI || type == wxEVT_MENU) && CommandChangesArchive(event.GetId()) && IsArchiveReadOnly()) {
        if (type == wxEVT_UPDATE_UI) static_cast<wxUpdateUIEvent&>(event).Enable(false);
        return Event_Processed;
    }
    // The saves belong to a picture tab: without one, whichever pane asks, there is nothing to save.
    const int id = event.GetId();
    if (type == wxEVT_UPDATE_UI && (id == ID_FILE_SAVE || id == ID_FILE_SAVE_AS || id == ID_RIBBON_SAVE_DEPOSIT) &&
        (!m_pMainFrame || !m_pMainFrame->GetActiveChild())) {
        static_cast<wxUpdateUIEvent&>(event).Enable(false);
        return Event_Processed;
    }
    return Event_Skip;
}

void CPelioApp::BroadcastUpdate(IArchiveView* sender, UpdateHint hint, bool listsOnly)
{
    if (!m_pMainFrame) return;
    NoteArchiveChange();
    m_broadcast.Broadcast(sender, hint, listsOnly);
}

void CPelioApp::UpdateWindowTitle()
{
    if (!m_pMainFrame) return;
    std::u16string name = ProgramNameFromPath(FromWx(wxStandardPaths::Get().GetExecutablePath()));
    std::u16string archive;
    bool encrypted = false, readOnly = false;
    if (m_pArchive->IsOpen()) {
        archive = m_pArchive->archiveName;
        const ArchiveVolume* volume = m_pArchive->volume.get();
        encrypted = volume && volume->headerCipher && !volume->headerCipher->key.empty();
        readOnly = volume && volume->readOnly;
    }
    m_pMainFrame->SetTitle(ToWx(MakeWindowTitle(name, archive, encrypted, readOnly)));
}

bool CPelioApp::CloseAllDocuments()
{
    if (!m_docManager) return true;
    // Every question comes first: a Cancel leaves every document open and stops the caller.
    for (wxDocument* document : m_docManager->GetDocumentsVector())
        if (document->IsModified() && !document->OnSaveModified()) return false;
    if (m_pMainFrame) m_pMainFrame->Freeze();
    bool closed = m_docManager->CloseDocuments(true);
    if (m_pMainFrame) m_pMainFrame->Thaw();
    return closed;
}

void CPelioApp::DiscardAllDocuments()
{
    if (!m_docManager) return;
    for (wxDocument* document : m_docManager->GetDocumentsVector()) document->Modify(false);
    m_docManager->CloseDocuments(true);
}

void CPelioApp::OnFileSaveAll()
{
    if (!m_docManager) return;
    for (wxDocument* document : m_docManager->GetDocumentsVector())
        if (document->IsModified() && !document->OnSaveModified()) return;
}

void CPelioApp::ReportException(std::exception_ptr exception)
{
    wxString text;
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc& error) {
        text = PromptOrOwnText(kMemoryExceptionPrompt, error.what());
    } catch (const std::filesystem::filesystem_error& error) {
        text = wxString::FromUTF8(error.what());
    } catch (const std::system_error& error) {
        // A file error with no text of its own is named by its cause.
        text = wxString::FromUTF8(error.what());
        if (text.empty()) {
            std::errc cause = std::errc(error.code().value());
            uint32_t prompt = cause == std::errc::no_such_file_or_directory ? kInvalidPathPrompt
                              : cause == std::errc::permission_denied         ? kAccessDeniedPrompt
                              : cause == std::errc::no_space_on_device        ? kDiskFullPrompt
                                                                               : kFileGenericPrompt;
            text = PromptOrOwnText(prompt, "");
        }
    } catch (const std::invalid_argument&) {
        text = LoadResString(IDS_INVALID_PARAMETER);
    }
    Prompt().Message(text, mb::kIconExclamation);
}

std::unique_ptr<CPicture> CPelioApp::LoadBitmapImage(uint16_t bitmapId, bool withAlpha)
{
    return LoadBitmapPicture(bitmapId, withAlpha);
}

void CPelioApp::WaitForWorkerBeforeExit()
{
    if (m_worker) m_worker->StopAndWait();
}

void CPelioApp::CloseArchiveAtExit()
{
    if (m_archives) m_archives->CloseAtExit();
}

void CPelioApp::WriteApplicationLook(int lookId)
{
    if (m_settings) m_settings->WriteApplicationLook(lookId);
}

void CPelioApp::OpenOnlineHelp() { OpenUrlInBrowser(FromWx(m_strOnlineHelpAddress)); }

void CPelioApp::OnAppAbout()
{
    CAboutDlg dialog(m_pMainFrame);
    dialog.m_showAgreement = [this] {
        if (m_pMainFrame) m_pMainFrame->HtmlHelp(1, kHelpShowContext);
    };
    if (m_aboutHook) m_aboutHook(dialog);
    dialog.DoModal();
}

void CPelioApp::OnOpenInNewWindow() { m_settings->m_bOpenInNewWnd = m_settings->m_bOpenInNewWnd ? 0 : 1; }

void CPelioApp::OnCheckVersion()
{
    if (!m_versionCheck) StartVersionCheck(true);
}

void CPelioApp::StartVersionCheck(bool onRequest)
{
    unsigned generation = m_generation;
    m_versionCheck = std::make_unique<CVersionCheckThread>(
        m_webClient, [this, generation, onRequest](const VersionCheckOutcome& outcome) {
            CallAfter([this, generation, onRequest, outcome] {
                if (generation == m_generation) OnVersionCheckDone(outcome, onRequest);
            });
        });
}

void CPelioApp::OnVersionCheckDone(const VersionCheckOutcome& outcome, bool onRequest)
{
    m_versionCheck.reset();  // its thread has delivered and ends now
    if (!outcome.checked) return;
    if (!onRequest) m_settings->WriteLastCheckTime(std::time(nullptr));
    if (!outcome.newer) {
        if (onRequest) Prompt().ResMessage(kLatestVersionMessage, mb::kOk);
        return;
    }
    if (!onRequest && !outcome.mandatory) return;
    if (Prompt().ResMessage(kNewVersionQuestion, mb::kYesNo, {WxArg(wxString::FromUTF8(outcome.latestVersion))}) ==
        IDYES)
        OpenUrlInBrowser(FromWx(wxString::FromUTF8(outcome.downloadUrl)));
}

void CPelioApp::BindCommands()
{
    auto command = [this](int id, std::function<void()> run, std::function<bool()> enabled) {
        Bind(wxEVT_MENU, [run](wxCommandEvent&) { run(); }, id);
        Bind(wxEVT_UPDATE_UI, [enabled](wxUpdateUIEvent& event) { event.Enable(enabled()); }, id);
    };
    auto always = [] { return true; };
    BindDepositCommands(*this);
    // The application object outlives its frames; its handlers are bound once.
    if (m_commandsBound) return;
    m_commandsBound = true;
    command(ID_APP_ABOUT, [this] { OnAppAbout(); }, always);
    command(ID_APP_EXIT, [this] {
        if (m_pMainFrame) m_pMainFrame->Close();
    }, always);
    command(ID_CHECK_VERSION, [this] { OnCheckVersion(); }, [this] { return !m_versionCheck; });
    command(ID_OPTIONS, [this] { OnOptions(); }, always);
    BindEditCommands(*this);
    BindArchiveCommands(*this);
    Bind(wxEVT_ACTIVATE_APP, [this](wxActivateEvent& event) {
        bool active = event.GetActive();
        CallAfter([this, active] { OnActivateProgram(active); });
        event.Skip();
    });
    command(ID_WINDOW_CLOSEALL, [this] { OnWindowCloseAll(); }, always);
    command(ID_FILE_SAVE_ALL, [this] { OnFileSaveAll(); }, always);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnOpenInNewWindow(); }, ID_OPEN_IN_NEW_WINDOW);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Check(m_settings->m_bOpenInNewWnd != 0); },
         ID_OPEN_IN_NEW_WINDOW);
    // New File and Open File need an open archive and the picture document's template, and they read the
    // archive: never beside a worker.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFileNew(); }, ID_FILE_NEW);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFileOpen(); }, ID_FILE_OPEN);
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            event.Enable(IsArchiveOpen() && m_pPictureTemplate != nullptr && m_worker && !m_worker->IsBusy());
        }, id);
}
