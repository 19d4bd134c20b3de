/*
 * Asks for a new password in two edits and goes on to the base class's OK only when they agree.
 * OnOK checks the texts of the controls, not the members, and returns early to refuse.
 */
#include "app/dialogs/CreatePasswordDlg.h"

#include "app/dialogs/TitleWidth.h"

namespace {
constexpr int kPasswordEdit = 1000;
constexpr int kConfirmEdit = 1002;
constexpr uint32_t kNoPasswordMessage = 476;
constexpr uint32_t kPasswordsDifferMessage = 475;
}  // namespace

void CCreatePasswordDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, kPasswordEdit, m_strPassword);
    DDX_Text(dx, kConfirmEdit, m_strConfirm);
    // The limit is applied after the confirmation's exchange, so the input limit lands on the confirmation.
    if (m_nMaxChars > 0) DDV_MaxChars(dx, kConfirmEdit, m_strPassword, m_nMaxChars);
}

bool CCreatePasswordDlg::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    if (!m_strTitle.empty()) SetTitleWidened(*this, m_strTitle);
    return true;
}

void CCreatePasswordDlg::OnOK()
{
    wxString password = GetDlgItemText(kPasswordEdit);
    wxString confirm = GetDlgItemText(kConfirmEdit);
    // One empty entry is not this case: it falls through to the comparison and is refused with
    // message 475.
    if (password.empty() && confirm.empty()) {
        if (!m_confirmNoPassword) {
            m_showRefusal(kNoPasswordMessage);
            return;
        }
        // A yes goes on to the comparison, which two empty entries pass.
        if (!m_confirmNoPassword()) return;
    }
    if (password != confirm) {
        m_showRefusal(kPasswordsDifferMessage);
        return;
    }
    CResourceDialog::OnOK();
}
