#pragma once
// Titles from the language library (the German ones above all) are longer than some templates are wide; a
// window manager then cuts the title in the middle.
#include <wx/dialog.h>

// The width a window needs for `title` to show whole in its title bar: the text in the bold caption font and
// room for the window manager's icon and buttons.
int TitleBarWidth(const wxWindow& window, const wxString& title);
// Sets the title, widening the dialog (centred again) when the title needs more than the dialog has.
void SetTitleWidened(wxDialog& dialog, const wxString& title);
