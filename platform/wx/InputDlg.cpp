/*
 * Asks for one line of text: the constructor loads default prompt and caption, which callers may
 * replace before the dialog initialises, and the data exchange ties the edit to m_strText.
 */
#include "platform/wx/InputDlg.h"

namespace {

constexpr int kTextEdit = 1000;
constexpr int kPromptText = 1001;
constexpr uint32_t kRenameCaption = 126;
constexpr uint32_t kNewNamePrompt = 131;

}  // namespace

CInputDlg::CInputDlg(wxWindow* parent)
    : CResourceDialog(IDD, parent), m_strPrompt(LoadResString(kNewNamePrompt)), m_strTitle(LoadResString(kRenameCaption))
{
}

void CInputDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, kTextEdit, m_strText);
    if (m_nMaxChars > 0) DDV_MaxChars(dx, kTextEdit, m_strText, m_nMaxChars);
}

bool CInputDlg::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    // An empty prompt or title leaves the existing text in place.
    if (!m_strPrompt.empty()) SetDlgItemText(kPromptText, m_strPrompt);
    if (!m_strTitle.empty()) SetTitle(m_strTitle);
    return true;
}
