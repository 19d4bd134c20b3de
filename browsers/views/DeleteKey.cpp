/*
 * Asks the view's own update handler whether a command is enabled and only then sends it the menu
 * event, so a key obeys the menu's rule.
 */
#include "browsers/views/DeleteKey.h"

#include <wx/event.h>
#include <wx/window.h>

#include "resources/resource.h"

bool RunViewCommand(wxWindow& view, int id)
{
    wxUpdateUIEvent update(id);
    update.SetEventObject(&view);
    if (!view.GetEventHandler()->ProcessEventLocally(update) || (update.GetSetEnabled() && !update.GetEnabled()))
        return false;
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(&view);
    return view.GetEventHandler()->ProcessEventLocally(command);
}

bool HandleDeleteKey(wxWindow& view, const wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_DELETE || event.HasAnyModifiers()) return false;
    // The result is dropped: a bare Delete counts as handled even when the command is disabled, so
    // it is not skipped.
    RunViewCommand(view, ID_EDIT_CLEAR);
    return true;
}

void BindDeleteKey(wxWindow& control, wxWindow& view)
{
    control.Bind(wxEVT_KEY_DOWN, [&view](wxKeyEvent& event) {
        if (!HandleDeleteKey(view, event)) event.Skip();
    });
}
