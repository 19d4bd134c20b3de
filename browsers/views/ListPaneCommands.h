// The View and Sort entries every deposit-like list offers (the pane's menus, the context menu, the ribbon):
// each switches to its mode or sorts by its column, and the mode and column in force are checked.
#pragma once

#include <functional>

#include "browsers/models/DepositListModel.h"
#include "browsers/models/ListViewMode.h"

class wxEvtHandler;

struct ListPaneCommands {
    std::function<ListViewMode()> mode;
    std::function<void(ListViewMode)> setMode;  // called only for a mode other than the one shown
    std::function<void(ListColumn)> sortBy;
};

// `model` gives the column sorted by; it must outlive `handler`'s bindings.
void BindViewAndSortCommands(wxEvtHandler& handler, const DepositListModel& model, ListPaneCommands commands);
