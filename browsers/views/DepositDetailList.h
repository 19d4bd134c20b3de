// The Detail mode of a deposit list: a virtual report list over a DepositListModel, so a folder of any size
// costs only the rows on screen. Its columns are the logical columns the settings show; a header click names
// the logical column. Not bound to the frame: the deposit pane and the archive's own dialog both use it.
#pragma once

#include <functional>
#include <vector>

#include <wx/listctrl.h>

#include "browsers/models/DepositListModel.h"
#include "browsers/models/ListColumnLayout.h"

class CDepositDetailList : public wxListCtrl {
public:
    CDepositDetailList(wxWindow* parent, wxWindowID id, const DepositListModel& model);

    // Replaces the columns; the titles come from the library.
    void SetColumns(const std::vector<ShownColumn>& columns);
    const std::vector<ShownColumn>& Columns() const { return m_columns; }
    // The model's rows changed (count, order or texts).
    void Reload();

    std::vector<size_t> SelectedRows() const;
    void SelectOnly(long row);
    void SelectAllRows();

    // A row was activated (double-click on it, Enter on the focused one).
    std::function<void(size_t row)> m_onActivate;
    // A header was clicked, by logical column.
    std::function<void(ListColumn column)> m_onColumnClick;

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long) const override { return -1; }

private:
    const DepositListModel& m_model;
    std::vector<ShownColumn> m_columns;
};
