#include "program/archive/ArchiveMaintenance.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "app/archive/ArchiveSpaceRule.h"
#include "app/archive/DefragRoom.h"
#include "program/archive/ArchiveLifecycle.h"
#include "app/archive/wx/SecretText.h"
#include "program/frame/MainFrame.h"
#include "app/helpers/EngineErrorText.h"
#include "app/helpers/SizeText.h"
#include "program/app/PelioApp.h"
#include "app/worker/WorkerContext.h"
#include "app/worker/WorkerHost.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/maintenance/Fragmentation.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/PasswordNormalize.h"
#include "engine/base/LastError.h"
#include "platform/wx/PromptDlg.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kConfirmDefrag = 208, kDefragNoSpace = 209, kFragStatistics = 540, kDefragFinished = 565;
constexpr uint32_t kChangeSpaceFailed = 566, kChangeSpaceDone = 567;
constexpr uint32_t kOldPasswordTitle = 263, kNewPasswordTitle = 393, kOpenPasswordTitle = 521;
constexpr uint32_t kPasswordWrong = 505, kPasswordChanged = 300, kChangingPassword = 562;

bool KnownCipherMode(int32_t mode) { return mode >= kCipherAes256Cfb && mode <= kCipherAes256Xts; }

wxString StringOr(uint32_t id, const char* fallback)
{
    wxString text = LoadResString(id);
    return text.empty() ? wxString(fallback) : text;
}

bool Startable(CPelioApp& app) { return app.IsArchiveOpen() && !app.Worker().IsBusy(); }

// Runs `f` on the UI thread from the worker, with the frame when it still exists.
void OnUi(WorkerContext& ctx, const std::function<void()>& f) { ctx.ui.Call(f); }

void WaitCursorFromWorker(CPelioApp& app, WorkerContext& ctx, int delta)
{
    OnUi(ctx, [&] {
        if (CMainFrame* frame = app.GetMainFrame()) frame->OnWaitCursor(delta);
    });
}

// The message of an operation's end; a failure by a failed write adds its words (why, what was kept, what to
// do), made here on the worker, where the engine's last error lives.
void OutcomeFromWorker(CPelioApp& app, WorkerContext& ctx, bool done, uint32_t doneId, uint32_t failedId, long failedStyle)
{
    if (done) return OnUi(ctx, [&] { app.Prompt().ResMessage(doneId, mb::kOk); });
    const std::u16string why = WriteFailureText(app.GetArchive(), GetLastErrorId());
    OnUi(ctx, [&] {
        const wxString text = FormatResString(failedId, {});
        app.Prompt().Message(why.empty() ? text : text + "\n" + ToWx(why), failedStyle);
    });
}

// Runs `work`; an exception it raises is shown on the UI thread and counts as a failure.
bool Guarded(CPelioApp& app, WorkerContext& ctx, const std::function<bool()>& work)
{
    // Only what this work leaves is its reason.
    SetLastErrorId(0);
    try {
        return work();
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        OnUi(ctx, [&] { app.ReportException(error); });
        return false;
    }
}

// Runs `work` guarded, with the please-wait box of `promptId` over the frame meanwhile.
bool WithWaitBox(CPelioApp& app, WorkerContext& ctx, uint32_t promptId, const std::function<bool()>& work)
{
    CPromptDlg* box = nullptr;
    OnUi(ctx, [&] {
        if (CMainFrame* frame = app.GetMainFrame()) box = frame->OnPromptDialog(promptId, nullptr);
    });
    const bool done = Guarded(app, ctx, work);
    OnUi(ctx, [&] {
        if (CMainFrame* frame = app.GetMainFrame()) frame->OnPromptDialog(0, box);
    });
    return done;
}

}  // namespace

void OnCheckFrag(CPelioApp& app)
{
    if (!Startable(app)) return;
    FragmentationStats stats;
    app.GetArchive().ComputeFragmentation(stats);
    const auto rate = [&](uint64_t part) {
        const float value = stats.allocatedBytes == 0 ? 0.0f : float(part) * 100.0f / float(stats.allocatedBytes);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", double(value));
        return Utf8ToUtf16(text);
    };
    app.Prompt().ResMessage(kFragStatistics, mb::kIconInformation,
                            {stats.fragmentCount, stats.gapCount, FormatByteSize(stats.fragmentedBytes, 2),
                             FormatByteSize(stats.gapBytes, 2), FormatByteSize(stats.allocatedBytes, 2),
                             rate(stats.fragmentedBytes), rate(stats.gapBytes)});
}

void OnDefrag(CPelioApp& app)
{
    if (!Startable(app)) return;
    ArchiveFileSystem& fs = app.GetArchive();
    // Every fragmented chain first moves whole behind the highest cluster in use: those clusters must hold them.
    const DefragRoom room = MeasureDefragRoom(*fs.volume);
    if (!room.Enough()) {
        app.Prompt().ResMessage(kDefragNoSpace, mb::kIconExclamation, {FormatByteSize(room.NeededBytes(), 2)});
        return;
    }
    if (app.Prompt().ResMessage(kConfirmDefrag, mb::kYesNo | mb::kIconQuestion) != IDYES) return;
    app.Worker().Start(kOpDefrag);
}

bool DefragArchive(CPelioApp& app, WorkerContext& ctx)
{
    ctx.pendingMessageId = 0;
    WaitCursorFromWorker(app, ctx, 1);
    const bool done = Guarded(app, ctx, [&] { return app.GetArchive().Defragment(); });
    WaitCursorFromWorker(app, ctx, -1);
    // A defragmentation that did not complete changed nothing; it is not reported as finished.
    OutcomeFromWorker(app, ctx, done, kDefragFinished, IDS_DEFRAG_NOT_DONE, mb::kIconExclamation);
    return true;
}

void OnArchiveSpace(CPelioApp& app)
{
    if (!Startable(app)) return;
    ArchiveFileSystem& fs = app.GetArchive();
    CArchiveLifecycle& archives = app.Archives();
    if (!archives.m_askArchiveSpace) return;
    // The dialog runs here, on the UI thread, before the worker takes the archive.
    const std::optional<uint64_t> asked = archives.m_askArchiveSpace(fs, app.GetMainFrame());
    if (!asked) return;
    const SpaceDecision decision = DecideArchiveSpace(*asked, fs.volume->ClusterCount(), fs.volume->HighWaterCluster());
    switch (decision.verdict) {
    case SpaceVerdict::kNothing:
    case SpaceVerdict::kUnchanged:
        return;
    case SpaceVerdict::kOutsideFormat:
        app.Prompt().ResMessage(IDS_INVALID_PARAMETER, mb::kIconExclamation);
        return;
    case SpaceVerdict::kBelowUsed:
        app.Prompt().ResMessage(kChangeSpaceFailed, mb::kIconExclamation);
        return;
    case SpaceVerdict::kResize:
        break;
    }
    archives.m_requestedSpace = decision.newSize;
    app.Worker().Start(kOpChangeSpace);
}

bool ChangeArchiveSpace(CPelioApp& app, WorkerContext& ctx)
{
    ctx.pendingMessageId = 0;
    const uint64_t size = app.Archives().m_requestedSpace;
    if (size == 0) return true;
    WaitCursorFromWorker(app, ctx, 1);
    // The allocator follows the new table: it hands out exactly the free clusters below the new count.
    // Only a signal's close stops it between two portions: the program ends, and the next open finishes the
    // move from its journal. Exit waits for its end.
    const auto stop = [&app] { return app.ClosingOnSignal(); };
    const bool resized = WithWaitBox(app, ctx, IDS_CHANGING_SPACE, [&] { return app.GetArchive().Resize(size, stop); });
    WaitCursorFromWorker(app, ctx, -1);
    if (!resized && app.ClosingOnSignal()) return true;
    OutcomeFromWorker(app, ctx, resized, kChangeSpaceDone, kChangeSpaceFailed, mb::kOk);
    return true;
}

void OnChangePassword(CPelioApp& app)
{
    if (!Startable(app)) return;
    ArchiveFileSystem& fs = app.GetArchive();
    CArchiveLifecycle& archives = app.Archives();
    // An online-protected archive changes the same way: its header key is its password, while its data key is
    // the service's and stays.
    const ArchiveCipher& cipher = *fs.volume->headerCipher;
    SecretWxString password;
    if (!cipher.key.empty()) {
        if (!archives.AskPassword(password.text, 0, StringOr(kOldPasswordTitle, "old archive password"))) return;
        if (!KnownCipherMode(cipher.mode)) {
            app.ReportException(std::make_exception_ptr(std::invalid_argument("header cipher mode")));
            return;
        }
        SecretKey old;
        old.bytes = KeyBytesOf(password.text);
        if (old.bytes != cipher.key) {
            app.Prompt().ResMessage(kPasswordWrong, mb::kIconExclamation);
            return;
        }
    }
    const uint32_t title = cipher.key.empty() ? kOpenPasswordTitle : kNewPasswordTitle;
    if (!archives.AskPassword(password.text, 1, StringOr(title, "title"))) return;
    std::u16string units = FromWx(password.text);
    password.Wipe();
    app.Worker().StartPasswordChange(std::move(units), [&app] { app.UpdateWindowTitle(); });
}

bool ChangeArchivePassword(CPelioApp& app, WorkerContext& ctx)
{
    ctx.pendingMessageId = 0;
    ArchiveFileSystem& fs = app.GetArchive();
    const ArchiveCipher& cipher = *fs.volume->headerCipher;
    if (!cipher.key.empty() && !KnownCipherMode(cipher.mode)) return false;
    SecretKey key;
    key.bytes = NormalizePassword(ctx.password);
    WaitCursorFromWorker(app, ctx, 1);
    // The engine's change is one step on the disk: on failure the old password still opens the archive.
    const bool changed = WithWaitBox(app, ctx, kChangingPassword, [&] { return fs.ChangePassword(key.bytes); });
    key.Wipe();
    WaitCursorFromWorker(app, ctx, -1);
    OutcomeFromWorker(app, ctx, changed, kPasswordChanged, IDS_PASSWORD_NOT_CHANGED, mb::kIconExclamation);
    return true;
}

void OnArchiveProperties(CPelioApp& app)
{
    if (!Startable(app) || !app.Archives().m_showProperties) return;
    app.Archives().m_showProperties(app.GetArchive(), app.GetMainFrame());
}
