// Opening a deposit from the lists: pictures as picture documents, anything else in its external program;
// Previous and Next step through the deposit list from the deposit last opened.
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

#include "app/external/ExternalEdits.h"
#include "program/frame/MainFrame.h"
#include "program/app/PelioApp.h"
#include "app/settings/AppSettings.h"
#include "app/shell/RenamedPath.h"
#include "app/worker/UiEngineGuard.h"
#include "program/panes/BrowserPanes.h"
#include "browsers/views/DepositView.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "imaging/ImageTypeTable.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

wxDocument* CPelioApp::OpenDeposit(const std::u16string& archivePath)
{
    if (!m_pArchive->IsOpen() || archivePath.empty()) return nullptr;
    // Opening reads the archive, and a second opening may write a changed copy back: never beside a worker.
    CUiEngineGuard engine(Worker());
    if (!engine) {
        Prompt().ResMessage(IDS_ARCHIVE_BUSY, mb::kIconExclamation);
        return nullptr;
    }
    if (GetImageTypeFromPath(archivePath) == 0 || !m_pPictureTemplate || !m_docManager) {
        ExternalEdits().OpenDepositExternally(*m_pArchive, m_pArchive->archivePath, archivePath);
        return nullptr;
    }
    const wxString name = ToWx(archivePath);
    for (wxDocument* document : m_docManager->GetDocumentsVector()) {
        if (document->GetFilename() != name) continue;
        // Already open: its tab comes to the front.
        if (wxView* view = document->GetFirstView())
            if (auto* tab = wxDynamicCast(view->GetFrame(), wxAuiMDIChildFrame)) tab->Activate();
        return nullptr;
    }
    // A Cancel on the question about a modified picture keeps it and opens nothing.
    if (!m_settings->m_bOpenInNewWnd && !CloseAllDocuments()) return nullptr;
    if (m_pMainFrame) m_pMainFrame->Freeze();
    wxDocument* document = m_pPictureTemplate->CreateDocument(name, wxDOC_SILENT);
    if (document && !document->OnOpenDocument(name)) {
        document->DeleteAllViews();
        document = nullptr;
    }
    if (m_pMainFrame) {
        m_pMainFrame->Thaw();
        m_pMainFrame->Refresh();
    }
    return document;
}

namespace {

wxDocument* OpenStepped(CPelioApp& app, bool next)
{
    CDepositView* view = GetDepositView(app);
    if (!view || !app.IsArchiveOpen()) return nullptr;
    DepositListModel& model = view->Model();
    const long row = model.SteppedIndex(next);
    if (row < 0) return nullptr;
    const std::u16string path = model.At(size_t(row)).Path();
    wxDocument* document = app.OpenDeposit(path);
    // A deposit that went to another program leaves the position where it was.
    if (document) model.SetLastOpened(path);
    app.BroadcastUpdate(nullptr, kHintSelectDeposit);
    return document;
}

}  // namespace

wxDocument* CPelioApp::OpenPreviousDeposit() { return OpenStepped(*this, false); }
wxDocument* CPelioApp::OpenNextDeposit() { return OpenStepped(*this, true); }

void CPelioApp::ShowInPropertiesPane(const std::u16string& archivePath)
{
    CPropertiesPane* pane = m_pMainFrame ? m_pMainFrame->GetPropertiesPane() : nullptr;
    if (!pane || !m_pArchive->IsOpen()) return;
    // The click reads the deposit and may write the last one's sidecar: never beside a worker, whose end
    // refills the lists anyway.
    CUiEngineGuard engine(Worker());
    if (engine) pane->SelectDeposit(archivePath);
}

void CPelioApp::ItemRenamed(const std::u16string& from, const std::u16string& to)
{
    m_broadcast.ItemRenamed(from, to);
    ItemMoved(from, to);
}

void CPelioApp::ItemMoved(const std::u16string& from, const std::u16string& to)
{
    CPropertiesPane* pane = m_pMainFrame ? m_pMainFrame->GetPropertiesPane() : nullptr;
    if (!pane) return;
    // The pane named a path that is gone; an XMP edit still pending goes to the deposit under its new name.
    if (std::optional<std::u16string> shown = PathAfterRename(pane->Model().Deposit(), from, to)) {
        pane->Model().DepositRenamed(*shown);
        ShowInPropertiesPane(*shown);
    }
}

bool CPelioApp::WritePropertiesEdit()
{
    CPropertiesPane* pane = m_pMainFrame ? m_pMainFrame->GetPropertiesPane() : nullptr;
    if (!pane || !m_pArchive->IsOpen()) return true;
    CUiEngineGuard engine(Worker());
    return engine && pane->Model().WriteBack();
}
