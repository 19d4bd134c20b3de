#include "program/archive/ArchiveLifecycle.h"

#include "app/helpers/CurrentPaths.h"
#include "app/editing/DepositEditing.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include <wx/filename.h>

#include "app/archive/ArchiveFileProbe.h"
#include "app/archive/HeaderClass.h"
#include "app/archive/OpenFailureMessage.h"
#include "app/archive/wx/SecretText.h"
#include "program/archive/DocumentStrings.h"
#include "program/deposits/DepositCommands.h"
#include "app/dialogs/OnlinePasswordDlg.h"
#include "app/dialogs/OnlineRequestBox.h"
#include "app/external/ExternalEdits.h"
#include "program/frame/MainFrame.h"
#include "app/helpers/EngineErrorText.h"
#include "app/helpers/SizeText.h"
#include "program/app/PelioApp.h"
#include "app/settings/AppSettings.h"
#include "app/worker/WorkerContext.h"
#include "app/worker/WorkerHost.h"
#include "browsers/output/wx/OutputWnd.h"
#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/maintenance/CrossLinkRepair.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"
#include "engine/volume/PasswordNormalize.h"
#include "online/OnlineLockClient.h"
#include "pictures/find/SidecarTextCache.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "platform/wx/PromptDlg.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/RibbonBuilder.h"
#include "resources/resource.h"

namespace {

// The archive's file as one absolute name, links resolved as far as the file exists: the recent list and
// the records of copies must name it from any folder.
wxString CanonicalArchivePath(const wxString& path)
{
    std::error_code error;
    const std::filesystem::path name(path.utf8_string());
    std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    return error || canonical.empty() ? path : wxString::FromUTF8(canonical.string());
}

constexpr uint32_t kCreateNewArchiveTitle = 299;
constexpr uint32_t kAuthenticateFailed = 387, kCannotCreateArchive = 543;
constexpr uint32_t kCannotOpenArchive = 244, kNotArchiveFormat = 467, kUnknownVersion = 506;
constexpr uint32_t kCannotConnectServer = 480;
constexpr uint32_t kAuthenticating = 530;
constexpr uint32_t kCrossLinkFound = 545, kWrongFolderStructure = 546, kLostClustersFound = 552;
constexpr uint32_t kUninitializedArchive = 548, kConfirmNewArchive = 520;
constexpr uint64_t kOpenCheckCount = 3;  // cross links, folder structure, lost clusters
// Units of the bar per check, so that a repair inside a check moves it too.
constexpr uint64_t kUnitsPerCheck = 100;

bool IsOnlineType(uint8_t type) { return type == kAuthOnlineOpen || type == kAuthOnlineLock; }

// A pause before each record of the open's cross-link repair, for the real runs that send a signal in the middle
// of it (a repair otherwise ends in milliseconds): COFRIX_TEST_REPAIR_PAUSE_MS. None when unset.
std::chrono::milliseconds RepairPauseForTests()
{
    const char* value = std::getenv("COFRIX_TEST_REPAIR_PAUSE_MS");
    return std::chrono::milliseconds(value ? std::strtol(value, nullptr, 10) : 0);
}

}  // namespace

CArchiveLifecycle::CArchiveLifecycle(CPelioApp& app) : m_app(app)
{
    m_recent.Load(app.Settings().Store());
    m_onlinePassword = [this](OnlineLockClient& client, wxString& password, std::string& checkCode) {
        COnlinePasswordDlg dialog(
            client, [this](const wxString& text, long style) { return m_app.Prompt().Message(text, style); },
            m_app.GetMainFrame());
        dialog.m_strTitle = LoadResString(IDS_INPUT_OPEN_PASSWORD);
        const bool given = dialog.DoModal() == IDOK;
        if (given) {
            WipeWxString(password);
            password = dialog.m_strPassword;
            checkCode = dialog.m_strCheckCode.utf8_string();
        }
        WipeWxString(dialog.m_strPassword);
        return given;
    };
}

CArchiveLifecycle::~CArchiveLifecycle() = default;

void CArchiveLifecycle::WaitCursor(int delta)
{
    if (CMainFrame* frame = m_app.GetMainFrame()) frame->OnWaitCursor(delta);
}

void CArchiveLifecycle::ShowAuthenticationFailure(const std::string& code, uint32_t generalMessage)
{
    IUserPrompt& prompt = m_app.Prompt();
    if (uint32_t id = ArchiveOpenFailure(code)) prompt.ResMessage(id, mb::kIconExclamation);
    prompt.ResMessage(generalMessage, mb::kIconExclamation);
}

void CArchiveLifecycle::OpenDocumentFile(const wxString& name, std::function<void(bool opened)> done)
{
    const wxString path = CanonicalArchivePath(name);
    if (!done) done = [](bool) {};
    if (m_app.Worker().IsBusy()) return done(false);
    ArchiveFileSystem& fs = m_app.GetArchive();
    if (fs.IsOpen() && !CloseArchive()) return done(false);
    IUserPrompt& prompt = m_app.Prompt();
    const std::u16string archivePath = FromWx(path);

    const ArchiveProbe probe = ProbeArchiveFile(archivePath);
    switch (probe.result) {
    case ProbeResult::kNoFile:
    case ProbeResult::kUnreadable:
        return done(false);
    case ProbeResult::kInUse:
        prompt.ResMessage(IDS_ARCHIVE_IN_USE, mb::kIconExclamation, {WxArg(path)});
        return done(false);
    case ProbeResult::kEmpty: {
        if (prompt.ResMessage(kUninitializedArchive, mb::kYesNo | mb::kIconQuestion) != IDYES) return done(false);
        const bool created = CreateArchive(&path);
        m_app.UpdateWindowTitle();
        m_app.BroadcastUpdate(nullptr, kHintArchiveChanged, false);
        return done(created);
    }
    case ProbeResult::kRead:
        break;
    }

    const HeaderClass header = ClassifyHeader(probe.header.data(), probe.headerLength);
    if (header.verdict == HeaderVerdict::kUnreadable) return done(false);
    if (header.verdict == HeaderVerdict::kNotArchive) {
        prompt.ResMessage(kNotArchiveFormat, mb::kIconExclamation);
        return done(false);
    }
    if (header.verdict == HeaderVerdict::kUnknownVersion) {
        prompt.ResMessage(kUnknownVersion, mb::kIconExclamation);
        return done(false);
    }

    OnlineLockClient client;
    client.m_volume = fs.volume.get();
    client.m_authType = header.authType;
    SecretWxString password;
    std::string checkCode;
    CMainFrame* frame = m_app.GetMainFrame();
    // The service's requests run off the window's thread, each with a please-wait box and its Cancel.
    bool cancelled = false;
    const auto online = [&](const std::function<bool()>& request) {
        return RunOnlineRequest(frame, LoadResString(kAuthenticating), client.m_cancel, request, cancelled);
    };
    if (IsOnlineType(header.authType)) {
        if (!online([&client] { return client.CheckConnect(); })) {
            if (!cancelled) prompt.ResMessage(kCannotConnectServer, mb::kIconExclamation);
            return done(false);
        }
        if (!m_onlinePassword) {
            ShowAuthenticationFailure({}, kAuthenticateFailed);
            return done(false);
        }
        if (!m_onlinePassword(client, password.text, checkCode)) return done(false);
    } else if (!header.passwordEmpty) {
        if (!AskPassword(password.text, 0, wxString())) return done(false);
    }

    SecretKey key;
    key.bytes = KeyBytesOf(password.text);
    WaitCursor(1);
    bool authenticated = false;
    if (IsOnlineType(header.authType)) {
        authenticated = online([&] { return client.Authenticate(archivePath, key.bytes, checkCode); });
    } else {
        CPromptDlg* box = frame ? frame->OnPromptDialog(kAuthenticating, nullptr) : nullptr;
        authenticated = client.Authenticate(archivePath, key.bytes, checkCode);
        if (frame) frame->OnPromptDialog(0, box);
    }
    key.Wipe();
    if (!authenticated) {
        fs.volume->headerCipher->Wipe();
        fs.volume->dataCipher->Wipe();
        WaitCursor(-1);
        if (!cancelled) ShowAuthenticationFailure(client.m_lastError, kAuthenticateFailed);
        return done(false);
    }

    try {
        if (!fs.Open(archivePath)) {
            WaitCursor(-1);
            // The key the password or the service gave does not decipher the archive.
            const uint32_t reason = GetLastErrorId();
            if (reason == kIdsAuthenticateFailed)
                ShowAuthenticationFailure({}, kAuthenticateFailed);
            else if (reason == kIdsArchiveCutOff || reason == kIdsJournalNeedsReplay || reason == kIdsJournalUnusable)
                prompt.ResMessage(reason, mb::kIconExclamation);
            else
                prompt.ResMessage(kCannotOpenArchive, mb::kIconExclamation);
            return done(false);
        }
        // A journal the open kept aside unapplied: the user should look at the archive before trusting it.
        if (const uint32_t notice = fs.volume->journalNotice; notice == IDS_JOURNAL_MISSING)
            prompt.ResMessage(notice, mb::kIconExclamation, {WxArg(wxString::FromUTF8(fs.volume->missingJournal))});
        else if (notice)
            prompt.ResMessage(notice, mb::kIconExclamation);
        if (const uint32_t pastEnd = fs.volume->clustersPastEnd)
            prompt.ResMessage(IDS_CUT_OFF_OPENED_READ_ONLY, mb::kIconExclamation,
                              {WxArg(path), WxArg(wxString::Format("%u", unsigned(pastEnd)))});
        if (fs.volume->rootListingDamaged)
            prompt.ResMessage(IDS_ROOT_LISTING_DAMAGED_OPENED, mb::kIconExclamation, {WxArg(path)});
    } catch (...) {
        // Nothing shows an archive the open gave up on, so none stays open behind the views.
        fs.Abandon();
        WaitCursor(-1);
        m_app.ReportException(std::current_exception());
        return done(false);
    }
    // The checks read the whole archive and may repair it: on the worker, with progress. The rest of the open
    // waits for their end.
    auto checks = std::make_shared<OpenChecks>();
    checks->lostClusters = m_app.Settings().m_bCheckLostCluster == 1;
    // Claimed here, so the bar follows the checks and its end does not refill views the open fills itself.
    checks->progress = m_app.Worker().TakeProgress(kOpenCheckCount * kUnitsPerCheck);
    m_checks = checks;
    const bool started = m_app.Worker().Start(kOpOpenChecks, [this, checks, done] {
        m_checks.reset();
        done(FinishOpen(*checks));
    });
    if (!started) {
        if (checks->progress) m_app.Worker().FinishProgress();
        m_checks.reset();
        fs.Abandon();
        WaitCursor(-1);
        prompt.ResMessage(kCannotOpenArchive, mb::kIconExclamation);
        done(false);
    }
}

bool CArchiveLifecycle::RunOpenChecks(WorkerContext& ctx)
{
    const std::shared_ptr<OpenChecks> checks = m_checks;
    if (!checks) return true;
    ArchiveFileSystem& fs = m_app.GetArchive();
    try {
        checks->outcome = CheckArchive(fs, ctx, *checks);
    } catch (...) {
        checks->error = std::current_exception();
    }
    if (checks->progress) m_app.Worker().FinishProgress();
    // A read-only archive cannot take the thumbnails it lacks. The restore runs here, off the window's
    // thread, so a close stops it between two items.
    bool written = true;
    if (!checks->error && checks->outcome == CheckOutcome::kPassed && fs.IsOpen() && !fs.volume->readOnly) {
        try {
            written = RestoreLostThumbnails(m_app, ctx);
        } catch (...) {
            checks->error = std::current_exception();
        }
    }
    return written;
}

bool CArchiveLifecycle::FinishOpen(const OpenChecks& checks)
{
    ArchiveFileSystem& fs = m_app.GetArchive();
    IUserPrompt& prompt = m_app.Prompt();
    const std::exception_ptr error = checks.error;
    WaitCursor(-1);
    if (error || checks.outcome != CheckOutcome::kPassed || !fs.IsOpen()) {
        fs.Abandon();
        if (error)
            m_app.ReportException(error);
        else if (checks.outcome == CheckOutcome::kFailed)
            prompt.ResMessage(kCannotOpenArchive, mb::kIconExclamation);
        return false;
    }

    ArchiveHeader opened;
    fs.volume->GetHeader(opened);
    CMainFrame* frame = m_app.GetMainFrame();
    if (frame) frame->OnArchiveOpened(opened.authType);
    m_recent.Add(fs.archivePath);
    ShowRecentArchives();

    // A damaged deposit leaves its store empty and unmodified, so closing keeps the stored bytes.
    LoadTagDeposit(fs);
    LoadCategoryDeposit(fs);
    m_app.UpdateWindowTitle();
    m_app.BroadcastUpdate(nullptr, kHintArchiveChanged, false);
    m_app.BroadcastUpdate(nullptr, kHintTagsChanged, false);
    m_app.BroadcastUpdate(nullptr, kHintCategoriesChanged, false);
    m_app.ForgetArchiveChanges();
    return true;
}

CArchiveLifecycle::CheckOutcome CArchiveLifecycle::CheckArchive(ArchiveFileSystem& fs, WorkerContext& ctx,
                                                                const OpenChecks& checks)
{
    // A question that cannot be asked any more (the program is ending) is answered No.
    const auto agreed = [&](uint32_t id) {
        const std::optional<int> answer =
            ctx.ui.CallFor([&] { return m_app.Prompt().ResMessage(id, mb::kYesNo | mb::kIconExclamation); });
        return answer && *answer == IDYES;
    };
    uint64_t shown = 0, checksDone = 0;
    const auto advanceTo = [&](uint64_t units) {
        if (checks.progress && units > shown) m_app.Worker().StepProgress(units - shown);
        shown = std::max(shown, units);
    };
    const auto checked = [&] { advanceTo(++checksDone * kUnitsPerCheck); };
    // The repair moves the bar through its check's part and stops at the record it is on when the program is
    // asked to end: nothing of it is flushed then, so the archive stays as it was before.
    const std::chrono::milliseconds pause = RepairPauseForTests();
    const auto repairing = [&](size_t done, size_t total) {
        // The bar shows from the repair's start, even while its first record is at work.
        if (done == 0 && checks.progress) m_app.Worker().StepProgress(0);
        advanceTo(checksDone * kUnitsPerCheck + (total ? done * kUnitsPerCheck / total : 0));
        for (const auto until = std::chrono::steady_clock::now() + pause;
             !ctx.StopRequested() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !ctx.StopRequested();
    };
    // A check that cannot run (a listing it cannot read) leaves the archive as it is: the engine never writes
    // a damaged listing, and the lost-cluster search refuses then rather than free what it cannot see.
    // A read-only archive cannot take a repair: it is shown as it is, and nothing is offered.
    const bool repairable = !fs.volume->readOnly;
    std::vector<CrossLinkRecord> crossLinks;
    if (repairable && fs.CheckCrossLinks(crossLinks) && !crossLinks.empty()) {
        if (!agreed(kCrossLinkFound)) return CheckOutcome::kDeclined;
        if (!RepairCrossLinks(fs, crossLinks, repairing))
            return ctx.StopRequested() ? CheckOutcome::kDeclined : CheckOutcome::kFailed;
        if (!fs.Flush()) return CheckOutcome::kFailed;
    }
    checked();
    std::vector<BadFolderRecord> badFolders;
    if (repairable && fs.CheckFolderStructure(badFolders) && !badFolders.empty()) {
        if (!agreed(kWrongFolderStructure)) return CheckOutcome::kDeclined;
        if (!fs.RepairFolderStructure(badFolders) || !fs.Flush()) return CheckOutcome::kFailed;
    }
    checked();
    std::vector<uint32_t> lost;
    std::vector<std::string> kept;
    const bool lostFound = checks.lostClusters && repairable && fs.FindLostClusters(lost, &kept);
    if (!kept.empty()) {
        // Lost clusters that may hold a folder's files are never offered for deletion: the user is told why.
        wxString text = FormatResString(IDS_LOST_CLUSTERS_KEPT, {});
        for (const std::string& line : kept) text += "\n" + wxString::FromUTF8(line);
        ctx.ui.CallFor([&] { return m_app.Prompt().Message(text, mb::kIconExclamation); });
    }
    if (lostFound && !lost.empty() && agreed(kLostClustersFound)) {
        for (uint32_t cluster : lost) fs.volume->FreeRun({cluster, cluster});
        fs.allocator->Rebuild();
        if (!fs.Flush()) return CheckOutcome::kFailed;
    }
    checked();
    return CheckOutcome::kPassed;
}

bool CArchiveLifecycle::SaveTagDeposit() { return ::SaveTagDeposit(m_app.GetArchive()); }

bool CArchiveLifecycle::SaveCategoryDeposit() { return ::SaveCategoryDeposit(m_app.GetArchive()); }

bool CArchiveLifecycle::SaveAll(ArchiveFileSystem& fs)
{
    // Every change to a read-only archive was refused: there is nothing to write, but its copies go as others do,
    // unless it became read only after a failed write, which left changes off the disk.
    if (fs.IsOpen() && fs.volume->readOnly) {
        const bool saved = !fs.volume->NeedsReplay();
        return m_app.ExternalEdits().WriteBackExternalEdits(fs, fs.archivePath, [saved] { return saved; }) && saved;
    }
    bool stores = true;
    // The copies of other programs go only once the flush has put their changes on the disk.
    const bool edits = m_app.ExternalEdits().WriteBackExternalEdits(fs, fs.archivePath, [&] {
        stores = SaveTagDeposit();
        stores = SaveCategoryDeposit() && stores;
        return fs.Flush();
    });
    return edits && stores;
}

void CArchiveLifecycle::ForgetTagsAndCategories()
{
    g_tagStore.Clear();
    g_tagStore.modified = true;
    ClearCategories();
    g_categoryModified = true;
    // The next archive has tags and categories of its own: none of them is current yet.
    g_currentTagPath.clear();
    g_currentCategoryPath.clear();
}

bool CArchiveLifecycle::CloseArchive()
{
    if (m_app.Worker().IsBusy()) return false;
    if (!m_app.CloseAllDocuments()) return false;
    ArchiveFileSystem& fs = m_app.GetArchive();
    FlushPropertiesPane();
    // What Find XMP read of this archive's sidecars is not kept past its close.
    CSidecarTextCache::Shared().Clear();
    if (fs.IsOpen() && !SaveAll(fs)) {
        const std::vector<MessageArg> args = {WxArg(ToWx(fs.archivePath)), MessageArg(ArchiveFailureReason(fs))};
        // After a failed write the archive takes nothing more until it is opened again: kept open it could save
        // nothing, and only the next open finishes what its journal holds.
        if (!fs.volume->NeedsReplay()) {
            m_app.Prompt().ResMessage(IDS_ARCHIVE_NOT_SAVED, mb::kIconExclamation, args);
            return false;
        }
        m_app.Prompt().ResMessage(IDS_ARCHIVE_WRITE_FAILED_CLOSED, mb::kIconExclamation, args);
    }
    ClearAllViews();
    // A transfer of this archive must not paste into the next one.
    m_app.Editing().Host().OnArchiveClosed();
    // The output pane's find results name deposits of this archive.
    if (CMainFrame* frame = m_app.GetMainFrame())
        if (COutputWnd* output = frame->GetOutputWnd()) output->ClearAllLists();
    ForgetTagsAndCategories();
    const bool wasOpen = fs.IsOpen();
    fs.Abandon();  // everything is on the disk by now
    m_app.ForgetArchiveChanges();
    // An open that closed this archive and then failed must not leave its name in the title.
    if (wasOpen) m_app.UpdateWindowTitle();
    return true;
}

void CArchiveLifecycle::CloseAtExit()
{
    ArchiveFileSystem& fs = m_app.GetArchive();
    FlushPropertiesPane();
    // An open whose checks never ended has loaded no tags or categories: nothing of it is written.
    if (fs.IsOpen() && !m_checks && !SaveAll(fs))
        m_app.Prompt().ResMessage(IDS_ARCHIVE_NOT_SAVED_AT_EXIT, mb::kIconExclamation,
                                  {WxArg(ToWx(fs.archivePath)), MessageArg(ArchiveFailureReason(fs))});
    fs.Abandon();
    m_recent.Save(m_app.Settings().Store());
}

void CArchiveLifecycle::FlushPropertiesPane()
{
    // Pending XMP edits belong to this archive: written before it is saved, and never into the next one.
    if (CMainFrame* frame = m_app.GetMainFrame())
        if (CPropertiesPane* pane = frame->GetPropertiesPane()) pane->ArchiveClosing();
}

void CArchiveLifecycle::ClearAllViews() { m_app.m_broadcast.ClearAll(); }

bool CArchiveLifecycle::PromptNewArchivePath(wxString& path)
{
    FileQuestion question;
    question.title = LoadResString(kCreateNewArchiveTitle);
    const wxString extension = DocumentString(4);
    question.filter = DocumentString(3) + "|*" + extension;
    question.save = true;
    for (;;) {
        std::vector<wxString> paths;
        if (m_app.Prompt().ChooseFiles(question, paths) != IDOK || paths.empty()) return false;
        path = paths.front();
        // The save dialog of GTK adds no extension of its own, and its overwrite question was about the name
        // as typed: the file that will really be written is asked about here. No chooses again.
        if (extension.empty() || path.Lower().EndsWith(extension.Lower())) return true;
        path += extension;
        if (!wxFileName::Exists(path)) return true;
        if (m_app.Prompt().ResMessage(IDS_REPLACE_DEPOSIT_QUESTION, mb::kYesNo | mb::kIconExclamation,
                                      {WxArg(path)}) == IDYES)
            return true;
        question.initialPath = path;
    }
}

bool CArchiveLifecycle::AskPassword(wxString& password, int mode, const wxString& prompt)
{
    wxString typed;
    const int result = mode == 0 ? m_app.Prompt().AskPassword(prompt, typed)
                                 : m_app.Prompt().AskNewPassword(prompt, 0, typed);
    if (result != IDOK) {
        WipeWxString(typed);
        return false;
    }
    WipeWxString(password);
    password = typed;
    WipeWxString(typed);
    return true;
}

bool CArchiveLifecycle::CreateArchive(const wxString* path)
{
    if (m_app.Worker().IsBusy()) return false;
    ArchiveFileSystem& fs = m_app.GetArchive();
    IUserPrompt& prompt = m_app.Prompt();
    if (fs.IsOpen()) {
        if (prompt.ResMessage(kConfirmNewArchive, mb::kOkCancel | mb::kIconExclamation) != IDOK) return false;
        if (!CloseArchive()) return false;
    }
    fs.thumbnailFormat = 2;
    fs.Reset();

    wxString target;
    if (path) {
        target = CanonicalArchivePath(*path);
    } else if (!PromptNewArchivePath(target)) {
        return false;
    }
    // A new archive is never left readable without the user's word: the password is asked, and an empty one is
    // an explicit answer.
    SecretWxString password;
    if (!AskPassword(password.text, 1, LoadResString(IDS_INPUT_OPEN_PASSWORD))) return false;

    uint64_t size = 0;
    if (!ParseSizeText(m_app.Settings().m_strNewArchiveSpace, size)) {
        prompt.ResMessage(IDS_INVALID_PARAMETER, mb::kIconExclamation);
        return false;
    }
    // Below the smallest size the table can describe the archive gets that size.
    if (size < kMinArchiveSize) size = kMinArchiveSize;

    SecretKey key;
    key.bytes = KeyBytesOf(password.text);
    WaitCursor(1);
    if (!fs.Create(FromWx(target), size)) {
        WaitCursor(-1);
        prompt.ResMessage(kCannotCreateArchive, mb::kIconExclamation);
        return false;
    }
    OnlineLockClient client;
    client.m_volume = fs.volume.get();
    client.m_authType = kAuthOfflineOpen;
    bool created = false;
    try {
        created = client.Create(key.bytes, std::string()) && fs.Flush();
    } catch (const std::invalid_argument&) {
        created = false;
    }
    key.Wipe();
    WaitCursor(-1);
    if (!created) {
        ShowAuthenticationFailure(client.m_lastError, kCannotCreateArchive);
        DeleteArchiveFile();
        return false;
    }
    ArchiveHeader header;
    fs.volume->GetHeader(header);
    if (CMainFrame* frame = m_app.GetMainFrame()) frame->OnArchiveOpened(header.authType);
    // A new archive is one the user will want again as much as one opened.
    m_recent.Add(fs.archivePath);
    ShowRecentArchives();
    return true;
}

bool CArchiveLifecycle::DeleteArchiveFile()
{
    ArchiveFileSystem& fs = m_app.GetArchive();
    const std::string file = Utf16ToUtf8(fs.archivePath);
    // The archive is being thrown away: nothing of it is saved.
    fs.Abandon();
    ClearAllViews();
    return !file.empty() && ::unlink(file.c_str()) == 0;
}

void CArchiveLifecycle::ShowRecentArchives()
{
    CMainFrame* frame = m_app.GetMainFrame();
    if (!frame || !frame->GetRibbon()) return;
    std::vector<wxString> paths;
    for (const std::u16string& p : m_recent.Paths()) paths.push_back(ToWx(p));
    frame->GetRibbon()->SetRecentFiles(paths);
}
