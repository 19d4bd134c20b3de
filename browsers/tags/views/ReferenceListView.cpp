#include "browsers/tags/views/ReferenceListView.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "app/dialogs/UserPrompt.h"
#include "app/shell/ShellContext.h"
#include "app/settings/AppSettings.h"
#include "app/worker/WorkerHost.h"
#include "browsers/editing/ViewEditing.h"
#include "browsers/models/ListColumnLayout.h"
#include "browsers/tags/views/CategoryView.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/tags/models/ReferenceRows.h"
#include "browsers/views/DeleteKey.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositProperties.h"
#include "browsers/views/EngineReadGuard.h"
#include "browsers/views/ThumbnailList.h"
#include "app/helpers/CurrentPaths.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/WideString.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/MenuBuilder.h"
#include "resources/resource.h"

namespace {

// The sub-category rows' picture, decoded once for every list.
const wxBitmap& SubcategoryPicture()
{
    static const wxBitmap picture = LoadResBitmap(IDB_PLACEHOLDER_THUMBNAIL);
    return picture;
}

}  // namespace

CReferenceListView::CReferenceListView(wxWindow* parent, ShellContext& app, uint16_t popupMenuId)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_app(app), m_popupMenuId(popupMenuId)
{
    m_detail = new CDepositDetailList(this, wxID_ANY, m_model);
    m_thumbnails = new CThumbnailList(this, wxID_ANY, m_model,
                                      [this](const DepositRow& row, bool icon, std::vector<uint8_t>& bytes) {
                                          if (!m_app.IsArchiveOpen() || (row.attributes & kSubCategoryRow)) return false;
                                          CEngineReadGuard guard(m_app);
                                          return guard && m_app.GetArchive().GetItemPicture(row.Path(), icon, bytes);
                                      });
    m_thumbnails->m_rowPlaceholder = [](const DepositRow& row, const wxSize& box) {
        if (!(row.attributes & kSubCategoryRow) || !SubcategoryPicture().IsOk()) return wxBitmap();
        wxImage image = SubcategoryPicture().ConvertToImage();
        const double scale = std::min(double(box.x) / image.GetWidth(), double(box.y) / image.GetHeight());
        if (scale < 1.0) image.Rescale(std::max(1, int(image.GetWidth() * scale)), std::max(1, int(image.GetHeight() * scale)),
                                       wxIMAGE_QUALITY_HIGH);
        return wxBitmap(image);
    };
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_detail, 1, wxEXPAND);
    sizer->Add(m_thumbnails, 1, wxEXPAND);
    SetSizer(sizer);
    const ListColumns& columns = app.Settings().m_listColumns;
    m_detail->SetColumns(ShownListColumns(columns.enable, columns.format, columns.width));
    m_detail->m_onActivate = [this](size_t row) { ActivateRow(row); };
    m_detail->m_onColumnClick = [this](ListColumn column) {
        m_model.ClickColumn(column);
        m_detail->Reload();
        m_thumbnails->Reload();
    };
    m_thumbnails->m_onActivate = [this](size_t row) { ActivateRow(row); };
    m_detail->m_onClick = m_thumbnails->m_onClick = [this](size_t row) {
        // After the press has done its selecting: the pane may ask a question. A sub-category shows nothing.
        if (row < m_model.Count() && !(m_model.At(row).attributes & kSubCategoryRow))
            CallAfter([this, path = m_model.At(row).Path()] { m_app.ShowInPropertiesPane(path); });
    };
    for (wxWindow* control : {static_cast<wxWindow*>(m_detail), static_cast<wxWindow*>(m_thumbnails)}) {
        control->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { ShowContextMenu(event.GetPosition()); });
        BindDeleteKey(*control, *this);
    }
    SetMode(ListViewMode::kLargeThumb);
}

void CReferenceListView::ClearView()
{
    m_refillQueued = false;
    m_model.Clear();
    m_detail->Reload();
    m_thumbnails->Reload();
}

void CReferenceListView::QueueRefill()
{
    if (m_refillQueued) return;
    m_refillQueued = true;
    CallAfter([this] {
        if (!m_refillQueued) return;
        m_refillQueued = false;
        Refill();
    });
}

void CReferenceListView::SetRows(std::vector<DepositRow> rows)
{
    m_model.SetRows(std::move(rows));
    m_detail->Reload();
    m_thumbnails->Reload();
}

void CReferenceListView::SetMode(ListViewMode mode)
{
    const bool detail = mode == ListViewMode::kDetail;
    m_mode = mode;
    if (!detail) m_thumbnails->SetMode(mode, m_app.Settings().m_viewZoomFactor);
    GetSizer()->Show(m_detail, detail);
    GetSizer()->Show(m_thumbnails, !detail);
    Layout();
}

std::vector<size_t> CReferenceListView::SelectedRows() const
{
    return m_mode == ListViewMode::kDetail ? m_detail->SelectedRows() : m_thumbnails->SelectedRows();
}

std::vector<std::u16string> CReferenceListView::SelectedNames() const
{
    std::vector<std::u16string> names;
    for (size_t row : SelectedRows()) names.push_back(m_model.At(row).name);
    return names;
}

std::vector<std::u16string> CReferenceListView::SelectedDepositPaths() const
{
    std::vector<std::u16string> paths;
    for (size_t row : SelectedRows())
        if (!(m_model.At(row).attributes & kSubCategoryRow)) paths.push_back(m_model.At(row).Path());
    return paths;
}

void CReferenceListView::SelectAll()
{
    if (m_mode == ListViewMode::kDetail) m_detail->SelectAllRows();
    else m_thumbnails->SelectAllRows();
}

void CReferenceListView::ActivateRow(size_t row)
{
    if (row >= m_model.Count() || !m_app.IsArchiveOpen()) return;
    const std::u16string path = m_model.At(row).Path();
    m_model.SetLastOpened(path);
    m_app.OpenDeposit(path);
}

void CReferenceListView::ExtractSelected()
{
    const std::vector<std::u16string> paths = SelectedDepositPaths();
    if (paths.empty() || m_app.Worker().IsBusy()) return;
    m_app.Worker().Selection().SetSelectedDeposits(paths);
    m_app.Worker().Start(kOpExtract);
}

void CReferenceListView::ShowProperties()
{
    const std::vector<std::u16string> paths = SelectedDepositPaths();
    if (paths.empty() || !m_app.IsArchiveOpen()) return;
    CEngineReadGuard guard(m_app);
    if (guard) ShowDepositProperties(m_app, paths, {}, this);
}

void CReferenceListView::RenameSelected()
{
    const std::vector<size_t> rows = SelectedRows();
    if (rows.size() != 1 || !m_app.IsArchiveOpen() || m_app.Worker().IsBusy()) return;
    const DepositRow row = m_model.At(rows.front());
    wxString text = ToWx(row.name);
    if (m_app.Prompt().AskText(LoadResString(IDS_RENAME), LoadResString(IDS_PLEASE_INPUT_NEW_NAME), 0, text) != IDOK)
        return;
    if (!(row.attributes & kSubCategoryRow)) {
        // The broadcast refills the folder views too: the deposit's own name changed.
        RenameWithMessages(m_app, row.Path(), FromWx(text));
        return;
    }
    auto* tree = dynamic_cast<CCategoryView*>(m_app.Broadcast().GetView(BrowserView::Category));
    if (tree && tree->RenameCategory(row.Path(), FromWx(text))) m_app.BroadcastUpdate(nullptr, kHintCategoriesChanged);
}

void CReferenceListView::ShowContextMenu(const wxPoint& screenPoint)
{
    std::unique_ptr<wxMenu> menu(LoadResPopupMenu(m_popupMenuId));
    if (menu) PopupMenu(menu.get(), screenPoint == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(screenPoint));
}

void CReferenceListView::BindListCommands()
{
    const auto rowsSelected = [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !SelectedRows().empty());
    };
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { RenameSelected(); }, ID_RENAME);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && SelectedRows().size() == 1);
    }, ID_RENAME);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowProperties(); }, ID_PROPERTIES);
    Bind(wxEVT_UPDATE_UI, rowsSelected, ID_PROPERTIES);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SelectAll(); }, ID_EDIT_SELECT_ALL);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_model.Count() > 0); }, ID_EDIT_SELECT_ALL);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Refill(); }, ID_VIEW_REFRESH);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, ID_VIEW_REFRESH);
    for (auto [id, mode] : {std::pair{ID_VIEW_LARGE_THUMB, ListViewMode::kLargeThumb},
                            std::pair{ID_VIEW_SMALL_ICON, ListViewMode::kSmallIcon},
                            std::pair{ID_VIEW_LIST, ListViewMode::kList}, std::pair{ID_VIEW_DETAILS, ListViewMode::kDetail}}) {
        Bind(wxEVT_MENU, [this, mode](wxCommandEvent&) { SetMode(mode); }, id);
        Bind(wxEVT_UPDATE_UI, [this, mode](wxUpdateUIEvent& event) {
            event.Enable(true);
            event.Check(m_mode == mode);
        }, id);
    }
}

void CReferenceListView::BindTransferCommands(int pasteOp, UpdateHint afterDrop)
{
    for (wxWindow* target : {static_cast<wxWindow*>(m_detail), static_cast<wxWindow*>(m_thumbnails)})
        AttachItemDropTarget(m_app, *target, pasteOp, [](wxCoord, wxCoord) { return std::u16string(); }, afterDrop);
    m_detail->m_onBeginDrag = [this] {
        if (!SelectedRows().empty() && !m_app.Worker().IsBusy()) DragSelection();
    };
    const auto rowsSelected = [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !SelectedRows().empty());
    };
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Copy(false); }, ID_EDIT_COPY);
    Bind(wxEVT_UPDATE_UI, rowsSelected, ID_EDIT_COPY);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Copy(true); }, ID_EDIT_CUT);
    Bind(wxEVT_UPDATE_UI, rowsSelected, ID_EDIT_CUT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { RemoveSelected(); }, ID_EDIT_CLEAR);
    Bind(wxEVT_UPDATE_UI, rowsSelected, ID_EDIT_CLEAR);
}
