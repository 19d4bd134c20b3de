/*
 * Measures a title in the bold GUI font and widens a dialog that is too narrow for it, never
 * shrinking one.
 */
#include "app/dialogs/TitleWidth.h"

#include <wx/settings.h>

int TitleBarWidth(const wxWindow& window, const wxString& title)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.MakeBold();
    int width = 0, height = 0;
    window.GetTextExtent(title, &width, &height, nullptr, nullptr, &font);
    // A text 300 pixels wide gives 440 where DIPs equal pixels.
    return width + window.FromDIP(140);
}

void SetTitleWidened(wxDialog& dialog, const wxString& title)
{
    dialog.SetTitle(title);
    const int needed = TitleBarWidth(dialog, title);
    if (dialog.GetSize().x >= needed) return;
    dialog.SetSize(needed, dialog.GetSize().y);
    dialog.CentreOnParent();
}
