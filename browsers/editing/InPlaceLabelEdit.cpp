#include "browsers/editing/InPlaceLabelEdit.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

namespace {

// The boxes open now, each with the window it lies over and how it ends as by Enter.
struct OpenEdit {
    wxWeakRef<wxTextCtrl> box;
    wxWeakRef<wxWindow> over;
    std::function<void()> accept;
};
std::vector<OpenEdit>& OpenEdits()
{
    static std::vector<OpenEdit> edits;
    return edits;
}

void Forget(wxTextCtrl* box)
{
    auto& edits = OpenEdits();
    edits.erase(std::remove_if(edits.begin(), edits.end(), [box](const OpenEdit& e) { return !e.box || e.box == box; }),
                edits.end());
}

// The control's own editor, when `window` is a list or tree control with one open.
bool EndControlEdit(wxWindow* window)
{
    if (auto* list = dynamic_cast<wxListCtrl*>(window); list && list->GetEditControl()) {
        list->EndEditLabel(false);
        return true;
    }
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(window); tree && tree->GetEditControl()) {
        tree->EndEditLabel(tree->GetFocusedItem(), false);
        return true;
    }
    return false;
}

}  // namespace

void EndLabelEdits(wxWindow& over)
{
    std::vector<std::function<void()>> ending;
    for (const OpenEdit& edit : OpenEdits())
        if (edit.box && edit.over == &over) ending.push_back(edit.accept);
    for (const auto& accept : ending) accept();
    EndControlEdit(&over);
}

void EndAllLabelEdits()
{
    std::vector<std::function<void()>> ending;
    for (const OpenEdit& edit : OpenEdits())
        if (edit.box) ending.push_back(edit.accept);
    for (const auto& accept : ending) accept();
    // A control's editor is a child of the control, or of the window inside it that holds the rows.
    for (wxWindow* window = wxWindow::FindFocus(); window && !window->IsTopLevel(); window = window->GetParent())
        if (EndControlEdit(window)) break;
}

void EditLabelInPlace(wxWindow& over, const wxRect& box, const wxString& text,
                      std::function<void(const wxString& newText)> accepted)
{
    auto* edit = new wxTextCtrl(&over, wxID_ANY, text, box.GetPosition(),
                                wxSize(box.width, std::max(box.height, over.GetCharHeight() + 10)), wxTE_PROCESS_ENTER);
    edit->SelectAll();
    edit->SetFocus();
    // Enter, Escape and the loss of focus may all arrive for one edit; only the first counts.
    auto finished = std::make_shared<bool>(false);
    auto finish = [&over, edit, text, finished, accepted](bool accept, bool byKey) {
        if (*finished) return;
        *finished = true;
        Forget(edit);
        const wxString value = edit->GetValue();
        edit->Hide();
        if (byKey) {
            // Hidden, the box still held the keyboard and kept the list from taking it (focusing a window
            // that holds focusable children hands the focus on to them): the box goes first, then the list
            // takes the keyboard, so the arrow keys act at once after Enter or Escape. A loss of focus has
            // given the keyboard elsewhere already.
            wxTheApp->CallAfter([box = wxWeakRef<wxTextCtrl>(edit), list = wxWeakRef<wxWindow>(&over)] {
                if (box) box->Destroy();
                if (list) list->SetFocus();
            });
        } else {
            wxTheApp->ScheduleForDestruction(edit);
        }
        if (accept && value != text && accepted) wxTheApp->CallAfter([accepted, value] { accepted(value); });
    };
    OpenEdits().push_back({edit, &over, [finish] { finish(true, true); }});
    edit->Bind(wxEVT_TEXT_ENTER, [finish](wxCommandEvent&) { finish(true, true); });
    edit->Bind(wxEVT_CHAR_HOOK, [finish](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) finish(false, true);
        else event.Skip();
    });
    edit->Bind(wxEVT_KILL_FOCUS, [finish](wxFocusEvent& event) {
        finish(true, false);
        event.Skip();
    });
}

void EditTreeLabelOnF2(wxTreeCtrl& tree, std::function<bool()> allowed)
{
    tree.Bind(wxEVT_KEY_DOWN, [&tree, allowed](wxKeyEvent& event) {
        const wxTreeItemId item = tree.GetSelection();
        if (event.GetKeyCode() != WXK_F2 || event.HasAnyModifiers() || !item.IsOk() || !allowed()) {
            event.Skip();
            return;
        }
        // After the key's own handling: the edit box must keep the keyboard the key gave the tree.
        tree.CallAfter([&tree, item] {
            if (item.IsOk() && tree.GetSelection() == item) tree.EditLabel(item);
        });
    });
}
