// The application's side of putting the window's changes on the disk: the one timer of the change flush, the
// flush itself (the properties pane's XMP edit, the tag and category stores, the archive) and the close that
// SIGTERM, SIGHUP and SIGINT bring.
#include "program/app/PelioApp.h"

#include <algorithm>
#include <csignal>
#include <vector>

#include <wx/timer.h>

#include "app/external/ExternalEdits.h"
#include "app/helpers/EngineErrorText.h"
#include "app/worker/UiEngineGuard.h"
#include "app/worker/WorkerHost.h"
#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "platform/wx/ModalLoops.h"
#include "platform/wx/ResourceText.h"
#include "program/archive/ArchiveLifecycle.h"
#include "program/frame/MainFrame.h"
#include "resources/resource.h"

namespace {

// How often the close a signal asked for looks whether the stack has unwound.
constexpr int kSignalClosePollMs = 20;

void OnTerminationSignal(int)
{
    if (wxTheApp) static_cast<CPelioApp*>(wxTheApp)->CloseOnSignal();
}

}  // namespace

void CPelioApp::StartChangeFlush()
{
    m_changeTimer = std::make_unique<wxTimer>();
    m_changeTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_changeFlush) m_changeFlush->Due();
    });
    m_changeFlush = std::make_unique<CChangeFlush>(
        m_changeFlushRule,
        [this](std::chrono::milliseconds delay) {
            m_changeTimer->StartOnce(std::max<int>(1, static_cast<int>(delay.count())));
        },
        [this] { return FlushChanges(); });
    // Handled from the event loop, not inside the signal; a start after a signal's close (the same application
    // object) heeds the next one.
    m_signalClosing = false;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) SetSignalHandler(signal, OnTerminationSignal);
}

void CPelioApp::NoteArchiveChange()
{
    if (m_changeFlush && m_pArchive->IsOpen() && !IsArchiveReadOnly()) m_changeFlush->Note();
}

void CPelioApp::ForgetArchiveChanges()
{
    if (m_changeFlush) m_changeFlush->Forget();
    // The next archive's first failure is said.
    m_flushFailureShown = false;
}

bool CPelioApp::ChangesPending() const { return m_changeFlush && m_changeFlush->Pending(); }

CChangeFlush::Outcome CPelioApp::FlushChanges()
{
    using Outcome = CChangeFlush::Outcome;
    ArchiveFileSystem& fs = *m_pArchive;
    if (!fs.IsOpen() || IsArchiveReadOnly()) return Outcome::kDone;
    if (m_archives && m_archives->IsOpening()) return Outcome::kBusy;
    CUiEngineGuard engine(Worker());
    if (!engine) return Outcome::kBusy;
    // The last flush's writes are still on their way: this one goes after them, without the window waiting.
    if (fs.volume->Writing()) return Outcome::kBusy;
    // The pane keeps its deposit; its edit goes into the sidecar now, and says so itself when it cannot.
    bool sidecar = true;
    if (CPropertiesPane* pane = m_pMainFrame ? m_pMainFrame->GetPropertiesPane() : nullptr)
        sidecar = pane->Model().WriteBack();
    // The window does not wait for the writes, unless copies written back from other programs wait for them.
    const bool inBackground = !HasUnflushedExternalEdits(fs.archivePath);
    fs.volume->onBackgroundWritten = [this] { CallAfter(&CPelioApp::ChangesWritten); };
    SetLastErrorId(0);
    if (!FlushArchiveWithStores(fs, inBackground)) {
        SayFlushFailed(fs);
        return Outcome::kFailed;
    }
    m_flushFailureShown = false;
    if (inBackground) return sidecar ? Outcome::kDone : Outcome::kFailed;
    // Copies whose changes were written back wait for a flush before they go.
    if (m_externalEdits) ExternalEdits().MarkFlushed(fs.archivePath);
    return sidecar ? Outcome::kDone : Outcome::kFailed;
}

bool CPelioApp::HasUnflushedExternalEdits(const std::u16string& archivePath)
{
    if (!m_externalEdits) return false;
    const std::vector<ExternalEdit>& records = ExternalEdits().Records();
    return std::any_of(records.begin(), records.end(), [&](const ExternalEdit& record) {
        return record.unflushed && record.archiveFile == archivePath;
    });
}

void CPelioApp::ChangesWritten()
{
    ArchiveFileSystem& fs = *m_pArchive;
    if (!fs.IsOpen()) return;
    // A worker holding the engine meets a failure at its first write and says it in its own box.
    CUiEngineGuard engine(Worker());
    if (!engine) return;
    SetLastErrorId(0);
    if (!fs.volume->FinishWrites()) SayFlushFailed(fs);
}

void CPelioApp::SayFlushFailed(ArchiveFileSystem& fs)
{
    const uint32_t id = GetLastErrorId() != 0 ? GetLastErrorId() : uint32_t(IDS_ARCHIVE_NEEDS_REPLAY);
    const std::u16string text = ArchiveFailureText(fs, id);
    const bool turned = TakeNoMoreChanges(fs);
    if (!m_flushFailureShown) ShowArchiveFailure(id, text);
    m_flushFailureShown = true;
    // Queued after the box, so that it runs once the caller has let go of the engine: the views read it again.
    if (turned)
        CallAfter([this] {
            if (m_pArchive->IsOpen()) BroadcastUpdate(nullptr, kHintArchiveChanged, false);
        });
}

bool CPelioApp::TakeNoMoreChanges(ArchiveFileSystem& fs)
{
    if (!fs.IsOpen() || !fs.volume->NeedsReplay() || fs.volume->readOnly) return false;
    // The window shows the archive as its next open will find it, and takes no change it could not keep: it is
    // read only until the archive is opened again.
    fs.ShowSavedState();
    fs.volume->BecomeReadOnly();
    UpdateWindowTitle();
    return true;
}

void CPelioApp::NoteArchiveFailureSaid()
{
    if (m_pArchive->IsOpen() && m_pArchive->volume->NeedsReplay()) m_flushFailureShown = true;
}

void CPelioApp::ShowArchiveFailure(uint32_t id, const std::u16string& text)
{
    NoteArchiveFailureSaid();
    Prompt().Message(text.empty() ? FormatResString(id, {}) : ToWx(text), mb::kIconExclamation);
}

void CPelioApp::CloseOnSignal()
{
    if (m_signalClosing) return;
    m_signalClosing = true;
    if (m_changeTimer) m_changeTimer->Stop();
    // The signal may come inside any loop (a dialog, a message box, a menu): each ends unanswered, none opens
    // from now on, and the close waits until their callers have unwound to the main loop and the worker has
    // stopped, so no window goes while code of its own is still on the stack.
    EndModalLoops();
    if (m_worker) m_worker->RequestStop();
    m_signalCloseTimer = std::make_unique<wxTimer>();
    m_signalCloseTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FinishCloseOnSignal(); });
    m_signalCloseTimer->Start(kSignalClosePollMs);
}

void CPelioApp::FinishCloseOnSignal()
{
    // A caller's follow-up may have asked again, or started another run.
    EndModalLoops();
    if (m_worker && m_worker->IsBusy()) m_worker->RequestStop();
    if (InsideModalLoop() || (m_worker && m_worker->IsBusy())) return;
    m_signalCloseTimer->Stop();
    if (m_worker) m_worker->Shutdown();
    DiscardAllDocuments();
    ArchiveFileSystem& fs = *m_pArchive;
    if (fs.IsOpen() && m_archives && !m_archives->IsOpening()) {
        m_archives->FlushPropertiesPane();
        // After a failed write nothing more reaches the disk: the copies whose changes are not there stay.
        const bool onDisk = !fs.volume->NeedsReplay() && (IsArchiveReadOnly() || FlushArchiveWithStores(fs));
        // Copies open in other programs are not written back: the next start offers those that changed.
        if (onDisk && m_externalEdits) {
            ExternalEdits().MarkFlushed(fs.archivePath);
            ExternalEdits().DropCopiesHome(fs.archivePath);
        }
        fs.Abandon();
    }
    ForgetArchiveChanges();
    if (m_pMainFrame) m_pMainFrame->Close(true);
    ExitMainLoop();
}
