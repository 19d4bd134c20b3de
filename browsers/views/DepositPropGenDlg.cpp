/*
 * Ties the page's texts to the dialog resource's controls by number and sets the icon during the
 * dialog's initialization.
 */
#include "browsers/views/DepositPropGenDlg.h"

#include <wx/statbmp.h>

#include "resources/resource.h"

CDepositPropGenDlg::CDepositPropGenDlg() : CResourcePage(IDD_DEPOSIT_PROP_GENERAL) {}

void CDepositPropGenDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, 1001, m_strName);
    DDX_Text(dx, 1002, m_strType);
    DDX_Text(dx, 1004, m_strLocation);
    DDX_Text(dx, 1005, m_strSize);
    DDX_Text(dx, 1007, m_strCreated);
    DDX_Text(dx, 1008, m_strModified);
    DDX_Text(dx, 1009, m_strAccessed);
    DDX_Text(dx, 1010, m_strAttributes);
}

bool CDepositPropGenDlg::OnInitDialog()
{
    bool result = CResourcePage::OnInitDialog();
    // A resource without a static bitmap under 1000 is tolerated; with no icon set, the control's
    // picture is cleared.
    if (auto* icon = dynamic_cast<wxStaticBitmap*>(GetDlgItem(1000))) icon->SetBitmap(m_icon.IsOk() ? m_icon : wxNullBitmap);
    return result;
}
