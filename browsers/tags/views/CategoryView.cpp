/*
 * Shows the category tree and carries out the commands that create, rename, delete, copy and paste
 * categories. Rebuild refreshes the model from the engine's tree, hands a copy of its nodes to the
 * base control and highlights the current category. Edits run through ChangeStoresOrSayBusy, which
 * may decline them, so follow-up steps come only after it succeeds. `g_currentCategoryPath` is
 * shared with the rest of the program: MakeCurrent, a rename and a new category set it here.
 */
#include "browsers/tags/views/CategoryView.h"

#include "app/helpers/CurrentPaths.h"
#include "app/dialogs/UserPrompt.h"
#include "app/shell/RenamedPath.h"
#include "app/shell/ShellContext.h"
#include "app/settings/AppSettings.h"
#include "app/tags/CategoryEdits.h"
#include "app/worker/WorkerHost.h"
#include "browsers/tags/views/ItemCopy.h"
#include "browsers/tags/views/GuardedStoreChange.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/tags/models/ItemPropertyEntries.h"
#include "browsers/views/DepositProperties.h"
#include "browsers/views/EngineReadGuard.h"
#include "engine/base/WideString.h"
#include "engine/labels/CategoryTree.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

// Ignores letter case and a trailing separator, so "\A\B" and "\a\b\" are the same category. Node
// paths end in a separator, while a path to compare may come without one.
bool SameCategory(std::u16string_view a, std::u16string_view b)
{
    return CompareNoCase(WithTrailingSeparator(a), WithTrailingSeparator(b)) == 0;
}

// Copies in index order, because the parent and child fields are positions in this same list.
std::vector<FolderTreeNode> NodesOf(const CategoryTreeModel& model)
{
    std::vector<FolderTreeNode> nodes;
    for (size_t i = 0; i < model.Size(); ++i) nodes.push_back(model.Node(int(i)));
    return nodes;
}

}  // namespace

CCategoryView::CCategoryView(wxWindow* parent, ShellContext& app)
    : CItemTreeView(parent, app, app.Settings().m_bHiColorIcons ? IDB_CATEGORY_TREE_HC : IDB_CATEGORY_TREE,
                    IDR_CATEGORY_POPUP, kHintCategoriesChanged)
{
    BindCommands();
    Rebuild();
    AttachItemDropTarget(app, *this, kOpPasteCategories, [this](wxCoord x, wxCoord y) {
        bool onNode = false;
        // `onNode` is not looked at: for a point beside the nodes, the drop goes to whatever path
        // PathAt returns.
        return PathAt({x, y}, onNode);
    }, kHintCategoriesChanged);
}

void CCategoryView::OnUpdate(IArchiveView*, UpdateHint hint)
{
    if (hint == kHintCategoryChanged || hint == kHintCategoriesChanged || hint == kHintArchiveChanged) Rebuild();
}

void CCategoryView::Rebuild()
{
    m_model.Rebuild();
    Fill(NodesOf(m_model));
    // With no archive open the nodes are still filled in, but none is highlighted.
    if (m_app.IsArchiveOpen()) Highlight(g_currentCategoryPath, SameCategory);
}

void CCategoryView::ClearView()
{
    // Replaces just what the control shows; `m_model` keeps its nodes until the next Rebuild.
    Fill({FolderTreeNode{u"\\", u"\\", -1, {}}});
}

void CCategoryView::MakeCurrent(const std::u16string& path)
{
    SetCurrentCategoryPath(path);
    // Names this view as the sender, unlike the edits below, which pass null. The path is set
    // first so that receivers already read the new one.
    m_app.BroadcastUpdate(this, kHintCategoryChanged);
}

// Returns true only when the category now has the new name. A taken name is reported to the user,
// while a refusal is passed back without a message from here.
bool CCategoryView::RenameCategory(const std::u16string& path, const std::u16string& newName)
{
    ItemRenameResult result = ItemRenameResult::kRefused;
    if (!ChangeStoresOrSayBusy(m_app, [&] { result = RenameCategoryChecked(path, newName); })) return false;
    switch (result) {
        case ItemRenameResult::kRenamed:
            // The current category, or one below the renamed, stays current under its new path.
            if (std::optional<std::u16string> current =
                    PathAfterRename(g_currentCategoryPath, path, PathWithNewName(path, newName)))
                SetCurrentCategoryPath(*current);
            return true;
        case ItemRenameResult::kNameTaken:
            m_app.Prompt().ResMessage(IDS_CATEGORY_NAME_EXISTS, mb::kIconError, {newName});
            return false;
        case ItemRenameResult::kRefused: return false;
    }
    // Reached only if `result` holds a value outside the listed cases; it also gives the function
    // a return on that way out.
    return false;
}

bool CCategoryView::RenamePath(const std::u16string& path, const std::u16string& newName)
{
    return RenameCategory(path, newName);
}

void CCategoryView::NewCategory()
{
    bool selected = false;
    std::u16string parent = SelectedPath(&selected);
    // With nothing selected the new category goes under the current one, and under the root if
    // that path is empty too.
    if (!selected) parent = g_currentCategoryPath;
    const wxString base = LoadResString(IDS_NEW_CATEGORY);
    std::u16string path;
    if (!ChangeStoresOrSayBusy(m_app, [&] {
            path = AddNewCategory(parent.empty() ? u"\\" : parent, base.empty() ? u"New Category" : FromWx(base));
        }))
        return;
    // An empty path means no category was made, so neither the hint nor the change of current
    // category follows.
    if (path.empty()) return;
    // The hint must go out before ShowMade: OnUpdate rebuilds the tree on it, and until then the
    // control has no node for `path`.
    m_app.BroadcastUpdate(nullptr, kHintCategoriesChanged);
    SetCurrentCategoryPath(path);
    ShowMade(path, SameCategory);
}

void CCategoryView::DeleteSelected()
{
    const std::u16string path = SelectedPath();
    // Checked here as well as in the command's update rule, so a call from elsewhere cannot delete
    // the root or start while the worker is busy.
    if (m_app.Worker().IsBusy() || path.empty() || path == u"\\") return;
    if (!ConfirmDelete()) return;
    if (!ChangeStoresOrSayBusy(m_app, [&] { DeleteCategoryChecked(path); })) return;
    m_app.BroadcastUpdate(nullptr, kHintCategoriesChanged);
}

void CCategoryView::ShowProperties()
{
    const std::u16string path = SelectedPath();
    std::vector<CategoryPropertyNode> nodes;
    // The page describes the children of the selected category, not the category as one entry. The
    // root is allowed.
    if (path.empty() || !m_app.IsArchiveOpen() || !CategoryChildNodes(path, nodes)) return;
    CEngineReadGuard guard(m_app);
    if (!guard) return;
    std::vector<PropertyEntry> entries;
    GatherCategoryPropertyEntries(m_app.GetArchive(), path, nodes, entries);
    ShowItemProperties(m_app, PropertySelection::kCategoryItems, entries, path, this);
}

void CCategoryView::Copy(bool cut)
{
    const std::u16string path = SelectedPath();
    // The root may be copied, never cut; a paste refuses it anywhere, since every category lies below it.
    if (path.empty() || (cut && RootSelected())) return;
    // The separator has to go first: the directory part of "\A\B\" would otherwise be the category
    // itself, not its parent "\A".
    CopyCategoryItems(m_app, kSourceCategoryTree, DirectoryPart(StripTrailingSeparators(path)), {path}, cut);
}

void CCategoryView::Paste()
{
    // Pastes into the current category, even when another node is selected.
    StartItemPaste(m_app, kOpPasteCategories, g_currentCategoryPath, ReadClipboardItems(kOpPasteCategories),
                   kHintCategoriesChanged);
}

void CCategoryView::BindCommands()
{
    const auto enable = [this](int id, std::function<bool()> rule) {
        // The rule is captured by value because the handler outlives this method and its local
        // lambdas. `nonRootSelected` copies `archiveOpen` for the same reason.
        Bind(wxEVT_UPDATE_UI, [rule](wxUpdateUIEvent& event) { event.Enable(rule()); }, id);
    };
    // The tree's changes wait while a worker runs: it reads and writes the tree then.
    const auto archiveOpen = [this] { return m_app.IsArchiveOpen() && !m_app.Worker().IsBusy(); };
    // Leaves the worker out: copying and properties do not change the tree, so they stay available
    // while it runs.
    const auto nodeSelected = [this] { return m_app.IsArchiveOpen() && GetSelection().IsOk(); };
    const auto nonRootSelected = [this, archiveOpen] { return archiveOpen() && GetSelection().IsOk() && !RootSelected(); };
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { NewCategory(); }, ID_NEW_CATEGORY);
    enable(ID_NEW_CATEGORY, archiveOpen);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { AskRename(); }, ID_RENAME);
    enable(ID_RENAME, nonRootSelected);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { DeleteSelected(); }, ID_EDIT_CLEAR);
    enable(ID_EDIT_CLEAR, nonRootSelected);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowProperties(); }, ID_PROPERTIES);
    enable(ID_PROPERTIES, nodeSelected);
    // Calls the handler directly, so a refresh rebuilds this tree without broadcasting to other
    // views.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnUpdate(nullptr, kHintCategoriesChanged); }, ID_CATEGORY_REFRESH);
    enable(ID_CATEGORY_REFRESH, [] { return true; });
    Bind(wxEVT_TREE_BEGIN_DRAG, [this](wxTreeEvent& event) {
        bool onNode = false;
        const std::u16string path = PathAt(event.GetPoint(), onNode);
        // The event is not allowed on any path, so the control's own drag, which wxWidgets vetoes
        // by default, does not start; DragCategoryItems runs the drag instead.
        if (!onNode || path.empty() || m_app.Worker().IsBusy()) return;
        // Selects the dragged node, so the selection shows what is being moved.
        SelectItem(event.GetItem());
        DragCategoryItems(m_app, this, kSourceCategoryTree, DirectoryPart(StripTrailingSeparators(path)), {path});
        m_app.BroadcastUpdate(nullptr, kHintCategoriesChanged);
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Copy(false); }, ID_EDIT_COPY);
    enable(ID_EDIT_COPY, nodeSelected);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Copy(true); }, ID_EDIT_CUT);
    // Needs an idle worker and a node other than the root, as renaming and deleting do; Copy tests
    // for the root again.
    enable(ID_EDIT_CUT, nonRootSelected);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Paste(); }, ID_EDIT_PASTE);
    enable(ID_EDIT_PASTE, [archiveOpen] { return archiveOpen() && ClipboardOffersItems(kOpPasteCategories); });
}
