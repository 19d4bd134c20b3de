/*
 * Fills the scope and type lists of the Find Deposit dialog and exchanges their choices with the
 * members from which the query takes its scope.
 */
#include "pictures/findwx/FindDepositDlg.h"

#include <wx/choice.h>
#include <wx/combobox.h>

#include "pictures/find/FindCollectors.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

CFindDepositDlg::CFindDepositDlg(IFindHost& host)
    : CFindDialog(IDD, host, COutputWnd::kFindDepositTab, CollectDepositHits) {}

void CFindDepositDlg::DoDataExchange(CDataExchange& dx) {
  CFindDialog::DoDataExchange(dx);
  DDX_CBIndex(dx, IDC_FIND_SCOPE, m_nScope);
  DDX_CBString(dx, IDC_FIND_DEPOSIT_TYPE, m_strDepositType);
}

bool CFindDepositDlg::OnInitDialog() {
  CFindDialog::OnInitDialog();
  // The cast to wxItemContainer lets one piece of code fill a wxChoice or a wxComboBox; the
  // selection is then set through whichever class the control has.
  if (auto* scope = dynamic_cast<wxItemContainer*>(GetDlgItem(IDC_FIND_SCOPE))) {
    scope->Clear();
    // The position in this list becomes m_nScope and so query.scope: the first entry is 0, the
    // last 2. A new order would change what each number selects.
    for (uint32_t id : {IDS_DEPOSIT, IDS_TAG, IDS_CATEGORY}) scope->Append(LoadResString(id));
    if (auto* choice = dynamic_cast<wxChoice*>(scope)) choice->SetSelection(0);
    if (auto* combo = dynamic_cast<wxComboBox*>(scope)) combo->SetSelection(0);
  }
  if (auto* type = dynamic_cast<wxComboBox*>(GetDlgItem(IDC_FIND_DEPOSIT_TYPE))) {
    type->Clear();
    for (const char* filter : {"*.*", "*.cpp;*.h;*.hpp", "*.txt;*.md", "*.png;*.jpg;*.jpeg;*.bmp", "*.pdf;*.doc;*.docx"})
      type->Append(filter);
    type->SetValue("*.*");
  }
  return true;
}
