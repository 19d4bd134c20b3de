/*
 * Connects the archive menu commands to the archive lifecycle object and the worker. Each command
 * is bound with a test that enables it, and the tests refuse while the worker is busy. New, Open,
 * Close and the recent entries call the lifecycle on the UI thread, while the operations
 * registered here are what the worker runs under their ids. An open may finish after its handler
 * has returned, so what depends on its result goes into a callback.
 */
#include "program/archive/ArchiveCommands.h"

#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include <wx/window.h>

#include "program/archive/ArchiveLifecycle.h"
#include "program/archive/ArchiveMaintenance.h"
#include "program/archive/DocumentStrings.h"
#include "program/app/PelioApp.h"
#include "app/worker/WorkerHost.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kOpenDialogTitle = 61440;

void OnArchiveNew(CPelioApp& app)
{
    // The null path makes the lifecycle ask for one. Its result is not needed: an archive already
    // open is closed before the path and password are asked, so even a cancelled New can leave
    // none open, and the title and views must follow.
    app.Archives().CreateArchive(nullptr);
    app.UpdateWindowTitle();
    app.BroadcastUpdate(nullptr, kHintArchiveChanged, false);
}

void OnArchiveOpen(CPelioApp& app)
{
    FileQuestion question;
    question.title = LoadResString(kOpenDialogTitle);
    question.filter = DocumentString(3) + "|*" + DocumentString(4);
    std::vector<wxString> paths;
    if (app.Prompt().ChooseFiles(question, paths) != IDOK || paths.empty()) return;
    app.Archives().OpenDocumentFile(paths.front(), {});
}

void OnArchiveClose(CPelioApp& app)
{
    app.Archives().CloseArchive();
    app.UpdateWindowTitle();
    if (wxWindow* frame = wxTheApp->GetTopWindow()) frame->Refresh();
}

void OnRecentArchive(CPelioApp& app, size_t index)
{
    CArchiveLifecycle& archives = app.Archives();
    const std::vector<std::u16string>& paths = archives.Recent().Paths();
    if (index >= paths.size()) return;
    // A copy, not a reference into the list: a successful open adds to that list before the
    // callback runs, and the callback may run after this function has returned.
    const std::u16string path = paths[index];
    // False also comes from a cancelled password or a busy worker, so the callback looks for the
    // file before it drops the entry.
    archives.OpenDocumentFile(ToWx(path), [&archives, path](bool opened) {
        if (opened) return;
        // An entry whose file has gone is dropped, as the list of a file menu does.
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(Utf16ToUtf8(path)), error)) {
            archives.Recent().Remove(path);
            archives.ShowRecentArchives();
        }
    });
}

}  // namespace

void BindArchiveCommands(CPelioApp& app)
{
    auto command = [&app](int id, std::function<void()> run, std::function<bool()> enabled) {
        app.Bind(wxEVT_MENU, [run](wxCommandEvent&) { run(); }, id);
        // The test runs at each update event, so a command follows the worker and the archive
        // without being told of a change.
        app.Bind(wxEVT_UPDATE_UI, [enabled](wxUpdateUIEvent& event) { event.Enable(enabled()); }, id);
    };
    // Nothing that opens, creates or closes an archive runs beside a worker, which holds the archive.
    auto idle = [&app] { return !app.Worker().IsBusy(); };
    auto openAndIdle = [&app] { return app.IsArchiveOpen() && !app.Worker().IsBusy(); };
    command(ID_ARCHIVE_NEW, [&app] { OnArchiveNew(app); }, idle);
    command(ID_ARCHIVE_OPEN, [&app] { OnArchiveOpen(app); }, idle);
    command(ID_ARCHIVE_CLOSE, [&app] { OnArchiveClose(app); }, openAndIdle);
    // Every slot is bound, filled or not, and the ids run on from the first: i = 2 handles
    // ID_FILE_MRU_FILE1 + 2 and opens paths[2]. A slot past the end of the list does nothing.
    for (size_t i = 0; i < CRecentArchiveList::kSize; ++i)
        command(int(ID_FILE_MRU_FILE1 + i), [&app, i] { OnRecentArchive(app, i); }, idle);
    // Even the commands that only read the archive wait for a worker, which may be changing it.
    command(ID_CHECK_FRAG, [&app] { OnCheckFrag(app); }, openAndIdle);
    command(ID_DEFRAG, [&app] { OnDefrag(app); }, openAndIdle);
    command(ID_ARCHIVE_SPACE, [&app] { OnArchiveSpace(app); },
            [&app] { return app.IsArchiveOpen() && !app.Worker().IsBusy() && bool(app.Archives().m_askArchiveSpace); });
    command(ID_CHANGE_PASSWORD, [&app] { OnChangePassword(app); }, openAndIdle);
    command(ID_ARCHIVE_PROP, [&app] { OnArchiveProperties(app); },
            [&app] { return app.IsArchiveOpen() && !app.Worker().IsBusy() && bool(app.Archives().m_showProperties); });
}

void RegisterArchiveOperations(CPelioApp& app)
{
    WorkerHost& worker = app.Worker();
    worker.SetOperation(kOpDefrag, [&app](WorkerContext& ctx) { return DefragArchive(app, ctx); });
    worker.SetOperation(kOpChangeSpace, [&app](WorkerContext& ctx) { return ChangeArchiveSpace(app, ctx); });
    worker.SetOperation(kOpChangePassword, [&app](WorkerContext& ctx) { return ChangeArchivePassword(app, ctx); });
    // Started by OpenDocumentFile, which sets the checks' shared state first; RunOpenChecks
    // returns at once without it.
    worker.SetOperation(kOpOpenChecks, [&app](WorkerContext& ctx) { return app.Archives().RunOpenChecks(ctx); });
}

void OpenCommandLineArchive(CPelioApp& app)
{
    // Comes before the early return, so the list shows even when no archive was named.
    app.Archives().ShowRecentArchives();
    if (app.GetCommandLineArchive().empty()) return;
    const wxString path = app.GetCommandLineArchive();
    // Deferred to the event loop, hence the path captured by value.
    app.CallAfter([&app, path] {
        // The open itself passes over a missing file in silence; the user who named it hears why nothing opened.
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(path.utf8_string()), error)) {
            app.Prompt().ResMessage(AFX_IDP_FAILED_INVALID_PATH, mb::kIconExclamation, {WxArg(path)});
            return;
        }
        app.Archives().OpenDocumentFile(path, {});
    });
}
