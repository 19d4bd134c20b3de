#include "app/dialogs/PasswordDlg.h"

void CPasswordDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, 1000, m_strPassword); }

bool CPasswordDlg::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    if (!m_strTitle.empty()) SetTitle(m_strTitle);
    return true;
}
