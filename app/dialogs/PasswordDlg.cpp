/*
 * Exchanges control 1000 with m_strPassword; a caller's title counts only if set before the dialog
 * initializes.
 */
#include "app/dialogs/PasswordDlg.h"

#include "app/dialogs/TitleWidth.h"

void CPasswordDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, 1000, m_strPassword); }

bool CPasswordDlg::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    if (!m_strTitle.empty()) SetTitleWidened(*this, m_strTitle);
    return true;
}
