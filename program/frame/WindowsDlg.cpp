/*
 * Shows the frame's open child windows in a list box and activates, saves or closes the selected
 * ones. Fill rebuilds the list box and m_children together, so a row number in one is the index in
 * the other. Selected relies on that match to turn rows back into windows, and OnCommand works on
 * its result. Save and Close end in another Fill, while Activate ends the dialog.
 */
#include "program/frame/WindowsDlg.h"

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/listbox.h>

#include "resources/resource.h"

CWindowsDlg::CWindowsDlg(wxAuiMDIParentFrame& frame) : CResourceDialog(IDD_WINDOW_MANAGER, &frame), m_frame(frame) {}

wxListBox* CWindowsDlg::List() const { return dynamic_cast<wxListBox*>(GetDlgItem(IDC_WINDOWS_LIST)); }

bool CWindowsDlg::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    if (wxListBox* list = List()) {
        list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { EnableButtons(); });
        list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnCommand(IDC_WINDOWS_ACTIVATE); });
    }
    Fill(m_frame.GetActiveChild());
    return true;
}

void CWindowsDlg::Fill(wxAuiMDIChildFrame* select)
{
    m_children.clear();
    wxListBox* list = List();
    if (!list) return;
    list->Clear();
    wxAuiMDIClientWindow* client = m_frame.GetClientWindow();
    for (size_t i = 0; client && i < client->GetPageCount(); ++i) {
        auto* child = dynamic_cast<wxAuiMDIChildFrame*>(client->GetPage(i));
        // Pages being closed are left out, so a row can differ from its page number: with the
        // second of three pages closing, the third becomes row 1.
        if (!child || child->IsBeingDeleted()) continue;
        m_children.emplace_back(child);
        list->Append(child->GetTitle());
        if (child == select) list->SetSelection(int(m_children.size()) - 1);
    }
    // Selecting a row from code sends no wxEVT_LISTBOX, so the buttons are brought up to date
    // here.
    EnableButtons();
}

std::vector<wxAuiMDIChildFrame*> CWindowsDlg::Selected() const
{
    std::vector<wxAuiMDIChildFrame*> chosen;
    wxArrayInt rows;
    if (wxListBox* list = List()) list->GetSelections(rows);
    // A weak reference turns null once its window is destroyed; such a row is skipped, although
    // the list still shows it.
    for (int row : rows)
        if (row >= 0 && size_t(row) < m_children.size() && m_children[row]) chosen.push_back(m_children[row].get());
    return chosen;
}

void CWindowsDlg::EnableButtons()
{
    const bool any = !Selected().empty();
    for (int id : {IDC_WINDOWS_ACTIVATE, IDC_WINDOWS_SAVE, IDC_WINDOWS_CLOSE})
        if (wxWindow* button = GetDlgItem(id)) button->Enable(any);
}

void CWindowsDlg::OnCommand(int controlId)
{
    const std::vector<wxAuiMDIChildFrame*> chosen = Selected();
    switch (controlId) {
    case IDC_WINDOWS_ACTIVATE:
        if (chosen.empty()) return;
        chosen.front()->Activate();
        EndDialog(IDOK);
        return;
    case IDC_WINDOWS_SAVE: {
        // The first save that fails or is cancelled ends the loop; windows without a document are
        // passed over.
        for (wxAuiMDIChildFrame* child : chosen)
            if (auto* frame = dynamic_cast<wxDocChildFrameAnyBase*>(child); frame && frame->GetDocument())
                if (!frame->GetDocument()->Save()) break;
        // A save under a new name changes the title.
        Fill(chosen.empty() ? nullptr : chosen.front());
        return;
    }
    case IDC_WINDOWS_CLOSE: {
        // Close can destroy windows while the loop runs, and weak references then turn null where
        // plain pointers would dangle.
        std::vector<wxWeakRef<wxAuiMDIChildFrame>> closing(chosen.begin(), chosen.end());
        for (auto& child : closing) {
            // As the tab's close box: a modified picture asks first, and Cancel keeps it and the rest.
            if (child && !child->Close()) break;
        }
        // The closed tabs are destroyed on the next idle time; they leave the list now.
        wxAuiMDIChildFrame* keep = nullptr;
        // The last window still open gets the selection: with three chosen and Cancel at the
        // second, that is the third.
        for (auto& child : closing)
            if (child && !child->IsBeingDeleted()) keep = child.get();
        Fill(keep);
        return;
    }
    default: CResourceDialog::OnCommand(controlId);
    }
}
