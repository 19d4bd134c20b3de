#pragma once
// A text box laid over a label for editing it in place, for controls that have no editor of their own. Enter,
// leaving the box, a refill of the control under it and a command accept; Escape cancels. The answer comes after the box is gone, so that it may ask.
#include <functional>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxTreeCtrl;
class wxWindow;

// `accepted` runs once, with the new text, only when it was accepted and differs from `text`.
void EditLabelInPlace(wxWindow& over, const wxRect& box, const wxString& text,
                      std::function<void(const wxString& newText)> accepted);

// Ends, as Enter does, the edit open over `over`: this module's box, or the control's own editor when `over`
// is a list or tree control. For a list that refills under its editor.
void EndLabelEdits(wxWindow& over);
// Ends, as Enter does, every edit of this module and the editor of the list or tree control that holds the
// keyboard: a command from the ribbon or a shortcut acts on the list, not on a name half typed.
void EndAllLabelEdits();

// F2 edits the name of the tree's selected node in place, when `allowed` says it may.
void EditTreeLabelOnF2(wxTreeCtrl& tree, std::function<bool()> allowed);
