#include "browsers/editing/InPlaceLabelEdit.h"

#include <memory>

#include <wx/app.h>
#include <wx/textctrl.h>

void EditLabelInPlace(wxWindow& over, const wxRect& box, const wxString& text,
                      std::function<void(const wxString& newText)> accepted)
{
    auto* edit = new wxTextCtrl(&over, wxID_ANY, text, box.GetPosition(),
                                wxSize(box.width, std::max(box.height, over.GetCharHeight() + 10)), wxTE_PROCESS_ENTER);
    edit->SelectAll();
    edit->SetFocus();
    // Enter, Escape and the loss of focus may all arrive for one edit; only the first counts.
    auto finished = std::make_shared<bool>(false);
    auto finish = [edit, text, finished, accepted](bool accept) {
        if (*finished) return;
        *finished = true;
        const wxString value = edit->GetValue();
        edit->Hide();
        wxTheApp->ScheduleForDestruction(edit);
        if (accept && value != text && accepted) wxTheApp->CallAfter([accepted, value] { accepted(value); });
    };
    edit->Bind(wxEVT_TEXT_ENTER, [finish](wxCommandEvent&) { finish(true); });
    edit->Bind(wxEVT_CHAR_HOOK, [finish](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) finish(false);
        else event.Skip();
    });
    edit->Bind(wxEVT_KILL_FOCUS, [finish](wxFocusEvent& event) {
        finish(true);
        event.Skip();
    });
}
