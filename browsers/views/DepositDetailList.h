// The Detail mode of a deposit list: a virtual report list over a DepositListModel, so a folder of any size
// costs only the rows on screen. Its columns are the logical columns the settings show; a header click names
// the logical column. Not bound to the frame: the deposit pane and the archive's own dialog both use it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "browsers/models/CutMarks.h"
#include "browsers/models/DepositListModel.h"
#include "browsers/models/ListColumnLayout.h"

class CDepositDetailList : public wxListCtrl {
public:
    CDepositDetailList(wxWindow* parent, wxWindowID id, const DepositListModel& model);

    // Replaces the columns; the titles come from the library.
    void SetColumns(const std::vector<ShownColumn>& columns);
    // The least width of the name column: 32 characters beside the icon.
    int NameColumnWidth() const;
    // The width a column starts at, at least: its title, and the text its cells hold.
    int MinimumColumnWidth(ListColumn column) const;
    const std::vector<ShownColumn>& Columns() const { return m_columns; }
    // The model's rows changed (count, order or texts).
    void Reload();

    std::vector<size_t> SelectedRows() const;
    // Rows shown dimmed (cut, or asked about for deleting); a reload clears them.
    CutMarks& Marks() { return m_marks; }
    const CutMarks& Marks() const { return m_marks; }
    void SelectOnly(long row);
    // Selects exactly `rows` and focuses `focus` (-1 for none).
    void SelectRows(const std::vector<size_t>& rows, long focus);
    long FocusedRow() const { return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); }
    void SelectAllRows();

    // Reads a row's stored icon; rows show their kind's icon until theirs is decoded (while the program is idle).
    void SetIconReader(std::function<bool(const DepositRow& row, std::vector<uint8_t>& bytes)> reader,
                       int32_t thumbnailFormat);
    // Decodes the icons the last paint asked for; true when more remain.
    bool DecodeIcons(size_t most);
    size_t DecodedIcons() const { return m_iconIndex.size(); }

    // A row was activated (double-click on it, Enter on the focused one).
    std::function<void(size_t row)> m_onActivate;
    // A press of the left button on a row, whatever it does to the selection.
    std::function<void(size_t row)> m_onClick;
    // The pointer went past the drag threshold with the left button down on a row: a drag of the selection.
    std::function<void()> m_onBeginDrag;
    // A header was clicked, by logical column.
    std::function<void(ListColumn column)> m_onColumnClick;

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    void ResetIcons();
    wxWindow* RowsWindow();
    void BeginDragPastThreshold();

    const DepositListModel& m_model;
    std::vector<ShownColumn> m_columns;
    std::function<bool(const DepositRow&, std::vector<uint8_t>&)> m_iconReader;
    int32_t m_thumbnailFormat = 2;
    wxImageList m_icons;
    bool m_iconsMade = false;
    uint64_t m_iconGeneration = ~uint64_t(0);
    std::unordered_map<std::u16string, int> m_iconIndex;  // by row name
    mutable std::vector<std::pair<size_t, std::u16string>> m_wantedIcons;  // rows (and names) the paint asked for
    CutMarks m_marks;
    mutable wxItemAttr m_cutAttr;
    // The rows and the row the last left press saw (see the double-click rule in the constructor).
    uint64_t m_downGeneration = ~uint64_t(0);
    std::u16string m_downName;
    wxPoint m_downPoint;  // on the screen
    bool m_dragPending = false;
};
