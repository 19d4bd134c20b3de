// The tag item and category item lists driven as a user drives them: their pane's Sort menu and zoom buttons,
// the context menu, drags from every view mode, cut marks, the select hint and drops onto the tag and category
// panes, with real keys and pointer events (xdotool) under a window manager.
#include "DesktopPanesFixture.h"
#include "PaneInput.h"

#include "app/helpers/CurrentPaths.h"
#include "app/worker/WorkerHost.h"
#include "browsers/tags/views/CategoryItemView.h"
#include "browsers/tags/views/CategoryView.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/tags/views/TagItemView.h"
#include "browsers/tags/views/TagView.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "resources/resource.h"

namespace {

using Names = std::vector<std::u16string>;

// Tag Mixed and category K refer to \Work\a.dat (300 bytes), \Work\b.txt (5,000) and \Work\c.txt (10), and
// are current; tag Album and category L are empty. The tag tree has Mixed selected, so its list shows it.
class ReferenceListFixture : public DesktopPanesFixture {
protected:
    void StartWithReferences()
    {
        ASSERT_NO_FATAL_FAILURE(StartOnDesktop());
        std::vector<TagItem> items;
        ClearCategories();
        ASSERT_TRUE(AddCategory(u"\\K\\"));
        ASSERT_TRUE(AddCategory(u"\\L\\"));
        for (auto [name, size] : {std::pair{u"a.dat", 300}, std::pair{u"b.txt", 5000}, std::pair{u"c.txt", 10}}) {
            AddDeposit(std::u16string(u"\\Work\\") + name, std::string(size_t(size), 'x'), {});
            items.push_back({u"\\Work\\", name});
            CategoryDeposit reference;
            reference.folderPath = u"\\Work\\";
            reference.name = name;
            ASSERT_TRUE(AddCategoryDeposit(u"\\K\\", name, reference));
        }
        g_tagStore.tags = {{u"Mixed", items}, {u"Album", {}}};
        SetCurrentTagPath(u"\\Mixed\\");
        SetCurrentCategoryPath(u"\\K\\");
        App().BroadcastUpdate(nullptr, kHintArchiveChanged);
        App().BroadcastUpdate(nullptr, kHintTagsChanged);
        App().BroadcastUpdate(nullptr, kHintCategoriesChanged);
        Pump();
        Tags().SelectItem(NodeLabelled(Tags(), "Mixed"));
        TagItems().Refill();
        CategoryItems().Refill();
        Settle();
        ASSERT_EQ(RowNames(TagItems()), (Names{u"a.dat", u"b.txt", u"c.txt"}));
        ASSERT_EQ(RowNames(CategoryItems()), (Names{u"a.dat", u"b.txt", u"c.txt"}));
    }

    template <typename View>
    static View& ViewOf(BrowserView which)
    {
        auto* view = dynamic_cast<View*>(App().m_broadcast.GetView(which));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    static CTagView& Tags() { return ViewOf<CTagView>(BrowserView::Tag); }
    static CTagItemView& TagItems() { return ViewOf<CTagItemView>(BrowserView::TagItem); }
    static CCategoryView& Categories() { return ViewOf<CCategoryView>(BrowserView::Category); }
    static CCategoryItemView& CategoryItems() { return ViewOf<CCategoryItemView>(BrowserView::CategoryItem); }

    static Names RowNames(const CReferenceListView& list)
    {
        Names names;
        for (size_t i = 0; i < list.Model().Count(); ++i) names.push_back(list.Model().At(i).name);
        return names;
    }
    static Names SelectedNames(const CReferenceListView& list)
    {
        Names names;
        for (size_t row : list.SelectedRows()) names.push_back(list.Model().At(row).name);
        return names;
    }
    // The deposit names a tag or category refers to.
    static Names Referenced(const std::u16string& path)
    {
        Names names;
        if (const Tag* tag = g_tagStore.FindTag(path)) {
            for (const TagItem& item : tag->items) names.push_back(item.depositName);
            return names;
        }
        std::vector<CategoryItemNode*> children;
        if (ListCategoryChildren(path, children))
            for (CategoryItemNode* child : children)
                if (auto* reference = dynamic_cast<CategoryDeposit*>(child)) names.push_back(reference->name);
        return names;
    }
    static bool Checked(wxWindow& view, int id)
    {
        wxUpdateUIEvent update(id);
        EXPECT_TRUE(view.GetEventHandler()->ProcessEventLocally(update)) << id;
        return update.GetChecked();
    }
    static bool Enabled(wxWindow& view, int id)
    {
        wxUpdateUIEvent update(id);
        EXPECT_TRUE(view.GetEventHandler()->ProcessEventLocally(update)) << id;
        return update.GetEnabled();
    }
    // The screen point in the middle of a row as the list's mode shows it.
    static wxPoint RowPoint(CReferenceListView& list, const std::u16string& name)
    {
        const long row = list.Model().Find(name);
        EXPECT_GE(row, 0) << Utf16ToUtf8(name);
        wxRect cell;
        if (list.ShownControl() == list.DetailList()) list.DetailList()->GetItemRect(row, cell);
        else cell = list.ThumbnailList()->CellRect(size_t(row));
        const int width = std::min(cell.width, 120);
        return list.ShownControl()->ClientToScreen(cell.GetPosition() + wxPoint(width / 2, cell.height / 2));
    }
    // A point of the row further from RowPoint than a double click may stray: a press there never pairs with a
    // click at RowPoint into a double click, however close together a busy display stamps the two.
    static wxPoint DragPoint(CReferenceListView& list, const std::u16string& name) { return RowPoint(list, name) + wxPoint(12, 0); }
    // A click on the first row named, Ctrl+clicks on the others.
    static bool ClickRows(CReferenceListView& list, const Names& names)
    {
        std::string clicks;
        for (const std::u16string& name : names)
            clicks += MoveTo(RowPoint(list, name)) + " sleep 0.2 " +
                      (clicks.empty() ? "click 1 " : "keydown ctrl click 1 keyup ctrl ");
        return Xdotool(clicks);
    }
    void WaitForWorker()
    {
        EXPECT_TRUE(PumpUntil([] { return !App().Worker().IsBusy(); })) << "the worker is still busy";
    }
};

}  // namespace

// The pane's Sort menu and the context menu's Sort Icons entries order the rows, and the entry of the column
// sorted by is checked; the pane's zoom buttons are enabled and change the thumbnails' size. Both lists.
TEST_F(ReferenceListFixture, SortMenusAndZoomButtonsOfBothLists)
{
    StartWithReferences();
    for (CReferenceListView* list : {static_cast<CReferenceListView*>(&TagItems()), static_cast<CReferenceListView*>(&CategoryItems())}) {
        SCOPED_TRACE(list == &TagItems() ? "tag items" : "category items");
        wxAuiToolBar& bar = ToolBarOf(*list);
        const struct {
            bool contextMenu;  // else the pane's Sort menu
            std::string keys;
            int checked;
            Names rows;
        } sorts[] = {
            {false, "key s", ID_SORT_BY_SIZE, {u"c.txt", u"a.dat", u"b.txt"}},
            {true, "key s sleep 0.3 key n", ID_SORT_BY_NAME, {u"a.dat", u"b.txt", u"c.txt"}},
            {false, "key m", ID_SORT_BY_MODIFY_TIME, {u"c.txt", u"a.dat", u"b.txt"}},
        };
        for (const auto& sort : sorts) {
            SCOPED_TRACE(sort.keys);
            if (sort.contextMenu) {
                ASSERT_TRUE(Xdotool(MoveTo(RowPoint(*list, u"b.txt")) + " sleep 0.2 click 3 sleep 0.5 " + sort.keys));
            } else {
                ASSERT_TRUE(ClickTool(bar, ID_SORT_MENU, sort.keys));
            }
            EXPECT_TRUE(PumpUntil([&] { return RowNames(*list) == sort.rows; }, 5));
            EXPECT_EQ(RowNames(*list), sort.rows);
            for (int id : {ID_SORT_BY_NAME, ID_SORT_BY_SIZE, ID_SORT_BY_TYPE, ID_SORT_BY_MODIFY_TIME})
                EXPECT_EQ(Checked(*list, id), id == sort.checked) << id;
        }

        const int zoom = list->ZoomFactor();
        const int width = list->ThumbnailList()->CellRect(0).width;
        for (int id : {ID_THUMB_ZOOM_IN, ID_THUMB_ZOOM_OUT}) EXPECT_TRUE(Enabled(*list, id)) << id;
        ASSERT_TRUE(ClickTool(bar, ID_THUMB_ZOOM_IN));
        EXPECT_TRUE(PumpUntil([&] { return list->ZoomFactor() == zoom + 1; }, 5));
        EXPECT_GT(list->ThumbnailList()->CellRect(0).width, width);
        ASSERT_TRUE(ClickTool(bar, ID_THUMB_ZOOM_OUT));
        EXPECT_TRUE(PumpUntil([&] { return list->ZoomFactor() == zoom; }, 5));
        EXPECT_EQ(list->ThumbnailList()->CellRect(0).width, width);
    }
    Screenshot("reference-lists-sorted");
    Stop();
}

// A drag in Large Thumb, Small Icon and List modes carries the rows selected, pressed on one of them, onto a
// tag or category node.
TEST_F(ReferenceListFixture, EveryViewModeDragsTheSelectedRows)
{
    StartWithReferences();
    const struct {
        bool tagList;
        ListViewMode mode;
        Names rows;
    } cases[] = {
        {true, ListViewMode::kLargeThumb, {u"a.dat", u"c.txt"}},
        {true, ListViewMode::kSmallIcon, {u"b.txt", u"c.txt"}},
        {true, ListViewMode::kList, {u"a.dat", u"b.txt"}},
        {false, ListViewMode::kLargeThumb, {u"b.txt", u"c.txt"}},
        {false, ListViewMode::kSmallIcon, {u"a.dat", u"b.txt"}},
        {false, ListViewMode::kList, {u"a.dat", u"c.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tagList ? "tag items, mode " : "category items, mode ") + std::to_string(int(c.mode)));
        g_tagStore.FindTag(u"\\Album")->items.clear();
        std::vector<CategoryItemNode*> children;
        ASSERT_TRUE(ListCategoryChildren(u"\\L", children));
        for (CategoryItemNode* child : children)
            if (auto* reference = dynamic_cast<CategoryDeposit*>(child)) RemoveCategoryItem(u"\\L\\" + reference->name);
        CReferenceListView& list = c.tagList ? static_cast<CReferenceListView&>(TagItems()) : CategoryItems();
        wxTreeCtrl& tree = c.tagList ? static_cast<wxTreeCtrl&>(Tags()) : Categories();
        const std::u16string target = c.tagList ? u"\\Album" : u"\\L";
        list.SetMode(c.mode);
        WaitForRunsAndTheirRefills();  // before the rows are pressed and the node is looked up
        ASSERT_TRUE(ClickRows(list, c.rows));
        ASSERT_EQ(SelectedNames(list), c.rows);
        const wxTreeItemId node = NodeLabelled(tree, c.tagList ? "Album" : "L");
        ASSERT_TRUE(node.IsOk());
        ASSERT_TRUE(XdotoolSteps(DragSteps(DragPoint(list, c.rows.back()), tree, node, false)));
        WaitForWorker();
        EXPECT_TRUE(PumpUntil([&] { return Referenced(target) == c.rows; }, 10));
        EXPECT_EQ(Referenced(target), c.rows);
        EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
        Settle(600);  // the next press is no double click
    }
    Stop();
}

// Ctrl+X dims the rows it cut; Escape takes the marks away, and so does the refill after Ctrl+V.
TEST_F(ReferenceListFixture, CutRowsAreDimmedUntilEscapeOrThePaste)
{
    StartWithReferences();
    for (CReferenceListView* list : {static_cast<CReferenceListView*>(&TagItems()), static_cast<CReferenceListView*>(&CategoryItems())}) {
        SCOPED_TRACE(list == &TagItems() ? "tag items" : "category items");
        const int op = list == &TagItems() ? kOpPasteTags : kOpPasteCategories;
        CThumbnailList& thumbnails = *list->ThumbnailList();
        const auto cut = [&] { return std::vector<bool>{thumbnails.Marks().IsCut(0), thumbnails.Marks().IsCut(1), thumbnails.Marks().IsCut(2)}; };
        ASSERT_TRUE(ClickRows(*list, {u"b.txt"}));
        ASSERT_TRUE(PressKeys("ctrl+x"));
        EXPECT_EQ(cut(), (std::vector<bool>{false, true, false}));
        Screenshot(list == &TagItems() ? "reference-tag-items-cut" : "reference-category-items-cut");
        ASSERT_TRUE(PressKeys("Escape"));
        EXPECT_EQ(cut(), (std::vector<bool>{false, false, false}));

        ASSERT_TRUE(PressKeys("ctrl+x"));
        EXPECT_EQ(cut(), (std::vector<bool>{false, true, false}));
        ASSERT_TRUE(PumpUntil([op] { return ClipboardOffersItems(op); }, 5));
        // Back into the list's own tag or category: the rows stay, undimmed.
        const uint64_t filled = list->Model().Generation();
        ASSERT_TRUE(PressKeys("ctrl+v"));
        WaitForWorker();
        EXPECT_TRUE(PumpUntil([&] { return cut() == std::vector<bool>{false, false, false}; }, 5));
        // The refill at the paste's end, then the one of the worker's closing broadcast: the next list's cut
        // is not undone by it.
        EXPECT_TRUE(PumpUntil([&] { return list->Model().Generation() >= filled + 2; }, 10));
        EXPECT_EQ(RowNames(*list), (Names{u"a.dat", u"b.txt", u"c.txt"}));
        EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
        Settle(600);
    }
    Stop();
}

// A row opened with a double click is the one the select hint selects again, and a refill keeps it selected;
// the rows of a tag deleted with the Delete key leave its list.
TEST_F(ReferenceListFixture, TheSelectHintAndRefillsKeepTheRowAndADeletedTagsRowsLeave)
{
    StartWithReferences();
    const struct {
        CReferenceListView& list;
        UpdateHint hint;
    } cases[] = {{TagItems(), kHintSelectTagItem}, {CategoryItems(), kHintSelectCategoryItem}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.hint));
        m_opened.clear();
        ASSERT_TRUE(Xdotool(MoveTo(RowPoint(c.list, u"c.txt")) + " sleep 0.2 click --repeat 2 --delay 80 1"));
        ASSERT_TRUE(PumpUntil([&] { return !m_opened.empty(); }, 5));
        c.list.ThumbnailList()->SelectOnly(c.list.Model().Find(u"a.dat"));
        App().BroadcastUpdate(nullptr, c.hint);
        Pump();
        EXPECT_EQ(SelectedNames(c.list), Names{u"c.txt"});
        // A refill from the same tag or category (the worker's end broadcasts one) keeps the row selected.
        c.list.Refill();
        EXPECT_EQ(SelectedNames(c.list), Names{u"c.txt"});
        EXPECT_EQ(c.list.ThumbnailList()->FocusedRow(), c.list.Model().Find(u"c.txt"));
        Settle(600);
    }

    m_prompt->messageResult = IDYES;
    const wxTreeItemId mixed = NodeLabelled(Tags(), "Mixed");
    ASSERT_TRUE(mixed.IsOk());
    ASSERT_TRUE(Xdotool(MoveTo(NodePoint(Tags(), mixed)) + " sleep 0.2 click 1"));
    ASSERT_TRUE(PressKeys("Delete"));
    ASSERT_TRUE(PumpUntil([] { return g_tagStore.FindTag(u"\\Mixed") == nullptr; }, 5));
    EXPECT_TRUE(PumpUntil([] { return TagItems().Model().Count() == 0; }, 5));
    Stop();
}

// Deposits dragged from the deposit list onto a tag or a category become references without Shift; with Shift
// (a move, which would take the deposits away) the drop is refused. The deposits stay either way.
TEST_F(ReferenceListFixture, ShiftDragsOfDepositsOntoTagsAndCategoriesAreRefused)
{
    StartWithReferences();
    Folders().ActivateFolder(u"\\Work\\");
    Deposits().SetMode(ListViewMode::kDetail);
    Pump();
    const struct {
        bool tag;
        bool shift;
        Names referenced;
    } cases[] = {
        {true, true, {}},
        {true, false, {u"b.txt"}},
        {false, true, {}},
        {false, false, {u"b.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag ? "tag" : "category") + (c.shift ? " with Shift" : ""));
        WaitForRunsAndTheirRefills();  // the trees are built anew too
        wxTreeCtrl& tree = c.tag ? static_cast<wxTreeCtrl&>(Tags()) : Categories();
        const wxTreeItemId node = NodeLabelled(tree, c.tag ? "Album" : "L");
        ASSERT_TRUE(node.IsOk());
        wxListCtrl& list = *Deposits().DetailList();
        wxRect cell;
        ASSERT_TRUE(list.GetItemRect(Deposits().Model().Find(u"b.txt"), cell));
        const wxPoint from = list.ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 4, cell.height / 2));
        ASSERT_TRUE(XdotoolSteps(DragSteps(from, tree, node, c.shift)));
        WaitForWorker();
        Settle(300);
        const std::u16string target = c.tag ? u"\\Album" : u"\\L";
        EXPECT_TRUE(PumpUntil([&] { return Referenced(target) == c.referenced; }, 5));
        EXPECT_EQ(Referenced(target), c.referenced);
        EXPECT_TRUE(App().GetArchive().Exists(u"\\Work\\b.txt", 0));
        EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
        Settle(600);
    }
    Stop();
}
