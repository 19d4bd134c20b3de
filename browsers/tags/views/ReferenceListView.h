// What the tag item and category item lists share: rows of referenced deposits from any folder in a Detail
// table or thumbnails, opened with a double-click, extracted, shown in the property sheet.
#pragma once

#include <string>
#include <vector>

#include <wx/panel.h>

#include "app/shell/ArchiveView.h"
#include "browsers/models/DepositListModel.h"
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
    std::vector<size_t> SelectedRows() const;
    // The names the selected rows show, for the delete question.
    std::vector<std::u16string> SelectedNames() const;
    // The selected rows' deposits as archive paths, sub-category rows left out.
    std::vector<std::u16string> SelectedDepositPaths() const;
    void SelectAll();
    // Extracts the selected rows' deposits; nothing starts when only sub-category rows are selected.
    void ExtractSelected();
    void ShowProperties();
    // Renames the one selected row: the deposit itself (with the tags and categories that refer to it), or a
    // sub-category.
    void RenameSelected();
    // The selection as a copy, or as a move whose sources go once a paste took every one.
    virtual void Copy(bool cut) = 0;
    // Takes the selected items out of what the list shows, after asking; the deposits stay.
    virtual void RemoveSelected() = 0;
    CDepositDetailList* DetailList() const { return m_detail; }

protected:
    CReferenceListView(wxWindow* parent, ShellContext& app, uint16_t popupMenuId);

    // A row was double-clicked or entered.
    virtual void ActivateRow(size_t row);
    // Refills once per UI turn however many hints asked.
    void QueueRefill();
    void SetRows(std::vector<DepositRow> rows);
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

private:
    void ShowContextMenu(const wxPoint& screenPoint);

    uint16_t m_popupMenuId;
    bool m_refillQueued = false;
};
