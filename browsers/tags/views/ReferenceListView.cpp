/*
 * Shows the rows of one model in two controls, a detail list and a thumbnail list, of which one is
 * visible at a time. Whenever the rows or their order change, both controls are reloaded, so
 * switching modes needs no refill. Renames from a label edit or the dialog meet in RenameRow,
 * which uses the kSubCategoryRow attribute to tell sub-categories from deposits. QueueRefill folds
 * repeated requests into one deferred Refill, and ClearView cancels a waiting one. The two
 * Bind...Commands methods connect the menu ids to these operations.
 */
#include "browsers/tags/views/ReferenceListView.h"

#include <optional>
#include <unordered_set>

#include <wx/menu.h>
#include <wx/sizer.h>

#include "app/dialogs/UserPrompt.h"
#include "app/shell/ShellContext.h"
#include "app/settings/AppSettings.h"
#include "app/worker/WorkerHost.h"
#include "browsers/editing/InPlaceLabelEdit.h"
#include "browsers/editing/ViewEditing.h"
#include "browsers/models/ListColumnLayout.h"
#include "browsers/models/ThumbnailZoom.h"
#include "browsers/tags/views/CategoryView.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/tags/models/ReferenceRows.h"
#include "browsers/views/DeleteKey.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositProperties.h"
#include "browsers/views/EngineReadGuard.h"
#include "browsers/views/ListPaneCommands.h"
#include "browsers/views/ThumbnailList.h"
#include "app/helpers/CurrentPaths.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/MenuBuilder.h"
#include "resources/resource.h"

namespace {

// The sub-category rows' picture, decoded once for every list.
const wxBitmap& SubcategoryPicture()
{
    // Loaded on the first call rather than at program start.
    static const wxBitmap picture = LoadResBitmap(IDB_PLACEHOLDER_THUMBNAIL);
    return picture;
}

}  // namespace

CReferenceListView::CReferenceListView(wxWindow* parent, ShellContext& app, uint16_t popupMenuId,
                                       UpdateHint selectHint)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_app(app), m_popupMenuId(popupMenuId), m_selectHint(selectHint)
{
    m_detail = new CDepositDetailList(this, wxID_ANY, m_model);
    m_thumbnails = new CThumbnailList(this, wxID_ANY, m_model,
                                      [this](const DepositRow& row, bool icon, std::vector<uint8_t>& bytes) {
                                          // Sub-category rows have no picture in the archive;
                                          // their image comes from m_rowPlaceholder below.
                                          if (!m_app.IsArchiveOpen() || (row.attributes & kSubCategoryRow)) return false;
                                          // Held until the picture has been read; a guard that
                                          // tests false means the archive is not read at all.
                                          CEngineReadGuard guard(m_app);
                                          return guard && m_app.GetArchive().GetItemPicture(row.Path(), icon, bytes);
                                      });
    m_thumbnails->m_rowPlaceholder = [](const DepositRow& row, const wxSize& box) {
        if (!(row.attributes & kSubCategoryRow) || !SubcategoryPicture().IsOk()) return wxBitmap();
        wxImage image = SubcategoryPicture().ConvertToImage();
        // The smaller ratio fits the whole picture into the box: 200x100 in a 100x100 box gives
        // min(0.5, 1.0) = 0.5, so 100x50.
        const double scale = std::min(double(box.x) / image.GetWidth(), double(box.y) / image.GetHeight());
        // Pictures are only ever shrunk. The lower bound of 1 matters for very flat ones: 400x2 at
        // scale 0.25 would come out with height 0, which wxImage cannot rescale to.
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
    // The path is taken at the click and not in the deferred call, because a refill in between
    // could put another deposit at the same row index.
    m_detail->m_onClick = m_thumbnails->m_onClick = [this](size_t row) {
        // After the press has done its selecting: the pane may ask a question. A sub-category shows nothing.
        if (row < m_model.Count() && !(m_model.At(row).attributes & kSubCategoryRow))
            CallAfter([this, path = m_model.At(row).Path()] { m_app.ShowInPropertiesPane(path); });
    };
    for (wxWindow* control : {static_cast<wxWindow*>(m_detail), static_cast<wxWindow*>(m_thumbnails)}) {
        control->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { ShowContextMenu(event.GetPosition()); });
        BindDeleteKey(*control, *this);
    }
    BindLabelEdits();
    // Has to be set before SetMode, which passes m_zoom on to the thumbnails.
    m_zoom = ClampZoom(app.Settings().m_viewZoomFactor);
    // Also hides the detail list; until this call both controls are shown in the sizer.
    SetMode(ListViewMode::kLargeThumb);
}

void CReferenceListView::SortBy(ListColumn column)
{
    m_model.SortBy(column);
    m_detail->Reload();
    m_thumbnails->Reload();
}

void CReferenceListView::Zoom(bool in)
{
    // ApplyZoom only computes the outcome; storing the factor and resizing the thumbnails is done
    // here as its flags say.
    const ZoomOutcome outcome = ApplyZoom(m_zoom, m_mode, in ? ZoomAction::kIn : ZoomAction::kOut, true);
    m_zoom = outcome.factor;
    if (outcome.writeSetting) {
        // The setting is changed both in memory and in the stored settings, so lists created later
        // start with this zoom.
        m_app.Settings().m_viewZoomFactor = m_zoom;
        m_app.Settings().WriteViewZoomFactor(m_zoom);
    }
    // The flag only decides whether this list's own thumbnails are set again; no other view is
    // told.
    if (outcome.broadcast) m_thumbnails->SetMode(m_mode, m_zoom);
}

wxWindow* CReferenceListView::ShownControl() const
{
    return m_mode == ListViewMode::kDetail ? static_cast<wxWindow*>(m_detail) : static_cast<wxWindow*>(m_thumbnails);
}

// The rows come from the visible control but are marked in both, so the marks are there after a
// change of mode. With `on` false an empty list is passed.
void CReferenceListView::MarkSelected(bool on)
{
    const std::vector<size_t> rows = on ? SelectedRows() : std::vector<size_t>{};
    m_detail->Marks().Mark(rows);
    m_thumbnails->Marks().Mark(rows);
    m_detail->Refresh();
    m_thumbnails->Refresh();
}

void CReferenceListView::BindLabelEdits()
{
    // The edit names the row it began on; the rename runs after the edit has ended, and the refill that
    // follows a success shows the new name.
    auto rename = [this](const DepositRow& row, const wxString& text) {
        // Empty or unchanged text counts as no rename, so no message appears for it.
        if (text.empty() || text == ToWx(row.name)) return;
        // The row is captured by value: the model's rows may have been replaced by the time the
        // call runs.
        CallAfter([this, row, name = FromWx(text)] { RenameRow(row, name); });
    };
    auto editable = [this](long row) {
        return m_app.IsArchiveOpen() && !m_app.Worker().IsBusy() && row >= 0 && size_t(row) < m_model.Count();
    };
    // Shared by the begin and end handlers. Keeping a copy of the row, not its index, means a
    // refill during the edit cannot turn the rename onto another row.
    auto edited = std::make_shared<std::optional<DepositRow>>();
    m_detail->SetSingleStyle(wxLC_EDIT_LABELS);
    m_detail->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, [this, editable, edited](wxListEvent& event) {
        // Emptied before the check, so a vetoed edit leaves no row behind for the end handler.
        edited->reset();
        if (!editable(event.GetIndex())) {
            event.Veto();
            return;
        }
        *edited = m_model.At(size_t(event.GetIndex()));
    });
    m_detail->Bind(wxEVT_LIST_END_LABEL_EDIT, [rename, edited](wxListEvent& event) {
        // The control never takes the typed text itself; the name shown comes from the model.
        event.Veto();
        if (!event.IsEditCancelled() && edited->has_value()) rename(**edited, event.GetLabel());
        edited->reset();
    });
    m_detail->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& event) {
        const long focused = m_detail->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        // EditLabel raises the begin event, so the archive, worker and row checks above cover F2
        // as well.
        if (event.GetKeyCode() == WXK_F2 && focused >= 0) m_detail->EditLabel(focused);
        else if (event.GetKeyCode() == WXK_ESCAPE) MarkSelected(false);
        else event.Skip();
    });
    m_thumbnails->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) MarkSelected(false);
        // Unlike in the detail list, Escape is passed on after clearing the marks.
        event.Skip();
    });
    m_thumbnails->m_onEditLabel = [this, editable, rename](size_t row) {
        if (!editable(long(row))) return;
        // A copy, because the in-place edit finishes after this handler has returned and the model
        // may have changed by then.
        const DepositRow shown = m_model.At(row);
        EditLabelInPlace(*m_thumbnails, m_thumbnails->LabelRect(row), ToWx(shown.name),
                         [rename, shown](const wxString& text) { rename(shown, text); });
    };
}

void CReferenceListView::RenameRow(const DepositRow& row, const std::u16string& newName)
{
    // Checked again although the callers did so: a label edit arrives here through CallAfter and
    // the dialog ran its own event loop, so the archive may have closed or a worker started
    // meanwhile.
    if (!m_app.IsArchiveOpen() || m_app.Worker().IsBusy()) return;
    if (!(row.attributes & kSubCategoryRow)) {
        // The broadcast refills the folder views too: the deposit's own name changed.
        RenameWithMessages(m_app, row.Path(), newName);
        return;
    }
    // Sub-categories are renamed by the category view, which holds the checked rename and shows
    // the refusal. The cast gives null when there is no such view, and then nothing is renamed.
    auto* tree = dynamic_cast<CCategoryView*>(m_app.Broadcast().GetView(BrowserView::Category));
    if (tree && tree->RenameCategory(row.Path(), newName)) m_app.BroadcastUpdate(nullptr, kHintCategoriesChanged);
}

void CReferenceListView::ClearView()
{
    // A refill already queued finds the flag down and does nothing, so the cleared list stays
    // empty.
    m_refillQueued = false;
    m_model.Clear();
    m_detail->Reload();
    m_thumbnails->Reload();
}

// However many requests arrive before the deferred call runs, Refill runs once for them.
void CReferenceListView::QueueRefill()
{
    if (m_refillQueued) return;
    m_refillQueued = true;
    CallAfter([this] {
        if (!m_refillQueued) return;
        // Lowered before Refill runs, so that a request made during the refill queues another
        // instead of being lost.
        m_refillQueued = false;
        Refill();
    });
}

// With `sameSource` the selection and focus are carried over by path; otherwise the new rows start
// without either.
void CReferenceListView::SetRows(std::vector<DepositRow> rows, bool sameSource)
{
    // Rows are known by their paths: two references may share a name in different folders.
    std::unordered_set<std::u16string> selected;
    std::u16string focused;
    if (sameSource) {
        // Must be read before the model takes the new rows, since the selected indexes refer to
        // the old ones.
        for (size_t row : SelectedRows()) selected.insert(m_model.At(row).Path());
        const long focus = m_mode == ListViewMode::kDetail ? m_detail->FocusedRow() : m_thumbnails->FocusedRow();
        if (focus >= 0 && size_t(focus) < m_model.Count()) focused = m_model.At(size_t(focus)).Path();
    }
    m_model.SetRows(std::move(rows));
    m_detail->Reload();
    m_thumbnails->Reload();
    if (selected.empty() && focused.empty()) return;
    std::vector<size_t> kept;
    long focus = -1;
    // Turns the remembered paths into new indexes; rows that are gone simply drop out. With A and
    // C selected and new rows B, C, A, `kept` becomes {1, 2}.
    for (size_t row = 0; row < m_model.Count(); ++row) {
        const std::u16string path = m_model.At(row).Path();
        if (selected.count(path)) kept.push_back(row);
        if (path == focused) focus = long(row);
    }
    // Both controls get the selection, so it also holds in the mode that is hidden now.
    m_detail->SelectRows(kept, focus);
    m_thumbnails->SelectRows(kept, focus);
}

// Entering detail mode leaves the thumbnail list with its last mode and zoom; it is updated only
// when it is about to be shown.
void CReferenceListView::SetMode(ListViewMode mode)
{
    const bool detail = mode == ListViewMode::kDetail;
    m_mode = mode;
    if (!detail) m_thumbnails->SetMode(mode, m_zoom);
    GetSizer()->Show(m_detail, detail);
    GetSizer()->Show(m_thumbnails, !detail);
    // Showing or hiding through the sizer does not move anything by itself; the layout gives the
    // visible control the whole panel.
    Layout();
}

// Asks the visible control only, so every command built on it acts on what the user sees selected.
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

// Sub-category rows are skipped, so the result can be empty although rows are selected.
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
    // Copied by value, because opening the deposit or the broadcast may refill the model and shift
    // the rows.
    const std::u16string path = m_model.At(row).Path();
    m_model.SetLastOpened(path);
    m_app.OpenDeposit(path);
    m_app.BroadcastUpdate(nullptr, m_selectHint);
}

void CReferenceListView::ShowLastOpened()
{
    const long row = m_model.LastOpenedIndex();
    // Negative when the last opened path is not among the rows; the selection is then left alone.
    if (row < 0) return;
    m_detail->SelectOnly(row);
    m_thumbnails->SelectOnly(row);
}

void CReferenceListView::ExtractSelected()
{
    const std::vector<std::u16string> paths = SelectedDepositPaths();
    if (paths.empty() || m_app.Worker().IsBusy()) return;
    // The selection must be in place before Start, as the extraction takes its deposits from
    // there.
    m_app.Worker().Selection().SetSelectedDeposits(paths);
    m_app.Worker().Start(kOpExtract);
}

void CReferenceListView::RenameSelected()
{
    const std::vector<size_t> rows = SelectedRows();
    if (rows.size() != 1 || !m_app.IsArchiveOpen() || m_app.Worker().IsBusy()) return;
    // A copy is kept across the dialog, during which a refill may replace the model's rows.
    const DepositRow row = m_model.At(rows.front());
    wxString text = ToWx(row.name);
    if (m_app.Prompt().AskText(LoadResString(IDS_RENAME), LoadResString(IDS_PLEASE_INPUT_NEW_NAME), 0, text) != IDOK)
        return;
    RenameRow(row, FromWx(text));
}

void CReferenceListView::ShowContextMenu(const wxPoint& screenPoint)
{
    std::unique_ptr<wxMenu> menu(LoadResPopupMenu(m_popupMenuId));
    if (menu) PopupMenu(menu.get(), screenPoint == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(screenPoint));
}

void CReferenceListView::BindListCommands()
{
    // Properties stays available while a worker runs, whereas the rename condition below also
    // demands an idle worker and exactly one row.
    const auto rowsSelected = [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !SelectedRows().empty());
    };
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { RenameSelected(); }, ID_RENAME);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !m_app.Worker().IsBusy() && SelectedRows().size() == 1);
    }, ID_RENAME);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowProperties(); }, ID_PROPERTIES);
    Bind(wxEVT_UPDATE_UI, rowsSelected, ID_PROPERTIES);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SelectAll(); }, ID_EDIT_SELECT_ALL);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_model.Count() > 0); }, ID_EDIT_SELECT_ALL);
    for (auto [id, in] : {std::pair{ID_THUMB_ZOOM_IN, true}, std::pair{ID_THUMB_ZOOM_OUT, false}}) {
        Bind(wxEVT_MENU, [this, in](wxCommandEvent&) { Zoom(in); }, id);
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, id);
    }
    // The user's refresh runs at once and does not go through QueueRefill.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Refill(); }, ID_VIEW_REFRESH);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, ID_VIEW_REFRESH);
    BindViewAndSortCommands(*this, m_model, {.mode = [this] { return m_mode; },
                                             .setMode = [this](ListViewMode mode) { SetMode(mode); },
                                             .sortBy = [this](ListColumn column) { SortBy(column); }});
}

// `pasteOp` decides which formats a drop may bring and whether it goes into a tag or a category;
// `afterDrop` is broadcast once the paste has ended.
void CReferenceListView::BindTransferCommands(int pasteOp, UpdateHint afterDrop)
{
    // The empty target makes AttachItemDropTarget fall back to the current tag or category: a drop
    // on a row goes into the list's container, not into that row.
    for (wxWindow* target : {static_cast<wxWindow*>(m_detail), static_cast<wxWindow*>(m_thumbnails)})
        AttachItemDropTarget(m_app, *target, pasteOp, [](wxCoord, wxCoord) { return std::u16string(); }, afterDrop);
    // Every view mode drags its selection.
    m_detail->m_onBeginDrag = m_thumbnails->m_onBeginDrag = [this] {
        // The worker is checked here because a drag has no update handler that could disable it.
        if (!SelectedRows().empty() && !m_app.Worker().IsBusy()) DragSelection();
    };
    const auto rowsSelected = [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !SelectedRows().empty());
    };
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Copy(false); }, ID_EDIT_COPY);
    Bind(wxEVT_UPDATE_UI, rowsSelected, ID_EDIT_COPY);
    // Cut shares copy's condition and stays enabled during a worker run, since it only offers the
    // items; the sources go after a paste.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Copy(true); }, ID_EDIT_CUT);
    Bind(wxEVT_UPDATE_UI, rowsSelected, ID_EDIT_CUT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { RemoveSelected(); }, ID_EDIT_CLEAR);
    // A removal changes the tag store or the category tree, which a running worker reads and writes.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !m_app.Worker().IsBusy() && !SelectedRows().empty());
    }, ID_EDIT_CLEAR);
}
