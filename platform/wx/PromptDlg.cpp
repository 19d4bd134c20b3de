/*
 * Fills the please-wait box from fields read once at init, and records a cancel request for the
 * owner while the box stays open.
 */
#include "platform/wx/PromptDlg.h"

constexpr int kPromptText = 1001;

CPromptDlg::CPromptDlg(uint32_t promptId, wxWindow* parent)
    : CResourceDialog(IDD, parent), m_strPrompt(LoadResString(promptId))
{
}

bool CPromptDlg::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    if (!m_strPrompt.empty()) SetDlgItemText(kPromptText, m_strPrompt);
    if (!m_strTitle.empty()) SetTitle(m_strTitle);
    if (wxWindow* cancel = GetDlgItem(IDCANCEL)) cancel->Enable(m_bAllowCancel != 0);
    return true;
}

void CPromptDlg::OnCancel()
{
    // The button took its state from this field only at init, so the current value decides here.
    if (!m_bAllowCancel) return;
    m_bCancelled = 1;
    if (m_pCancelFlag) *m_pCancelFlag = 1;
}
