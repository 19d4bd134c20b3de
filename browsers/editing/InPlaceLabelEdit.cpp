#include "browsers/editing/InPlaceLabelEdit.h"

#include <memory>

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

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
