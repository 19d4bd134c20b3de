/*
 * Keeps the folder tree in step with the open archive. A folder or archive hint leads to Rebuild,
 * which notes the expanded and selected nodes, refills the tree and restores them by path,
 * translated through the renames collected by ItemRenamed. Activating a node sets the archive's
 * current folder and then broadcasts the change. Engine reads go through a CEngineReadGuard, and
 * when it is refused the action is dropped.
 */
#include "browsers/views/FolderView.h"

#include <wx/menu.h>

#include "app/helpers/CurrentPaths.h"
#include "app/shell/ShellContext.h"
#include "app/settings/AppSettings.h"
#include "app/shell/RenamedPath.h"
#include "browsers/editing/ViewEditing.h"
#include "browsers/views/DeleteKey.h"
#include "browsers/views/DepositProperties.h"
#include "browsers/views/EngineReadGuard.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/MenuBuilder.h"
#include "resources/resource.h"

CFolderView::CFolderView(wxWindow* parent, ShellContext& app)
    : CFolderTreeCtrl(parent, wxID_ANY, app.Settings().m_bHiColorIcons != 0), m_app(app)
{
    m_onActivate = [this](const std::u16string& path) { ActivateFolder(path); };
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { ShowContextMenu(event.GetPosition()); });
    BindCommands();
    BindDeleteKey(*this, *this);
    AttachFolderEditing(*this, app);
}

void CFolderView::OnUpdate(IArchiveView*, UpdateHint hint)
{
    if (hint == kHintFolderChanged || hint == kHintArchiveChanged) Rebuild();
}

void CFolderView::Rebuild()
{
    ArchiveFileSystem& fs = m_app.GetArchive();
    if (!fs.IsOpen()) {
        Fill(nullptr);
        return;
    }
    // A refusal returns before anything is changed: the old tree stays, and m_renamed is kept for
    // the rebuild that does succeed.
    CEngineReadGuard guard(m_app);
    // The worker's end broadcasts again, and so does the deposit dialog's once it lets the archive go.
    if (!guard) return;
    // Applies the renames in the order they happened, each to the result of the one before: after
    // A to B and B to C, a node saved under A is looked up under C.
    const auto renamed = [this](std::u16string path) {
        for (const auto& [from, to] : m_renamed)
            if (std::optional<std::u16string> moved = PathAfterRename(path, from, to)) path = *moved;
        return path;
    };
    // Paths are saved because Fill invalidates the item ids, and they are read before it because
    // PathOf looks in the old model.
    std::vector<std::u16string> expanded;
    for (wxTreeItemId item = GetFirstVisibleItem(); item.IsOk(); item = GetNextVisible(item))
        if (ItemHasChildren(item) && IsExpanded(item)) expanded.push_back(renamed(PathOf(item)));
    const std::u16string selected = renamed(SelectedPath());
    // A renamed current folder still counts as the same one. Before the first build m_builtCurrent
    // is empty, so there is no selection to restore.
    const bool sameFolder = !m_builtCurrent.empty() && renamed(m_builtCurrent) == fs.currentFolder;
    m_renamed.clear();
    Fill(&fs);
    m_builtCurrent = fs.currentFolder;
    // Expansion is restored even when the current folder changed. Folders that no longer exist
    // have no item and are skipped.
    for (const std::u16string& path : expanded)
        if (const wxTreeItemId item = ItemOf(path); item.IsOk()) Expand(item);
    // Moves only the selection; the bold text and open image stay on the current folder. After a
    // folder change, Fill's selection of the new folder stands.
    if (sameFolder && !selected.empty())
        if (const wxTreeItemId item = ItemOf(selected); item.IsOk()) SelectItem(item);
}

void CFolderView::ItemRenamed(const std::u16string& from, const std::u16string& to) { m_renamed.emplace_back(from, to); }

BrowseState CFolderView::State() const
{
    BrowseState state;
    state.archiveOpen = m_app.IsArchiveOpen();
    // Without an open archive this counts as the root, and the current folder is not read.
    state.currentIsRoot = !state.archiveOpen || ArchiveFileSystem::IsRootPath(m_app.GetArchive().currentFolder);
    std::u16string selected = SelectedPath();
    state.nodeSelected = !selected.empty();
    state.selectedIsRoot = selected == u"\\";
    return state;
}

void CFolderView::ActivateFolder(const std::u16string& path)
{
    if (path.empty() || !m_app.IsArchiveOpen()) return;
    {
        // The block releases the guard before the broadcast, so the views' handlers do not run
        // inside it.
        CEngineReadGuard guard(m_app);
        if (!guard) return;
        SetArchiveCurrentFolder(m_app.GetArchive(), path);
    }
    m_app.BroadcastUpdate(nullptr, kHintFolderChanged);
}

void CFolderView::ShowContextMenu(const wxPoint& screenPoint)
{
    // The keyboard's menu key gives no point: the menu opens at the selected node.
    if (screenPoint != wxDefaultPosition) {
        // The node under the pointer is selected first, since the menu's commands act on the
        // selection.
        wxTreeItemId item;
        int flags = 0;
        item = HitTest(ScreenToClient(screenPoint), flags);
        if (item.IsOk()) SelectItem(item);
    }
    SetFocus();
    std::unique_ptr<wxMenu> menu(LoadResPopupMenu(IDR_FOLDER_POPUP));
    if (!menu) return;
    wxPoint at = screenPoint == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(screenPoint);
    if (at == wxDefaultPosition && GetSelection().IsOk()) {
        wxRect box;
        // The box covers the label only. If it cannot be had, the default position stays and the
        // menu opens at the mouse pointer.
        if (GetBoundingRect(GetSelection(), box, true)) at = box.GetBottomLeft();
    }
    PopupMenu(menu.get(), at);
}

void CFolderView::ShowProperties()
{
    const std::u16string path = SelectedPath();
    if (path.empty() || !m_app.IsArchiveOpen()) return;
    CEngineReadGuard guard(m_app);
    if (!guard) return;
    ShowDepositProperties(m_app, {path}, path, this);
}

void CFolderView::BindCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowProperties(); }, ID_PROPERTIES);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(IsCommandEnabled(EnableRule::kNodeSelected, State()));
    }, ID_PROPERTIES);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Rebuild(); }, ID_FOLDER_REFRESH);
    // Enabled even with no archive open, where Rebuild just empties the tree.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, ID_FOLDER_REFRESH);
}
