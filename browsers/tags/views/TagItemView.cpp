/*
 * Lists the deposits that one tag refers to and edits those references. Refill takes the tag
 * selected in the tree and keeps its path in m_filledTag beside the rows; removing, copying,
 * dragging and properties then work on m_filledTag, while Paste goes to g_currentTagPath. Removals
 * and drags end in a broadcast of kHintTagsChanged, which OnUpdate answers by queuing a refill.
 */
#include "browsers/tags/views/TagItemView.h"

#include "app/editing/DeleteQuestion.h"
#include "app/helpers/CurrentPaths.h"
#include "app/dialogs/UserPrompt.h"
#include "app/shell/ShellContext.h"
#include "app/tags/TagEdits.h"
#include "app/worker/WorkerHost.h"
#include "browsers/tags/models/ReferenceRows.h"
#include "browsers/tags/views/ItemCopy.h"
#include "browsers/tags/views/GuardedStoreChange.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/tags/views/TagView.h"
#include "browsers/tags/models/ItemPropertyEntries.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositProperties.h"
#include "browsers/views/EngineReadGuard.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

CTagItemView::CTagItemView(wxWindow* parent, ShellContext& app) : CReferenceListView(parent, app, IDR_TAG_ITEM_POPUP, kHintSelectTagItem)
{
    BindListCommands();
    BindCommands();
}

void CTagItemView::OnUpdate(IArchiveView*, UpdateHint hint)
{
    switch (hint) {
        case kHintContentChanged:
        case kHintTagChanged:
        case kHintTagsChanged:
        case kHintTagItemsChanged:
        case kHintArchiveChanged: QueueRefill(); break;
        case kHintSelectTagItem: ShowLastOpened(); break;
        default: break;
    }
}

void CTagItemView::Refill()
{
    // Without a tag tree view the path stays empty and `selected` false, which counts as no tag
    // selected.
    auto* tree = dynamic_cast<CTagView*>(m_app.Broadcast().GetView(BrowserView::Tag));
    bool selected = false;
    const std::u16string tagPath = tree ? tree->SelectedPath(&selected) : std::u16string();
    Tag* tag = selected ? g_tagStore.FindTag(tagPath) : nullptr;
    // Tested before the missing tag, because that case keeps the rows and a closed archive must
    // not.
    if (!m_app.IsArchiveOpen()) {
        ClearView();
        return;
    }
    // No tag selected: the rows stay. The rows of a tag deleted since go with it.
    if (tag == nullptr) {
        if (!m_filledTag.empty() && g_tagStore.FindTag(m_filledTag) == nullptr) {
            ClearView();
            m_filledTag.clear();
        }
        return;
    }
    // Taken before m_filledTag changes: when the guard refuses, the old rows and the old path
    // still belong together.
    CEngineReadGuard guard(m_app);
    if (!guard) return;  // the worker's end broadcasts again
    wxBusyCursor wait;
    ReferenceFill fill = TagItemRows(m_app.GetArchive(), tag->items);
    const std::u16string filled = u"\\" + tag->name + u"\\";
    // Compared before m_filledTag is overwritten, or it would always be true. A tag named Red
    // gives "\Red\"; filling from it again lets SetRows keep the selection and focus.
    const bool same = filled == m_filledTag;
    m_filledTag = filled;
    m_missing = fill.missing;
    SetRows(std::move(fill.rows), same);
}

std::vector<TagItem> CTagItemView::SelectedItems() const
{
    std::vector<TagItem> items;
    // Rows come from any folder, so the name alone does not identify a deposit; the folder goes
    // with it.
    for (size_t row : SelectedRows()) items.push_back({m_model.At(row).folder, m_model.At(row).name});
    return items;
}

void CTagItemView::RemoveSelected()
{
    // Read before the question, so the removal uses the items the user was asked about and not a
    // later selection.
    const std::vector<TagItem> items = SelectedItems();
    if (m_app.Worker().IsBusy() || items.empty() || m_filledTag.empty()) return;
    MarkSelected(true);
    if (!ConfirmDeleteOf(m_app.Prompt(), SelectedNames())) return;
    // Without a change there is nothing to broadcast, and the rows stay as they are.
    if (!ChangeStoresOrSayBusy(m_app, [&] { RemoveTagItems(g_tagStore, m_filledTag, items); })) return;
    m_app.BroadcastUpdate(nullptr, kHintTagsChanged);
}

ItemCopyRequest CTagItemView::SelectionRequest(bool removeOnMove) const
{
    const std::vector<TagItem> items = SelectedItems();
    ItemCopyRequest request;
    request.kind = TransferItemKind::kTagItems;
    request.source = kSourceTagItemList;
    request.sourcePath = m_filledTag;
    // The filled path already ends in a backslash, so "\Red\" and a.txt make "\Red\a.txt". The
    // deposit's folder is not part of this path; it travels in the items given to `blocks`.
    for (const TagItem& item : items) request.paths.push_back(m_filledTag + item.depositName);
    request.blocks = [items](const std::u16string& nonce) { return TagItemTransferBlocks(items, nonce); };
    if (removeOnMove) {
        // Tag and items are captured by value, since the callback can run after this function has
        // returned and the view has been filled from another tag.
        const std::u16string tag = m_filledTag;
        request.removeMoved = [tag, items](const std::vector<std::u16string>& moved) {
            RemoveTagItems(g_tagStore, tag, MovedTagItems(items, moved));
        };
    }
    return request;
}

void CTagItemView::Copy(bool cut)
{
    // Rows are dimmed only once the clipboard has taken the items. A plain copy passes false,
    // which undims rows left dimmed by an earlier cut.
    if (!SelectedRows().empty() && !m_filledTag.empty() && CopyItemsToClipboard(m_app, SelectionRequest(cut), cut))
        MarkSelected(cut);
}

void CTagItemView::DragSelection()
{
    if (m_filledTag.empty()) return;
    // The request always carries the removal, because whether the drop is a move is not known
    // until the drag ends. The broadcast after it follows every drag, also one that moved nothing.
    DragItems(m_app, ShownControl(), SelectionRequest(true));
    m_app.BroadcastUpdate(nullptr, kHintTagsChanged);
}

void CTagItemView::ShowProperties()
{
    const std::vector<TagItem> items = SelectedItems();
    if (items.empty() || m_filledTag.empty() || !m_app.IsArchiveOpen()) return;
    CEngineReadGuard guard(m_app);
    if (!guard) return;
    std::vector<PropertyEntry> entries;
    GatherTagPropertyEntries(m_app.GetArchive(), items, entries);
    ShowItemProperties(m_app, PropertySelection::kTagItems, entries, m_filledTag, this);
}

void CTagItemView::Paste()
{
    StartItemPaste(m_app, kOpPasteTags, g_currentTagPath, ReadClipboardItems(kOpPasteTags), kHintTagItemsChanged);
}

void CTagItemView::BindCommands()
{
    BindTransferCommands(kOpPasteTags, kHintTagItemsChanged);
    const auto rowsSelected = [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !SelectedRows().empty());
    };
    // Both ids run the same extraction under the same rule. Unlike paste below, that rule does not
    // ask for an idle worker.
    for (int id : {ID_EXTRACT_TAG_ITEM, ID_EXTRACT_DEPOSIT}) {
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { ExtractSelected(); }, id);
        Bind(wxEVT_UPDATE_UI, rowsSelected, id);
    }
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Paste(); }, ID_EDIT_PASTE);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !m_app.Worker().IsBusy() && ClipboardOffersItems(kOpPasteTags));
    }, ID_EDIT_PASTE);
}
