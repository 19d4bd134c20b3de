/*
 * Binds each View and Sort command id to a menu handler that acts through the callbacks and an
 * update handler that shows the state in force. Nothing is stored here: the check marks are worked
 * out afresh from commands.mode() and the model's sorting on each update event.
 */
#include "browsers/views/ListPaneCommands.h"

#include <utility>

#include <wx/event.h>
#include <wx/menu.h>

#include "resources/resource.h"

namespace {

// The context menus' View and Sort Icons entries carry no check mark of their own (the pane's menus do): such
// an item is only enabled, as the toolkit refuses to check it.
void CheckWhereCheckable(wxUpdateUIEvent& event, bool on)
{
    // Only events sent by a menu are tested; other sources go straight to Check.
    if (auto* menu = wxDynamicCast(event.GetEventObject(), wxMenu)) {
        const wxMenuItem* item = menu->FindItem(event.GetId());
        if (item == nullptr || !item->IsCheckable()) return;
    }
    event.Check(on);
}

}  // namespace

void BindViewAndSortCommands(wxEvtHandler& handler, const DepositListModel& model, ListPaneCommands commands)
{
    for (int id : {ID_VIEW_LARGE_THUMB, ID_VIEW_SMALL_ICON, ID_VIEW_LIST, ID_VIEW_DETAILS}) {
        ListViewMode mode = ListViewMode::kLargeThumb;
        ListViewModeOfCommand(id, mode);
        // The handlers copy `commands`, so its callbacks stay valid after this function returns,
        // while the model is held by reference.
        handler.Bind(wxEVT_MENU, [commands, mode](wxCommandEvent&) {
            if (commands.mode() != mode) commands.setMode(mode);
        }, id);
        handler.Bind(wxEVT_UPDATE_UI, [commands, mode](wxUpdateUIEvent& event) {
            event.Enable(true);
            CheckWhereCheckable(event, commands.mode() == mode);
        }, id);
    }
    const std::pair<int, ListColumn> sorts[] = {{ID_SORT_BY_NAME, ListColumn::kName},
                                                {ID_SORT_BY_SIZE, ListColumn::kSize},
                                                {ID_SORT_BY_TYPE, ListColumn::kType},
                                                {ID_SORT_BY_MODIFY_TIME, ListColumn::kModified}};
    for (auto [id, column] : sorts) {
        // Unlike the mode, a column already sorted by is passed on too, so sortBy must handle the
        // repeat.
        handler.Bind(wxEVT_MENU, [commands, column](wxCommandEvent&) { commands.sortBy(column); }, id);
        handler.Bind(wxEVT_UPDATE_UI, [&model, column](wxUpdateUIEvent& event) {
            event.Enable(true);
            CheckWhereCheckable(event, model.Sorting().column == column);
        }, id);
    }
}
