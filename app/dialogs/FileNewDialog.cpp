/*
 * Offers the document kinds in a list and exchanges the selected row with m_nSelection; a double
 * click counts as OK.
 */
#include "app/dialogs/FileNewDialog.h"

#include <wx/listbox.h>

namespace {
constexpr int kKindList = 1018;
// The order decides the row number returned: Picture files stands fourth and gives 3, which
// kPictureFiles has to match.
constexpr uint32_t kKindNames[] = {291, 275, 282, 397};  // Word 6, Rich Text, Text, Picture files
}  // namespace

void CFileNewDialog::DoDataExchange(CDataExchange& dx) { DDX_LBIndex(dx, kKindList, m_nSelection); }

bool CFileNewDialog::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    if (auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kKindList))) {
        list->Clear();
        for (uint32_t id : kKindNames) list->Append(LoadResString(id));
        list->SetSelection(0);
        list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); });
    }
    return true;
}
