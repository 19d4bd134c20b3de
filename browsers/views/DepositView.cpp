/*
 * Shows the archive's current folder as one sorted row model behind two controls, a detail list
 * and a thumbnail list, of which one is visible at a time. Update hints queue a single refill,
 * which reads the folder under a read guard, reloads both controls and then puts the selection
 * back by name. Opening a folder or going up only changes the archive's current folder and
 * broadcasts; the rows follow from the hint. Restored selections go to both controls, while
 * reading the selection asks only the one of the current mode.
 */
#include "browsers/views/DepositView.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textentry.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "app/helpers/CurrentPaths.h"
#include "app/shell/RenamedPath.h"
#include "app/shell/ShellContext.h"
#include "app/settings/AppSettings.h"
#include "browsers/editing/ViewEditing.h"
#include "browsers/models/ListColumnLayout.h"
#include "browsers/models/ThumbnailZoom.h"
#include "browsers/views/DeleteKey.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositProperties.h"
#include "browsers/views/EngineReadGuard.h"
#include "browsers/views/ListPaneCommands.h"
#include "browsers/views/MomentLog.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/base/DepositPath.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/MenuBuilder.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

// A longer pause than this between two keys begins a new type-ahead prefix.
constexpr long kTypeAheadPauseMs = 1000;

}  // namespace

CDepositView::CDepositView(wxWindow* parent, ShellContext& app)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE), m_app(app)
{
    m_zoom = ClampZoom(app.Settings().m_viewZoomFactor);
    m_detail = new CDepositDetailList(this, wxID_ANY, m_model);
    m_thumbnails = new CThumbnailList(this, wxID_ANY, m_model,
                                      [this](const DepositRow& row, bool icon, std::vector<uint8_t>& bytes) {
                                          // The callback runs long after the constructor, when the
                                          // archive may be closed or busy, so both are checked on
                                          // each call.
                                          if (!m_app.IsArchiveOpen()) return false;
                                          CEngineReadGuard guard(m_app);
                                          return guard && m_app.GetArchive().GetItemPicture(row.Path(), icon, bytes);
                                      });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_detail, 1, wxEXPAND);
    sizer->Add(m_thumbnails, 1, wxEXPAND);
    SetSizer(sizer);
    const ListColumns& columns = app.Settings().m_listColumns;
    m_detail->SetColumns(ShownListColumns(columns.enable, columns.format, columns.width));
    m_detail->m_onActivate = [this](size_t row) { ActivateRow(row); };
    m_detail->m_onColumnClick = [this](ListColumn column) { ClickColumn(column); };
    m_thumbnails->m_onActivate = [this](size_t row) { ActivateRow(row); };
    m_detail->m_onClick = m_thumbnails->m_onClick = [this](size_t row) { ShowInPropertiesPane(row); };
    for (wxWindow* control : {static_cast<wxWindow*>(m_detail), static_cast<wxWindow*>(m_thumbnails)})
        control->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { ShowContextMenu(event.GetPosition()); });
    Bind(wxEVT_CHAR_HOOK, &CDepositView::OnKey, this);
    // The mode and the sort the list was left in.
    const BrowserLayout& left = app.Settings().m_browserLayout;
    // A stored mode outside 0 to 3 falls back to large thumbnails.
    SetMode(left.depositViewMode >= 0 && left.depositViewMode <= 3 ? ListViewMode(left.depositViewMode)
                                                                   : ListViewMode::kLargeThumb);
    if (left.depositSortColumn >= 0 && left.depositSortColumn < kListColumnKinds) {
        m_model.SortBy(ListColumn(left.depositSortColumn));
        // A descending order is restored as a user would reach it: sort by the column, then click
        // the same column.
        if (!left.depositSortAscending) m_model.ClickColumn(ListColumn(left.depositSortColumn));
    }
    BindCommands();
    AttachDepositEditing(*this, app);
}

void CDepositView::OnUpdate(IArchiveView*, UpdateHint hint)
{
    switch (hint) {
        case kHintFolderChanged:
        case kHintArchiveChanged:
        case kHintContentChanged:
            // Several hints of one turn (open, a worker's end, a refresh) fill once.
            if (!m_refillQueued) {
                m_refillQueued = true;
                CallAfter([this] {
                    // ClearView resets the flag, so a refill queued before it does nothing when
                    // its turn comes, unless a new hint has asked again.
                    if (m_refillQueued) Refill();
                });
            }
            break;
        case kHintSelectDeposit: ShowLastOpened(); break;
        case kHintViewChanged:
            // The rows stay sorted; a new size only moves the cells.
            break;
        default: break;
    }
}

void CDepositView::ClearView()
{
    m_refillQueued = false;
    m_model.Clear();
    m_filledFolder.clear();
    m_renamedRows.clear();
    ReloadControls();
}

// Notes a rename so that the next refill can match the selected rows, which still carry their old
// names. Only items directly in the filled folder count: with "\a\" filled, "\a\x" renamed to
// "\a\y" is kept as the pair x, y, while for "\a\b\x" the part up to the last separator is
// "\a\b\", which differs, and the rename is ignored.
void CDepositView::ItemRenamed(const std::u16string& from, const std::u16string& to)
{
    // The folder shown, or one above it: the rows stay and keep their names.
    if (std::optional<std::u16string> folder = PathAfterRename(m_filledFolder, from, to)) {
        m_filledFolder = *folder;
        return;
    }
    const size_t cut = from.rfind(u'\\');
    if (cut == std::u16string::npos || from.compare(0, cut + 1, m_filledFolder) != 0) return;
    m_renamedRows.emplace_back(from.substr(cut + 1), to.substr(to.rfind(u'\\') + 1));
}

void CDepositView::Refill()
{
    m_refillQueued = false;
    ArchiveFileSystem& fs = m_app.GetArchive();
    if (!fs.IsOpen()) {
        m_model.Clear();
    } else {
        CEngineReadGuard guard(m_app);
        if (!guard) return;  // the worker's end broadcasts again
        wxBusyCursor wait;
        m_thumbnails->SetThumbnailFormat(fs.thumbnailFormat);
        m_detail->SetIconReader([this](const DepositRow& row, std::vector<uint8_t>& bytes) {
            if (!m_app.IsArchiveOpen()) return false;
            CEngineReadGuard guard(m_app);
            return guard && m_app.GetArchive().GetItemPicture(row.Path(), true, bytes);
        }, fs.thumbnailFormat);
        // The selection and the focus stay on the rows that are still there, when the folder is the same.
        // A renamed row is the same row under its new name.
        std::vector<std::u16string> selected;
        std::u16string focused;
        // In another folder an equal name is a different item, so nothing is carried over.
        if (m_filledFolder == fs.currentFolder) {
            const auto kept = [this](size_t row) {
                std::u16string name(m_model.Name(row));
                // The loop does not stop at the first match, so renames add up in the order they
                // came: with the pairs a to b and b to c, a selected "a" ends as "c".
                for (const auto& [from, to] : m_renamedRows)
                    if (name == from) name = to;
                return name;
            };
            // The names must be taken before the model is filled, because afterwards the controls'
            // row numbers may point at other items.
            for (size_t row : SelectedRows()) selected.push_back(kept(row));
            const long focus = m_mode == ListViewMode::kDetail ? m_detail->FocusedRow() : m_thumbnails->FocusedRow();
            if (focus >= 0 && size_t(focus) < m_model.Count()) focused = kept(size_t(focus));
        }
        m_renamedRows.clear();
        LogMoment("fill begun", m_model.Count());
        // A folder that cannot be read keeps the rows shown.
        m_model.Fill(fs, fs.currentFolder, m_app.Settings().m_showKinds);
        LogMoment("rows filled", m_model.Count());
        m_filledFolder = fs.currentFolder;
        ReloadControls();
        LogMoment("lists reloaded", m_model.Count());
        const std::vector<size_t> rows = m_model.FindEach(selected);
        const long focus = focused.empty() ? -1 : m_model.Find(focused);
        // This must come after ReloadControls, since a reload clears the detail list's selection.
        // A focus of -1 leaves no row focused by this call.
        m_detail->SelectRows(rows, focus);
        m_thumbnails->SelectRows(rows, focus);
        return;
    }
    // Reached only with the archive closed: the model is already empty, and forgetting the folder
    // keeps the next refill from treating its rows as the same folder's.
    m_filledFolder.clear();
    ReloadControls();
}

void CDepositView::ReloadControls()
{
    m_detail->Reload();
    m_thumbnails->Reload();
}

void CDepositView::SetMode(ListViewMode mode)
{
    const bool detail = mode == ListViewMode::kDetail;
    m_mode = mode;
    // The thumbnail list is left alone in Detail mode and gets the mode and zoom when it is shown
    // again.
    if (!detail) m_thumbnails->SetMode(mode, m_zoom);
    // Asked before the switch, because hiding a control takes the focus from it; the control that
    // replaces it then gets the focus, so the keyboard keeps working. A focus elsewhere is not
    // pulled in.
    const bool hadFocus = m_detail->HasFocus() || m_thumbnails->HasFocus();
    GetSizer()->Show(m_detail, detail);
    GetSizer()->Show(m_thumbnails, !detail);
    Layout();
    if (hadFocus) (detail ? static_cast<wxWindow*>(m_detail) : m_thumbnails)->SetFocus();
}

void CDepositView::Zoom(bool in)
{
    // The outcome says separately whether the factor is to be stored and whether the pictures
    // change, and the two are acted on independently.
    ZoomOutcome outcome = ApplyZoom(m_zoom, m_mode, in ? ZoomAction::kIn : ZoomAction::kOut, true);
    m_zoom = outcome.factor;
    if (outcome.writeSetting) {
        m_app.Settings().m_viewZoomFactor = m_zoom;
        m_app.Settings().WriteViewZoomFactor(m_zoom);
    }
    // Only the pictures change size: no refill, the rows and their selection stay.
    if (outcome.broadcast) m_thumbnails->SetMode(m_mode, m_zoom);
}

BrowseState CDepositView::State() const
{
    BrowseState state;
    state.archiveOpen = m_app.IsArchiveOpen();
    // A closed archive reports the root, and the short circuit leaves its current folder unread.
    state.currentIsRoot = !state.archiveOpen || ArchiveFileSystem::IsRootPath(m_app.GetArchive().currentFolder);
    // Only the count is asked for, without building the list of rows, because update events call
    // this often.
    state.selectedRows = m_mode == ListViewMode::kDetail ? size_t(m_detail->GetSelectedItemCount())
                                                         : m_thumbnails->SelectedCount();
    return state;
}

std::vector<size_t> CDepositView::SelectedRows() const
{
    return m_mode == ListViewMode::kDetail ? m_detail->SelectedRows() : m_thumbnails->SelectedRows();
}

// Both lists are set, so the row is still selected after a change of mode. In the detail list a
// row out of range just clears the selection.
void CDepositView::SelectRow(long row)
{
    m_detail->SelectOnly(row);
    m_thumbnails->SelectOnly(row);
}

void CDepositView::SelectAll()
{
    if (!IsCommandEnabled(EnableRule::kArchiveOpen, State())) return;
    m_detail->SelectAllRows();
    m_thumbnails->SelectAllRows();
}

std::vector<std::u16string> CDepositView::SelectedPaths() const
{
    std::vector<std::u16string> paths;
    for (size_t row : SelectedRows()) paths.push_back(m_model.At(row).Path());
    return paths;
}

void CDepositView::ActivateRow(size_t row)
{
    if (row >= m_model.Count() || !m_app.IsArchiveOpen()) return;
    // A copy, so that the item's path outlives any change of the model during the calls below.
    const DepositRow item = m_model.At(row);
    if (item.IsFolder()) {
        {
            // The inner block releases the guard before the broadcast, so the views' reactions do
            // not run under it.
            CEngineReadGuard guard(m_app);
            if (!guard) return;
            SetArchiveCurrentFolder(m_app.GetArchive(), item.Path());
        }
        m_app.BroadcastUpdate(nullptr, kHintFolderChanged);
        return;
    }
    // Recorded before the broadcast, because the hint makes ShowLastOpened look this item up in
    // the model.
    m_model.SetLastOpened(item.Path());
    m_app.OpenDeposit(item.Path());
    m_app.BroadcastUpdate(nullptr, kHintSelectDeposit);
}

void CDepositView::ShowLastOpened()
{
    // A negative index leaves the selection as it is.
    long row = m_model.LastOpenedIndex();
    if (row >= 0) SelectRow(row);
}

void CDepositView::GoUp()
{
    // Checked here as well as in the update handler, because Backspace and Alt+Up come straight
    // from OnKey.
    if (!IsCommandEnabled(EnableRule::kNotAtRoot, State())) return;
    {
        CEngineReadGuard guard(m_app);
        if (!guard) return;
        ArchiveFileSystem& fs = m_app.GetArchive();
        // The trailing separator goes first, so that the directory part is the parent and not the
        // folder itself: "\a\b\" becomes "\a\b", whose parent is set as "\a\".
        std::u16string current = StripTrailingSeparators(fs.currentFolder);
        fs.SetCurrentFolder(WithTrailingSeparator(DirectoryPart(current)));
    }
    m_app.BroadcastUpdate(nullptr, kHintFolderChanged);
}

void CDepositView::SortBy(ListColumn column)
{
    m_model.SortBy(column);
    ReloadControls();
}

void CDepositView::ClickColumn(ListColumn column)
{
    m_model.ClickColumn(column);
    ReloadControls();
}

// The path is captured by value, since the row number may mean another item by the time the queued
// call runs.
void CDepositView::ShowInPropertiesPane(size_t row)
{
    if (row >= m_model.Count()) return;
    // After the press has done its selecting: the pane may ask a question.
    CallAfter([this, path = m_model.At(row).Path()] { m_app.ShowInPropertiesPane(path); });
}

void CDepositView::ShowProperties()
{
    std::vector<std::u16string> paths = SelectedPaths();
    if (paths.empty() || !m_app.IsArchiveOpen()) return;
    // Held until the property sheet is closed, because the call below is modal.
    CEngineReadGuard guard(m_app);
    if (!guard) return;
    ShowDepositProperties(m_app, paths, m_app.GetArchive().currentFolder, this);
}

void CDepositView::ShowContextMenu(const wxPoint& screenPoint)
{
    wxWindow* control = m_mode == ListViewMode::kDetail ? static_cast<wxWindow*>(m_detail) : m_thumbnails;
    wxPoint at = wxDefaultPosition;
    // A menu opened by key comes with the default position: it appears at the pointer and acts on
    // the selection as it stands.
    if (screenPoint != wxDefaultPosition) {
        at = ScreenToClient(screenPoint);
        if (m_mode != ListViewMode::kDetail) {
            // In the thumbnail modes a right click on an unselected row selects that row alone,
            // while a click inside the selection keeps all of it, so the menu's commands act on
            // what was clicked.
            long row = m_thumbnails->RowAt(m_thumbnails->ScreenToClient(screenPoint));
            std::vector<size_t> selected = m_thumbnails->SelectedRows();
            if (row >= 0 && std::find(selected.begin(), selected.end(), size_t(row)) == selected.end())
                m_thumbnails->SelectOnly(row);
        }
    }
    control->SetFocus();
    std::unique_ptr<wxMenu> menu(LoadResPopupMenu(IDR_DEPOSIT_POPUP));
    // Popped up on this panel, the menu sends its commands to the handlers bound here. The call
    // returns once the menu has closed, and only then is the menu freed.
    if (menu) PopupMenu(menu.get(), at);
}

// The char hook sees a key before the focused list does, so a key that returns without Skip never
// reaches the list's own handling.
void CDepositView::OnKey(wxKeyEvent& event)
{
    // While a name is edited in place, every key is the editor's: no type-ahead, no Backspace to the parent.
    if (dynamic_cast<wxTextEntry*>(wxWindow::FindFocus())) {
        event.Skip();
        return;
    }
    const int key = event.GetKeyCode();
    if (key == WXK_BACK || (key == WXK_UP && event.AltDown())) {
        GoUp();
        return;
    }
    if (HandleDeleteKey(*this, event)) return;
    if (key == WXK_MENU || (key == WXK_F10 && event.ShiftDown())) {
        ShowContextMenu(wxDefaultPosition);
        return;
    }
    // Keys without a character, such as the arrows, give 0 here, and Enter, Tab and Escape lie
    // below the space, so they are not taken for typing.
    const wxChar typed = event.GetUnicodeKey();
    // A space belongs to a prefix already begun ("photo 5"); alone it keeps its meaning for the list.
    const bool typing = typed > ' ' || (typed == ' ' && !m_typed.empty() && wxGetLocalTimeMillis() - m_typedAt <= kTypeAheadPauseMs);
    if (typing && !event.ControlDown() && !event.AltDown()) {
        TypeAhead(typed);
        return;
    }
    event.Skip();
}

// Selects the first row whose name begins with the typed text, ignoring case, going once around
// the list from the selection. With no match the selection stays, but the text is kept for the
// next key.
void CDepositView::TypeAhead(wxChar key)
{
    const wxLongLong now = wxGetLocalTimeMillis();
    if (now - m_typedAt > kTypeAheadPauseMs) m_typed.clear();
    m_typedAt = now;
    m_typed += key;
    const std::u16string prefix = FromWx(m_typed);
    const size_t count = m_model.Count();
    const std::vector<size_t> selected = SelectedRows();
    // A repeated first letter steps through the rows starting with it.
    const bool stepping = m_typed.length() > 1 && m_typed.find_first_not_of(m_typed[0]) == wxString::npos;
    // While stepping, only the first letter is searched for: "aaa" looks for "a".
    const std::u16string wanted = stepping ? prefix.substr(0, 1) : prefix;
    // A growing prefix may stay on the selected row if that still matches; stepping starts one row
    // further. With 5 rows and row 4 selected, stepping starts at 5, which the remainder below
    // wraps to row 0, and row 4 itself is tried last.
    const size_t start = selected.empty() ? 0 : selected.front() + (stepping ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const size_t row = (start + i) % count;
        const std::u16string_view name = m_model.Name(row);
        if (name.size() >= wanted.size() && CompareNoCase(name.substr(0, wanted.size()), wanted) == 0) {
            SelectRow(long(row));
            return;
        }
    }
}

void CDepositView::BindCommands()
{
    // Binds a command together with its enable rule; the state is taken anew at each update event,
    // so the rule follows the selection and the folder without being told.
    auto command = [this](int id, std::function<void()> run, EnableRule rule) {
        Bind(wxEVT_MENU, [run](wxCommandEvent&) { run(); }, id);
        Bind(wxEVT_UPDATE_UI, [this, rule](wxUpdateUIEvent& event) { event.Enable(IsCommandEnabled(rule, State())); }, id);
    };
    BindViewAndSortCommands(*this, m_model, {.mode = [this] { return m_mode; },
                                             .setMode = [this](ListViewMode mode) { SetMode(mode); },
                                             .sortBy = [this](ListColumn column) { SortBy(column); }});
    command(ID_EDIT_SELECT_ALL, [this] { SelectAll(); }, EnableRule::kArchiveOpen);
    // Refresh takes the way of a folder change: it is queued, merges with other waiting hints and
    // keeps the selection, as the folder is the same.
    command(ID_VIEW_REFRESH, [this] { OnUpdate(nullptr, kHintFolderChanged); }, EnableRule::kAlways);
    command(ID_UPPER_FOLDER, [this] { GoUp(); }, EnableRule::kNotAtRoot);
    command(ID_PROPERTIES, [this] { ShowProperties(); }, EnableRule::kRowsSelected);
    command(ID_THUMB_ZOOM_IN, [this] { Zoom(true); }, EnableRule::kAlways);
    command(ID_THUMB_ZOOM_OUT, [this] { Zoom(false); }, EnableRule::kAlways);
}
