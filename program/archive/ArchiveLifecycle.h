// How an archive becomes open in the program and stops being open: the one road of opening (header, password,
// authentication, the engine, the checks with their repair questions, tags and categories, the views), closing
// in its fixed order, creating a new archive with its password, and the removal of a new archive that could not
// be set up. Everything here runs on the UI thread and refuses while a worker runs; only the open's checks run on
// the worker.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/string.h>

#include "app/archive/RecentArchiveList.h"

class CPelioApp;
class ArchiveFileSystem;
class OnlineLockClient;
class wxWindow;
struct WorkerContext;

class CArchiveLifecycle {
public:
    explicit CArchiveLifecycle(CPelioApp& app);
    ~CArchiveLifecycle();
    CArchiveLifecycle(const CArchiveLifecycle&) = delete;
    CArchiveLifecycle& operator=(const CArchiveLifecycle&) = delete;

    // Opens the archive at `path`; `done` hears once, on the UI thread, whether it is open. The consistency
    // checks and their repairs run on the worker, so `done` may come after the return; until then the archive
    // shows nowhere. Any archive open before is closed first, so a failed open leaves none open.
    void OpenDocumentFile(const wxString& path, std::function<void(bool opened)> done);
    // The worker's part of an open: the checks and the repairs the user agrees to.
    bool RunOpenChecks(WorkerContext& ctx);
    // Offers the picture documents for saving, writes back what other programs changed, saves tags and
    // categories, flushes and forgets the archive. False, with the archive still open, when a document's save
    // was cancelled or the archive could not be saved (the user was told). True when nothing was open.
    bool CloseArchive();
    // At exit, after the worker has ended and the documents are gone: the same writing, then the archive is
    // closed whatever it gave.
    void CloseAtExit();
    // True while an open's checks run (its tags and categories are not loaded yet).
    bool IsOpening() const { return m_checks != nullptr; }
    void ClearAllViews();
    // The properties pane writes its pending edits and forgets its deposit.
    void FlushPropertiesPane();
    // Write the tag store / category tree into their deposits when modified; false when the write failed
    // (the modified flag then stays set).
    bool SaveTagDeposit();
    bool SaveCategoryDeposit();

    // A new archive at `path` (null: the user chooses one), protected by the password the user gives (an empty
    // one is the user's choice of none). True with the new archive open.
    bool CreateArchive(const wxString* path);
    bool PromptNewArchivePath(wxString& path);
    // Mode 0 asks for the password of an existing archive, any other mode for a new password typed twice (no
    // length limit). `prompt` empty keeps the dialog's own caption.
    bool AskPassword(wxString& password, int mode, const wxString& prompt);
    // Closes the archive without saving and removes its file; false when the file could not be removed.
    bool DeleteArchiveFile();

    CRecentArchiveList& Recent() { return m_recent; }
    // Shows the recent list in the ribbon's application menu.
    void ShowRecentArchives();

    // The password and check code of an archive of the online-lock service: its dialog, unless replaced; without
    // one such archives are refused with the authentication failure.
    std::function<bool(OnlineLockClient& client, wxString& password, std::string& checkCode)> m_onlinePassword;
    // The archive space dialog (the new size, already whole GiB; none when cancelled) and the archive property
    // dialog. Archive Space and Properties are disabled without them.
    std::function<std::optional<uint64_t>(ArchiveFileSystem& fs, wxWindow* parent)> m_askArchiveSpace;
    std::function<void(ArchiveFileSystem& fs, wxWindow* parent)> m_showProperties;
    // The size the next archive space change gives the archive; set on the UI thread before the worker starts.
    uint64_t m_requestedSpace = 0;

private:
    enum class CheckOutcome { kPassed, kDeclined, kFailed };
    // What the worker's checks hand back to the rest of the open.
    struct OpenChecks {
        bool lostClusters = false;  // the lost-cluster search is wanted
        bool progress = false;      // the progress bar is the checks'
        CheckOutcome outcome = CheckOutcome::kFailed;
        std::exception_ptr error;
    };
    CheckOutcome CheckArchive(ArchiveFileSystem& fs, WorkerContext& ctx, const OpenChecks& checks);
    bool FinishOpen(const OpenChecks& checks);
    void ShowAuthenticationFailure(const std::string& code, uint32_t generalMessage);
    // The stores belong to the closed archive no more: emptied, and marked so that the next archive's
    // deposits are written at its close.
    static void ForgetTagsAndCategories();
    bool SaveAll(ArchiveFileSystem& fs);
    void WaitCursor(int delta);

    CPelioApp& m_app;
    CRecentArchiveList m_recent;
    // Set while an open's checks run: the archive is open in the engine but its tags are not loaded yet.
    std::shared_ptr<OpenChecks> m_checks;
};
