/*
 * Gives the tag and category trees their shared editing behaviour on top of CLabelTreeCtrl. A
 * rename from the label edit or the dialog runs through RenameAndBroadcast, which calls the
 * derived class's RenamePath and, on success, records the new path for the next fill and
 * broadcasts the change later. Label edits and the delete question are refused while a worker is
 * busy.
 */
#include "browsers/tags/views/ItemTreeView.h"

#include <wx/menu.h>

#include "app/editing/DeleteQuestion.h"
#include "app/dialogs/UserPrompt.h"
#include "app/shell/RenamedPath.h"
#include "app/shell/ShellContext.h"
#include "app/worker/WorkerHost.h"
#include "browsers/editing/InPlaceLabelEdit.h"
#include "browsers/views/DeleteKey.h"
#include "engine/base/WideString.h"
#include "platform/wx/MenuBuilder.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kRenameCaption = 126, kRenamePrompt = 131;

}  // namespace

CItemTreeView::CItemTreeView(wxWindow* parent, ShellContext& app, uint16_t imageStripId, uint16_t popupMenuId,
                             UpdateHint changedHint)
    : CLabelTreeCtrl(parent, imageStripId), m_app(app), m_popupMenuId(popupMenuId), m_changedHint(changedHint)
{
    m_onActivate = [this](const std::u16string&) {
        // An empty path is ambiguous, since a root may have none; the flag tells a selected root
        // from no selection.
        bool selected = false;
        const std::u16string path = SelectedPath(&selected);
        if (selected) MakeCurrent(path);
    };
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
        if (event.GetItem() == GetRootItem() || m_app.Worker().IsBusy()) event.Veto();
    });
    Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& event) {
        // The tree is rebuilt from the model afterwards; the edit itself never relabels.
        event.Veto();
        if (event.IsEditCancelled()) return;
        RenameAndBroadcast(PathOf(event.GetItem()), FromWx(event.GetLabel()));
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { ShowContextMenu(event.GetPosition()); });
    BindDeleteKey(*this, *this);
    EditTreeLabelOnF2(*this, [this] { return GetSelection() != GetRootItem() && !m_app.Worker().IsBusy(); });
}

void CItemTreeView::AskRename()
{
    // Without the strip, a path ending in a separator would have no last component: `A\B\` has to
    // offer `B` as the text to edit.
    const std::u16string path = StripTrailingSeparators(SelectedPath());
    wxString text = ToWx(FileNamePart(path));
    if (m_app.Prompt().AskText(LoadResString(kRenameCaption), LoadResString(kRenamePrompt), 0, text) != IDOK) return;
    RenameAndBroadcast(path, FromWx(text));
}

void CItemTreeView::RenameAndBroadcast(const std::u16string& path, const std::u16string& newName)
{
    if (!RenamePath(path, newName)) return;
    // Must precede the broadcast, because the rebuild it causes uses the recorded rename to find
    // the selection again.
    FollowRename(path, PathWithNewName(path, newName));
    BroadcastLater(m_changedHint);
}

// On Yes the node stays greyed for the caller's deletion; any other answer restores its colour.
bool CItemTreeView::ConfirmDelete()
{
    if (m_app.Worker().IsBusy()) return false;
    ShowCut(true);
    const bool yes = ConfirmDeleteOf(m_app.Prompt(), {FileNamePart(StripTrailingSeparators(SelectedPath()))});
    if (!yes) ShowCut(false);
    return yes;
}

void CItemTreeView::BroadcastLater(UpdateHint hint)
{
    CallAfter([this, hint] { m_app.BroadcastUpdate(nullptr, hint); });
}

void CItemTreeView::ShowContextMenu(const wxPoint& screenPoint)
{
    wxTreeItemId item = GetSelection();
    // wxDefaultPosition means the menu came from the keyboard, so the selected node is used
    // instead of a hit test.
    if (screenPoint != wxDefaultPosition) {
        int flags = 0;
        item = HitTest(ScreenToClient(screenPoint), flags);
        if (item.IsOk()) SelectItem(item);
    }
    SetFocus();
    std::unique_ptr<wxMenu> menu(LoadResPopupMenu(m_popupMenuId));
    if (!menu) return;
    // The path, not the item: a rebuild while the menu is open replaces every item. The menu's command runs
    // before PopupMenu returns.
    m_menuNode = PathOf(item);
    PopupMenu(menu.get(), screenPoint == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(screenPoint));
    m_menuNode.clear();
}
