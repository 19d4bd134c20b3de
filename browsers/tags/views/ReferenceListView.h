// What the tag item and category item lists share: rows of referenced deposits from any folder in a Detail
// table or thumbnails, opened with a double-click, extracted, shown in the property sheet.
#pragma once

#include <string>
#include <vector>

#include <wx/panel.h>

#include "app/shell/ArchiveView.h"
#include "browsers/models/DepositListModel.h"
#include "browsers/models/ListColumnLayout.h"
#include "browsers/models/ListViewMode.h"

class ShellContext;
class CDepositDetailList;
class CThumbnailList;

class CReferenceListView : public wxPanel, public IArchiveView {
public:
    // No rows (the archive is closing).
    void ClearView();
    // Fills from the tag store or category tree now.
    virtual void Refill() = 0;

    const DepositListModel& Model() const { return m_model; }
    void SetMode(ListViewMode mode);
    // As the deposit list's sort commands and zoom buttons: the rows and their selection stay.
    void SortBy(ListColumn column);
    void Zoom(bool in);
    int ZoomFactor() const { return m_zoom; }
    std::vector<size_t> SelectedRows() const;
    // The names the selected rows show, for the delete question.
    std::vector<std::u16string> SelectedNames() const;
    // The selected rows' deposits as archive paths, sub-category rows left out.
    std::vector<std::u16string> SelectedDepositPaths() const;
    void SelectAll();
    // Extracts the selected rows' deposits; nothing starts when only sub-category rows are selected.
    void ExtractSelected();
    // The tag's or category's property sheet of the selected rows.
    virtual void ShowProperties() = 0;
    // Renames the one selected row: the deposit itself (with the tags and categories that refer to it), or a
    // sub-category.
    void RenameSelected();
    // The selection as a copy, or as a move whose sources go once a paste took every one.
    virtual void Copy(bool cut) = 0;
    // Takes the selected items out of what the list shows, after asking; the deposits stay.
    virtual void RemoveSelected() = 0;
    CDepositDetailList* DetailList() const { return m_detail; }
    CThumbnailList* ThumbnailList() const { return m_thumbnails; }
    // The control the view mode shows.
    wxWindow* ShownControl() const;
    // Dims the selected rows (a cut, a delete question) until the next refill or Escape; off undims all.
    void MarkSelected(bool on);

protected:
    // `selectHint` is what an open broadcasts, so that the list shows the row opened last.
    CReferenceListView(wxWindow* parent, ShellContext& app, uint16_t popupMenuId, UpdateHint selectHint);
    // Selects the row opened last, if it is still listed.
    void ShowLastOpened();

    // A row was double-clicked or entered.
    virtual void ActivateRow(size_t row);
    // Refills once per UI turn however many hints asked.
    void QueueRefill();
    // New rows; when they come from the same tag or category again, the selection and the focus stay on the
    // rows still listed, as in the deposit list.
    void SetRows(std::vector<DepositRow> rows, bool sameSource);
    void BindListCommands();
    // Copy, cut, remove, drag from the Detail table, and drops that paste as `pasteOp` and then broadcast
    // `afterDrop`.
    void BindTransferCommands(int pasteOp, UpdateHint afterDrop);
    // Drags the selection; returns when the drag has ended.
    virtual void DragSelection() = 0;

    ShellContext& m_app;
    DepositListModel m_model;
    CDepositDetailList* m_detail = nullptr;
    CThumbnailList* m_thumbnails = nullptr;
    ListViewMode m_mode = ListViewMode::kLargeThumb;
    int m_zoom = 2;

private:
    void ShowContextMenu(const wxPoint& screenPoint);
    // F2 and a slow second click edit a row's name in place, in every view mode.
    void BindLabelEdits();
    // Renames what `row` shows: the deposit (tags and categories follow it) or the sub-category.
    void RenameRow(const DepositRow& row, const std::u16string& newName);

    uint16_t m_popupMenuId;
    UpdateHint m_selectHint;
    bool m_refillQueued = false;
};
