/*
 * Lists the current category's items and carries out the user's commands on them. Refill reads the
 * rows under an engine read guard and records their category in `m_filledCategory`. Selection
 * paths, copying, dragging and properties build on that record, while a new category and a paste
 * go to `g_currentCategoryPath`. Changes to the stores go through ChangeStoresOrSayBusy and are
 * followed by a broadcast hint, and OnUpdate answers category and content hints by queuing a
 * refill.
 */
#include "browsers/tags/views/CategoryItemView.h"

#include "app/editing/DeleteQuestion.h"
#include "app/helpers/CurrentPaths.h"
#include "app/dialogs/UserPrompt.h"
#include "app/shell/ShellContext.h"
#include "app/settings/AppSettings.h"
#include "app/tags/CategoryEdits.h"
#include "app/worker/WorkerHost.h"
#include "browsers/tags/models/ReferenceRows.h"
#include "browsers/tags/views/ItemCopy.h"
#include "browsers/tags/views/GuardedStoreChange.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/tags/models/ItemPropertyEntries.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositProperties.h"
#include "browsers/views/EngineReadGuard.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

CCategoryItemView::CCategoryItemView(wxWindow* parent, ShellContext& app)
    : CReferenceListView(parent, app, IDR_CATEGORY_ITEM_POPUP, kHintSelectCategoryItem)
{
    BindListCommands();
    BindCommands();
}

void CCategoryItemView::OnUpdate(IArchiveView*, UpdateHint hint)
{
    switch (hint) {
        case kHintContentChanged:
        case kHintCategoryChanged:
        case kHintCategoriesChanged:
        case kHintCategoryItemsChanged:
        case kHintArchiveChanged: QueueRefill(); break;
        case kHintSelectCategoryItem: ShowLastOpened(); break;
        default: break;
    }
}

void CCategoryItemView::Refill()
{
    if (!m_app.IsArchiveOpen()) {
        ClearView();
        return;
    }
    CEngineReadGuard guard(m_app);
    // Without the guard the archive is not read and the old rows stay.
    if (!guard) return;
    wxBusyCursor wait;
    ReferenceFill fill;
    // A current path that names no category keeps the rows.
    if (!CategoryItemRows(m_app.GetArchive(), g_currentCategoryPath, m_app.Settings().m_showKinds, fill)) return;
    const std::u16string filled = WithTrailingSeparator(g_currentCategoryPath);
    // Compared before `m_filledCategory` is overwritten, so SetRows learns whether these rows
    // replace those of the same category. The comparison is exact: a path that differs in letter
    // case alone counts as another category.
    const bool same = filled == m_filledCategory;
    m_filledCategory = filled;
    SetRows(std::move(fill.rows), same);
}

std::vector<std::u16string> CCategoryItemView::SelectedItemPaths() const
{
    std::vector<std::u16string> paths;
    // `m_filledCategory` ends in a separator, so "\A\" and the row "B" give "\A\B". The current
    // path would be the wrong base here: it can move on before a queued refill has replaced the
    // rows.
    for (size_t row : SelectedRows()) paths.push_back(m_filledCategory + m_model.At(row).name);
    return paths;
}

void CCategoryItemView::ActivateRow(size_t row)
{
    if (row >= m_model.Count()) return;
    // Only references go to the base class; a sub-category row names no deposit to open.
    if (!(m_model.At(row).attributes & kSubCategoryRow)) {
        CReferenceListView::ActivateRow(row);
        return;
    }
    // The new path is built from the category still shown, so it must be set before Refill
    // replaces `m_filledCategory`.
    SetCurrentCategoryPath(m_filledCategory + m_model.At(row).name);
    Refill();
}

void CCategoryItemView::RemoveSelected()
{
    // Taken before the question is asked, so the removal applies to the items selected at that
    // moment even if the rows change meanwhile.
    const std::vector<std::u16string> paths = SelectedItemPaths();
    if (m_app.Worker().IsBusy() || paths.empty()) return;
    MarkSelected(true);
    if (!ConfirmDeleteOf(m_app.Prompt(), SelectedNames())) return;
    // A change that was not carried out sends no hint.
    if (!ChangeStoresOrSayBusy(m_app, [&] { RemoveCategoryItems(paths); })) return;
    m_app.BroadcastUpdate(nullptr, kHintCategoryItemsChanged);
}

bool CCategoryItemView::NewCategory()
{
    const wxString base = LoadResString(IDS_NEW_CATEGORY);
    // An empty current path means the root.
    const std::u16string parent = g_currentCategoryPath.empty() ? u"\\" : g_currentCategoryPath;
    std::u16string path;
    if (!ChangeStoresOrSayBusy(m_app, [&] { path = AddNewCategory(parent, base.empty() ? u"New Category" : FromWx(base)); }))
        return true;
    // The result is true in each outcome, so it does not tell the caller whether a category was
    // made; here an empty `path` does.
    if (path.empty()) return true;
    m_app.BroadcastUpdate(nullptr, kHintCategoriesChanged);
    return true;
}

void CCategoryItemView::Copy(bool cut)
{
    const std::vector<std::u16string> paths = SelectedItemPaths();
    if (paths.empty()) return;
    // The rows are marked only after the copy has succeeded, and a plain copy passes false.
    if (CopyCategoryItems(m_app, kSourceCategoryItemList, m_filledCategory, paths, cut)) MarkSelected(cut);
}

void CCategoryItemView::DragSelection()
{
    DragCategoryItems(m_app, ShownControl(), kSourceCategoryItemList, m_filledCategory, SelectedItemPaths());
    // Sent once the drag call returns, whatever its outcome, since a drop may have changed
    // categories elsewhere in the tree.
    m_app.BroadcastUpdate(nullptr, kHintCategoriesChanged);
}

void CCategoryItemView::ShowProperties()
{
    if (SelectedRows().empty() || m_filledCategory.empty() || !m_app.IsArchiveOpen()) return;
    std::vector<CategoryPropertyNode> nodes;
    for (size_t row : SelectedRows()) {
        const DepositRow shown = m_model.At(row);
        CategoryPropertyNode node;
        node.name = shown.name;
        node.subcategory = (shown.attributes & kSubCategoryRow) != 0;
        // For a sub-category row this is the path of the category shown;
        // GatherCategoryPropertyEntries reads it for references alone.
        node.folderPath = shown.folder;
        nodes.push_back(std::move(node));
    }
    // Held until the method returns, so it covers the property page call as well as the gathering.
    CEngineReadGuard guard(m_app);
    if (!guard) return;
    std::vector<PropertyEntry> entries;
    GatherCategoryPropertyEntries(m_app.GetArchive(), m_filledCategory, nodes, entries);
    ShowItemProperties(m_app, PropertySelection::kCategoryItems, entries, m_filledCategory, this);
}

void CCategoryItemView::Paste()
{
    // The target is the current category, not a selected sub-category row.
    StartItemPaste(m_app, kOpPasteCategories, g_currentCategoryPath, ReadClipboardItems(kOpPasteCategories),
                   kHintCategoryItemsChanged);
}

void CCategoryItemView::BindCommands()
{
    BindTransferCommands(kOpPasteCategories, kHintCategoryItemsChanged);
    // A running worker does not disable extraction here, unlike the two commands below that change
    // the tree.
    const auto rowsSelected = [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !SelectedRows().empty());
    };
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ExtractSelected(); }, ID_EXTRACT_CATEGORY_ITEM);
    Bind(wxEVT_UPDATE_UI, rowsSelected, ID_EXTRACT_CATEGORY_ITEM);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { NewCategory(); }, ID_NEW_CATEGORY);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(m_app.IsArchiveOpen() && !m_app.Worker().IsBusy());
    }, ID_NEW_CATEGORY);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Paste(); }, ID_EDIT_PASTE);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        // The clipboard is asked last, so update passes leave it alone while the archive is closed
        // or the worker is busy.
        event.Enable(m_app.IsArchiveOpen() && !m_app.Worker().IsBusy() && ClipboardOffersItems(kOpPasteCategories));
    }, ID_EDIT_PASTE);
}
