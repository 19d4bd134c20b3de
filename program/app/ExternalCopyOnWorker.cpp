#include "program/app/ExternalCopyOnWorker.h"

#include "app/deposits/wx/ImportWaitBox.h"
#include "app/external/ExternalEdits.h"
#include "program/frame/MainFrame.h"
#include "program/app/PelioApp.h"
#include "app/transfer/DepositTransfer.h"
#include "app/worker/WorkerHost.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "resources/resource.h"

#include <memory>

namespace {

constexpr uint64_t kCopyOnWorkerFrom = 8 << 20;

}  // namespace

void CopyExternalOpeningsOnWorker(CPelioApp& app)
{
    app.ExternalEdits().SetCopyRunner([&app](const std::u16string& archivePath, CExternalEdits::CopyStep copy,
                                             std::function<void(bool, const ExternalCopy&)> done) {
        WorkerHost& worker = app.Worker();
        // A small deposit is out in a few milliseconds: it opens at once, as several in a row do.
        if (uint64_t size = 0; DepositDataSize(*app.m_pArchive, archivePath, size) && size < kCopyOnWorkerFrom) {
            ExternalCopy result;
            const bool copied = copy(result, {}, nullptr);
            done(copied, result);
            return;
        }
        auto result = std::make_shared<ExternalCopy>();
        auto copied = std::make_shared<bool>(false);
        auto stopped = std::make_shared<bool>(false);
        worker.SetOperation(kOpCopyOutExternal, [&app, archivePath, copy, result, copied, stopped](WorkerContext& ctx) {
            ArchiveFileSystem& fs = *app.m_pArchive;
            uint64_t size = 0;
            if (!DepositDataSize(fs, archivePath, size)) return true;
            fs.progressTotal = size;
            CImportWaitBox* box = nullptr;
            ctx.ui.Call([&] {
                box = CImportWaitBox::Show(IDS_OPENING_FILES, app.GetMainFrame(), [&app] { app.Worker().RequestStop(); });
            });
            *copied = copy(*result, [&fs](uint64_t bytes) { fs.ProgressStep(bytes); }, &ctx.stop);
            *stopped = !*copied && ctx.StopRequested();
            ctx.ui.Call([&] {
                if (box) box->Destroy();
            });
            return true;
        });
        // A worker already running refuses the start: the opening does not happen, as a click during it would not.
        worker.Start(kOpCopyOutExternal, [done, result, copied, stopped] {
            if (*stopped) return;  // cancelled: nothing was left behind
            done(*copied, *result);
        });
    });
}
