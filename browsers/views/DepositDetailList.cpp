#include "browsers/views/DepositDetailList.h"

#include "platform/wx/ResourceText.h"

CDepositDetailList::CDepositDetailList(wxWindow* parent, wxWindowID id, const DepositListModel& model)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_NONE),
      m_model(model)
{
    Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
        // The event names the row clicked or focused, not the first selected one.
        long row = event.GetIndex();
        if (row >= 0 && size_t(row) < m_model.Count() && m_onActivate) m_onActivate(size_t(row));
    });
    Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
        int column = event.GetColumn();
        if (column >= 0 && size_t(column) < m_columns.size() && m_onColumnClick)
            m_onColumnClick(m_columns[size_t(column)].column);
    });
}

void CDepositDetailList::SetColumns(const std::vector<ShownColumn>& columns)
{
    m_columns = columns;
    DeleteAllColumns();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ShownColumn& shown = m_columns[i];
        wxListColumnFormat format = shown.format == 1 ? wxLIST_FORMAT_RIGHT
                                    : shown.format == 2 ? wxLIST_FORMAT_CENTRE
                                                        : wxLIST_FORMAT_LEFT;
        InsertColumn(long(i), LoadResString(kListColumnTitles[size_t(shown.column)]), format, shown.width);
    }
}

void CDepositDetailList::Reload()
{
    // A new count clears the control's selection; the rows keep their order in the model.
    SetItemCount(long(m_model.Count()));
    Refresh();
}

wxString CDepositDetailList::OnGetItemText(long item, long column) const
{
    if (item < 0 || size_t(item) >= m_model.Count() || column < 0 || size_t(column) >= m_columns.size()) return {};
    return ToWx(m_model.CellText(size_t(item), m_columns[size_t(column)].column));
}

std::vector<size_t> CDepositDetailList::SelectedRows() const
{
    std::vector<size_t> rows;
    for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
         item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(size_t(item));
    return rows;
}

void CDepositDetailList::SelectOnly(long row)
{
    for (size_t selected : SelectedRows()) SetItemState(long(selected), 0, wxLIST_STATE_SELECTED);
    if (row < 0 || size_t(row) >= m_model.Count()) return;
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(row);
}

void CDepositDetailList::SelectAllRows()
{
    // -1 selects every row of a virtual list in one step.
    SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}
