// New File and Open File: a new untitled picture, and a deposit chosen in the archive's own open dialog.
#include <wx/docview.h>

#include "app/dialogs/FileNewDialog.h"
#include "app/settings/AppSettings.h"
#include "browsers/depositdialog/DepositDialogRequest.h"
#include "browsers/views/DepositView.h"
#include "engine/base/WideString.h"
#include "program/app/PelioApp.h"
#include "program/app/PromptDepositFileName.h"
#include "program/panes/BrowserPanes.h"
#include "resources/resource.h"

void CPelioApp::OnFileNew()
{
    if (!IsArchiveOpen()) return;
    int kind = -1;
    if (Prompt().ChooseNewDocumentKind(kind) != IDOK) return;
    // A Cancel on the question about a modified picture keeps it and makes nothing.
    if (!m_settings->m_bOpenInNewWnd && !CloseAllDocuments()) return;
    if (kind != CFileNewDialog::kPictureFiles || !m_pPictureTemplate) return;
    wxDocument* document = m_pPictureTemplate->CreateDocument(wxString(), wxDOC_NEW);
    if (document && !document->OnNewDocument()) document->DeleteAllViews();
}

void CPelioApp::OnFileOpen()
{
    std::u16string path;
    if (!PromptDepositFileName(*this, path, AFX_IDS_OPENFILE,
                               deposit_dialog::kHideReadOnly | deposit_dialog::kFileMustExist, true, nullptr))
        return;
    wxDocument* document = OpenDeposit(path);
    const size_t cut = path.find_last_of(u"\\/");
    const std::u16string name = cut == std::u16string::npos ? path : path.substr(cut + 1);
    // Previous and Next go on from the deposit opened here when the list shows it.
    if (CDepositView* view = GetDepositView(*this)) {
        DepositListModel& model = view->Model();
        for (size_t row = 0; row < model.Count(); ++row)
            if (CompareNoCase(model.Name(row), name) == 0) {
                model.SetLastOpened(model.Path(row));
                break;
            }
    }
    if (!document) return;
    document->UpdateAllViews(nullptr, nullptr);
    BroadcastUpdate(nullptr, kHintSelectDeposit);
}
