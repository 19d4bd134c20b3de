#include "program/panes/PropertiesPaneHost.h"

#include <wx/app.h>
#include <wx/timer.h>

#include "app/deposits/DepositRecords.h"
#include "app/deposits/wx/ProgramDepositRecords.h"
#include "app/dialogs/UserPrompt.h"
#include "app/settings/AppSettings.h"
#include "app/worker/UiEngineGuard.h"
#include "app/worker/WorkerHost.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "platform/wx/ResourceText.h"
#include "program/app/PelioApp.h"
#include "program/frame/MainFrame.h"

ArchiveFileSystem* CPropertiesPaneHost::Archive() { return m_app.IsArchiveOpen() ? &m_app.GetArchive() : nullptr; }

bool CPropertiesPaneHost::RecordWrittenDeposit(std::u16string_view path)
{
    ArchiveFileSystem* fs = Archive();
    return fs != nullptr && ProgramDepositRecords().RebuildItemDetails(*fs, path);
}

bool CPropertiesPaneHost::CanWriteArchive()
{
    return m_app.IsArchiveOpen() && !m_app.IsArchiveReadOnly() && !m_app.Worker().IsBusy();
}

void CPropertiesPaneHost::XmpEdited() { m_app.NoteArchiveChange(); }

namespace {

// Runs the step once no worker holds the engine, looking again every 50 ms while one does. Reaches only the
// application, which outlives the pane; the step itself finds out whether its pane is still there.
void RunWhenArchiveFree(CPelioApp& app, std::function<void(bool)> step, uint64_t runs)
{
    CUiEngineGuard engine(app.Worker());
    if (engine) {
        if (app.IsArchiveOpen()) step(app.Worker().Runs() == runs);
        return;
    }
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, &app, step, runs](wxTimerEvent&) {
        wxTheApp->CallAfter([timer] { delete timer; });
        RunWhenArchiveFree(app, step, runs);
    });
    timer->StartOnce(50);
}

}  // namespace

bool CPropertiesPaneHost::ReadLater(std::function<void(bool unchanged)> step)
{
    const uint64_t runs = m_app.Worker().Runs();
    CPelioApp& app = m_app;
    wxTheApp->CallAfter([&app, step = std::move(step), runs] { RunWhenArchiveFree(app, step, runs); });
    return true;
}

void CPropertiesPaneHost::ShowMessage(const std::u16string& text)
{
    m_app.Prompt().Message(ToWx(text), mb::kIconExclamation);
}

CPropertiesPane* CreatePropertiesPane(CPelioApp& app, CMainFrame& frame)
{
    auto* host = new CPropertiesPaneHost(app);
    // Sidecars are parsed off the UI thread; CallAfter may be called from any thread.
    auto* pane = new CPropertiesPane(frame.GetPaneHost(kPaneProperties), *host, app.Settings().m_bHiColorIcons != 0,
                                     MakeSidecarParseThread([](std::function<void()> task) {
                                         if (wxTheApp) wxTheApp->CallAfter(std::move(task));
                                     }));
    // Deleted with the window's base, after the pane's own write-back.
    pane->SetClientObject(host);
    frame.SetPaneContent(kPaneProperties, pane);
    return pane;
}
