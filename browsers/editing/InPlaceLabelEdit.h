#pragma once
// A text box laid over a label for editing it in place, for controls that have no editor of their own. Enter
// or leaving the box accepts, Escape cancels. The answer comes after the box is gone, so that it may ask.
#include <functional>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

// `accepted` runs once, with the new text, only when it was accepted and differs from `text`.
void EditLabelInPlace(wxWindow& over, const wxRect& box, const wxString& text,
                      std::function<void(const wxString& newText)> accepted);
