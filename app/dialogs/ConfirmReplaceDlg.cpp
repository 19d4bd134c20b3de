/*
 * Runs the replace questions: data exchange fills the texts, and the pressed button becomes the
 * result. All sets m_bAll and then takes the OK path, so a caller needs both the result and the
 * flag to know the answer.
 */
#include "app/dialogs/ConfirmReplaceDlg.h"

#include <wx/statbmp.h>

void CConfirmReplaceDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, 1001, m_strPrompt); }

void CConfirmReplaceDlg::OnCommand(int controlId)
{
    if (controlId == IDYES || controlId == IDNO) {
        // When the exchange fails, the dialog stays open.
        if (UpdateData(true)) EndDialog(controlId);
        return;
    }
    if (controlId == kAllButton) {
        m_bAll = 1;
        OnOK();
        return;
    }
    CResourceDialog::OnCommand(controlId);
}

void CConfirmDepositReplaceDlg::DoDataExchange(CDataExchange& dx)
{
    CConfirmReplaceDlg::DoDataExchange(dx);
    DDX_Text(dx, 1073, m_strOldSize);
    DDX_Text(dx, 1071, m_strOldTime);
    DDX_Text(dx, 1072, m_strNewSize);
    DDX_Text(dx, 1074, m_strNewTime);
}

bool CConfirmDepositReplaceDlg::OnInitDialog()
{
    CConfirmReplaceDlg::OnInitDialog();
    for (auto [id, icon] : {std::pair{1070, &m_hOldIcon}, std::pair{1076, &m_hNewIcon}}) {
        auto* picture = dynamic_cast<wxStaticBitmap*>(GetDlgItem(id));
        // An icon the caller left empty keeps whatever the template shows.
        if (picture && icon->IsOk()) picture->SetIcon(*icon);
    }
    return true;
}
