/*
 * Shows the tag store as a tree and runs the commands that add, rename, delete and paste into
 * tags. Rebuild copies g_tagStore into m_model, fills the tree from it and highlights
 * g_currentTagPath, which the item list also pastes into. New and delete change the store through
 * ChangeStoresOrSayBusy and then broadcast kHintTagsChanged, which brings OnUpdate back to
 * Rebuild; RenamePath only reports success to its caller.
 */
#include "browsers/tags/views/TagView.h"

#include "app/helpers/CurrentPaths.h"
#include "app/dialogs/UserPrompt.h"
#include "app/shell/RenamedPath.h"
#include "app/shell/ShellContext.h"
#include "app/settings/AppSettings.h"
#include "app/tags/TagEdits.h"
#include "app/worker/WorkerHost.h"
#include "browsers/tags/views/GuardedStoreChange.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/tags/models/ItemPropertyEntries.h"
#include "browsers/views/DepositProperties.h"
#include "browsers/views/EngineReadGuard.h"
#include "engine/base/WideString.h"
#include "engine/labels/TagStore.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

// Paths match character for character, so "\red\" does not find "\Red\".
bool SameTag(std::u16string_view a, std::u16string_view b) { return a == b; }

}  // namespace

CTagView::CTagView(wxWindow* parent, ShellContext& app)
    : CItemTreeView(parent, app, app.Settings().m_bHiColorIcons ? IDB_TAG_TREE_HC : IDB_TAG_TREE, IDR_TAG_POPUP,
                    kHintTagsChanged)
{
    BindCommands();
    Rebuild();
    AttachItemDropTarget(app, *this, kOpPasteTags, [this](wxCoord x, wxCoord y) {
        bool onNode = false;
        // An empty path can mean the root or a point on no node; `onNode` tells them apart, and
        // only the root becomes "\".
        const std::u16string path = PathAt({x, y}, onNode);
        // The root is no tag: a drop onto it is refused as one without a current tag.
        return onNode && path.empty() ? std::u16string(u"\\") : path;
    }, kHintTagsChanged);
}

void CTagView::OnUpdate(IArchiveView*, UpdateHint hint)
{
    if (hint == kHintTagChanged || hint == kHintTagsChanged || hint == kHintArchiveChanged) Rebuild();
}

void CTagView::Rebuild()
{
    m_model.Rebuild(g_tagStore);
    std::vector<FolderTreeNode> nodes;
    for (size_t i = 0; i < m_model.Size(); ++i) nodes.push_back(m_model.Node(int(i)));
    Fill(nodes);
    // Must follow Fill, since the node to highlight is one of those just filled in.
    if (m_app.IsArchiveOpen()) Highlight(g_currentTagPath, SameTag);
}

void CTagView::ClearView()
{
    // A local empty store leaves only node 0 to show; g_tagStore keeps its tags.
    TagStore none;
    m_model.Rebuild(none);
    Fill({m_model.Node(0)});
}

void CTagView::MakeCurrent(const std::u16string& path)
{
    // Set before the broadcast, because views answering the hint read it, as Rebuild does here.
    SetCurrentTagPath(path);
    m_app.BroadcastUpdate(this, kHintTagChanged);
}

bool CTagView::RenamePath(const std::u16string& path, const std::u16string& newName)
{
    ItemRenameResult result = ItemRenameResult::kRefused;
    // False means the change did not run, so `result` holds no answer from the store and the
    // rename counts as failed.
    if (!ChangeStoresOrSayBusy(m_app, [&] { result = RenameTagChecked(g_tagStore, path, newName); })) return false;
    switch (result) {
        case ItemRenameResult::kRenamed:
            // The current tag stays current under its new name.
            if (std::optional<std::u16string> current = PathAfterRename(g_currentTagPath, path, PathWithNewName(path, newName)))
                SetCurrentTagPath(*current);
            return true;
        case ItemRenameResult::kNameTaken:
            m_app.Prompt().ResMessage(IDS_TAG_NAME_EXISTS, mb::kIconError, {newName});
            return false;
        // Refused without a message, unlike a name already taken.
        case ItemRenameResult::kRefused: return false;
    }
    return false;
}

void CTagView::NewTag()
{
    wxString base = LoadResString(IDS_NEW_TAG);
    std::u16string name;
    // The path below is built from the name AddNewTag returns, not from `base`, which is only the
    // suggestion. "New Tag" stands in when the resource text is empty.
    if (!ChangeStoresOrSayBusy(m_app, [&] { name = AddNewTag(g_tagStore, base.empty() ? u"New Tag" : FromWx(base)); }))
        return;
    // Broadcast before ShowMade, because the rebuild it causes puts the new node into the tree.
    m_app.BroadcastUpdate(nullptr, kHintTagsChanged);
    const std::u16string path = u"\\" + name + u"\\";
    SetCurrentTagPath(path);
    ShowMade(path, SameTag);
}

void CTagView::DeleteSelected()
{
    // Kept from before the question, so the answer applies to the tag that was selected when it
    // was asked.
    const std::u16string path = SelectedPath();
    if (m_app.Worker().IsBusy() || path == u"\\") return;
    if (!ConfirmDelete()) return;
    if (!ChangeStoresOrSayBusy(m_app, [&] {
            if (!path.empty()) g_tagStore.RemoveTag(path);
        }))
        return;
    m_app.BroadcastUpdate(nullptr, kHintTagsChanged);
}

void CTagView::ShowProperties()
{
    // A selection that names no tag, such as the root, ends here without a sheet.
    Tag* tag = g_tagStore.FindTag(SelectedPath());
    if (tag == nullptr || !m_app.IsArchiveOpen()) return;
    CEngineReadGuard guard(m_app);
    if (!guard) return;
    std::vector<PropertyEntry> entries;
    GatherTagPropertyEntries(m_app.GetArchive(), tag->items, entries);
    ShowItemProperties(m_app, PropertySelection::kTagItems, entries, u"\\" + tag->name + u"\\", this);
}

void CTagView::Paste(const std::u16string& node)
{
    // An empty `node` means that no node was chosen, and the paste goes to the current tag.
    StartItemPaste(m_app, kOpPasteTags, node.empty() ? g_currentTagPath : node, ReadClipboardItems(kOpPasteTags),
                   kHintTagsChanged);
}

void CTagView::BindCommands()
{
    const auto enable = [this](int id, std::function<bool()> rule) {
        // The rule is copied into the handler, which runs long after `enable` has returned.
        Bind(wxEVT_UPDATE_UI, [rule](wxUpdateUIEvent& event) { event.Enable(rule()); }, id);
    };
    // The store's changes wait while a worker runs: it reads and writes the store then.
    const auto archiveOpen = [this] { return m_app.IsArchiveOpen() && !m_app.Worker().IsBusy(); };
    // Properties change nothing in the store, so this rule does not wait for the worker;
    // ShowProperties takes the read guard itself.
    const auto nodeSelected = [this] { return m_app.IsArchiveOpen() && GetSelection().IsOk(); };
    // The root is no tag: it is neither renamed nor deleted.
    const auto tagSelected = [this, archiveOpen] { return archiveOpen() && GetSelection().IsOk() && !RootSelected(); };
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { NewTag(); }, ID_NEW_TAG);
    enable(ID_NEW_TAG, archiveOpen);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { AskRename(); }, ID_RENAME);
    enable(ID_RENAME, tagSelected);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { DeleteSelected(); }, ID_EDIT_CLEAR);
    enable(ID_EDIT_CLEAR, tagSelected);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowProperties(); }, ID_PROPERTIES);
    enable(ID_PROPERTIES, nodeSelected);
    // Calls OnUpdate directly, so only this tree is rebuilt and no other view is told.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnUpdate(nullptr, kHintTagsChanged); }, ID_TAG_REFRESH);
    enable(ID_TAG_REFRESH, [] { return true; });
    // A paste chosen on a node's menu means that node, as a drop onto it does; elsewhere the current tag.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Paste(ContextMenuNode()); }, ID_EDIT_PASTE);
    enable(ID_EDIT_PASTE, [archiveOpen] { return archiveOpen() && ClipboardOffersItems(kOpPasteTags); });
}
