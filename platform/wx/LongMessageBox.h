#pragma once
// A message too tall for the screen (an import's list of what it left out): its opening lines above a
// scrolled, read-only list of the rest and the OK button, all of it within the screen.
#include <wx/string.h>

class wxWindow;

// True when the text, shown whole in a message box, would not fit on the screen.
bool MessageTooTall(const wxString& text, wxWindow* parent);
// Shows it so; `iconStyle` is the message box's wxICON_... bit. Returns when it was closed.
void ShowLongMessage(const wxString& text, const wxString& title, long iconStyle, wxWindow* parent);
