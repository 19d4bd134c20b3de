// The deposit pane's view: the archive's current folder as thumbnails, icons, a list or a detail table. Its
// rows come from the model, filled only in the update handler; the hints of one UI turn refill once.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "app/shell/ArchiveView.h"
#include "browsers/models/BrowseCommandRules.h"
#include "browsers/models/DepositListModel.h"
#include "browsers/models/ListViewMode.h"

class ShellContext;
class CDepositDetailList;
class CThumbnailList;

class CDepositView : public wxPanel, public IArchiveView {
public:
    CDepositView(wxWindow* parent, ShellContext& app);

    void OnUpdate(IArchiveView* sender, UpdateHint hint) override;
    // No rows, columns stay (the archive is closing).
    void ClearView() override;
    void ItemRenamed(const std::u16string& from, const std::u16string& to) override;
    // Fills from the archive now (the update handler asks for it once per UI turn).
    void Refill();

    const DepositListModel& Model() const { return m_model; }
    DepositListModel& Model() { return m_model; }
    ListViewMode Mode() const { return m_mode; }
    void SetMode(ListViewMode mode);
    int ZoomFactor() const { return m_zoom; }
    void Zoom(bool in);
    BrowseState State() const;
    std::vector<size_t> SelectedRows() const;
    void SelectRow(long row);
    void SelectAll();
    // The archive paths of the selected rows, in display order.
    std::vector<std::u16string> SelectedPaths() const;

    // A folder row becomes the current folder; a deposit row opens.
    void ActivateRow(size_t row);
    void GoUp();
    void SortBy(ListColumn column);
    void ClickColumn(ListColumn column);
    void ShowProperties();
    // The single click on a row: the properties pane shows it.
    void ShowInPropertiesPane(size_t row);
    void ShowContextMenu(const wxPoint& screenPoint);

    CDepositDetailList* DetailList() const { return m_detail; }
    CThumbnailList* ThumbnailList() const { return m_thumbnails; }

private:
    void BindCommands();
    void ReloadControls();
    void ShowLastOpened();
    void OnKey(wxKeyEvent& event);
    void TypeAhead(wxChar key);

    ShellContext& m_app;
    DepositListModel m_model;
    CDepositDetailList* m_detail = nullptr;
    CThumbnailList* m_thumbnails = nullptr;
    ListViewMode m_mode = ListViewMode::kLargeThumb;
    int m_zoom = 2;
    bool m_refillQueued = false;
    std::u16string m_filledFolder;  // the folder the rows were filled from
    std::vector<std::pair<std::u16string, std::u16string>> m_renamedRows;  // old and new names since the fill
    wxString m_typed;
    wxLongLong m_typedAt = 0;
};
