// The tag and category panes in the real frame, on an archive made with the engine and a tag store and category
// tree set as opening an archive leaves them.
#include "AppTestEnvironment.h"

#include <cstdlib>

#include <wx/listctrl.h>

#include "app/editing/DepositEditing.h"
#include "program/archive/ArchiveLifecycle.h"
#include "app/helpers/CurrentPaths.h"
#include "app/worker/WorkerHost.h"
#include "browsers/tags/models/ReferenceRows.h"
#include "browsers/tags/views/CategoryItemView.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/tags/views/CategoryView.h"
#include "browsers/tags/views/TagItemView.h"
#include "browsers/tags/views/TagView.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/volume/ArchiveLayout.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

// Drives the tag and category panes through their views' methods and menu commands and checks the
// result in the engine's own stores. A test starts with StartWithArchive, picks a tree node with
// SelectNode, fills the item list with Refill, marks rows with SelectRows and then acts on them.
// Pastes run on the worker, so WaitForWorker has to come before their result is read. The tag
// store, the category tree and the two current paths are globals that the views and the tests
// share; what the user is told is read from m_prompt.
class TagPanesFixture : public AppFixture {
protected:
    // Sets up four deposits, three tags and a category K with two sub-categories and three
    // references. The tests count on these exact numbers, so a change here moves the expected
    // counts in all of them.
    void StartWithArchive()
    {
        WriteConfig("[Options]\nUILanguage=English\n");
        ASSERT_TRUE(Start());
        ArchiveFileSystem& fs = App().GetArchive();
        ASSERT_TRUE(fs.Create(Utf8ToUtf16((ExternalBase() / "tags.cxa").string()), kDefaultArchiveSize));
        ASSERT_TRUE(fs.CreateFolder(u"\\b\\"));
        for (const char16_t* path : {u"\\x.jpg", u"\\y.txt", u"\\p.jpg", u"\\b\\p.jpg"}) {
            DepositInfo info;
            // The deposit's data is passed as a pointer into this string, so the string has to
            // live until AddFileAt has returned.
            const std::string bytes = "bytes";
            info.data = reinterpret_cast<const uint8_t*>(bytes.data());
            info.size = bytes.size();
            info.attributes = 0x20;
            info.typeName = u"file";
            ASSERT_TRUE(fs.AddFileAt(path, info));
        }
        // Each oddity here serves a test. Two of Holiday's references share the name p.jpg and
        // differ only in folder, gone.jpg has no deposit behind it, and holiday differs from
        // Holiday only in case. Other refers to the same \b\p.jpg as Holiday, so a removal from
        // the wrong tag shows.
        g_tagStore.tags = {{u"Holiday", {{u"\\", u"p.jpg"}, {u"\\b\\", u"p.jpg"}, {u"\\", u"gone.jpg"}}},
                           {u"holiday", {}}, {u"Other", {{u"\\b\\", u"p.jpg"}}}};
        ClearCategories();
        // K is never added by itself: adding a category below it creates it too.
        ASSERT_TRUE(AddCategory(u"\\K\\S1\\"));
        ASSERT_TRUE(AddCategory(u"\\K\\S2\\"));
        // With S1 and S2 these three references give K five children.
        for (auto [folder, name] : {std::pair{u"\\", u"x.jpg"}, std::pair{u"\\", u"y.txt"}, std::pair{u"\\b\\", u"p.jpg"}}) {
            CategoryDeposit reference;
            reference.folderPath = folder;
            reference.name = name;
            ASSERT_TRUE(AddCategoryDeposit(u"\\K\\", name, reference));
        }
        // The stores were filled behind the views' backs; the broadcast makes the panes take up
        // the new contents.
        App().BroadcastUpdate(nullptr, kHintArchiveChanged);
        Pump();
    }
    // The globals outlive the fixture, so tags, categories or current paths left here would leak
    // into the next test.
    void TearDown() override
    {
        g_tagStore.Clear();
        ClearCategories();
        g_currentTagPath.clear();
        g_currentCategoryPath.clear();
        AppFixture::TearDown();
    }

    template <typename View>
    View& ViewOf(BrowserView which)
    {
        auto* view = dynamic_cast<View*>(App().m_broadcast.GetView(which));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // Bounded: a paste of a few references ends at once.
    static void WaitForWorker()
    {
        // The loop gives up silently at the deadline; it is the checks after the call that then
        // fail. Pumping inside it keeps the main thread handling events while the worker runs.
        for (const auto until = WaitDeadline(); App().Worker().IsBusy() && InTime(until);) {
            Pump();
            wxMilliSleep(5);
        }
        // One more round handles what was posted between the loop's last Pump and the worker
        // turning idle.
        Pump();
    }
    // Detail mode with the rows `pick` chooses selected.
    static void SelectRows(CReferenceListView& view, const std::function<bool(const DepositRow&)>& pick)
    {
        // The mode comes first because the selection is made on the detail list's own items.
        view.SetMode(ListViewMode::kDetail);
        // A row's index in the model is also its item index in the list control. The loop only
        // adds to the selection: rows that pick rejects are not deselected.
        for (size_t i = 0; i < view.Model().Count(); ++i)
            if (pick(view.Model().At(i)))
                view.DetailList()->SetItemState(long(i), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // Looks only at the nodes directly below the root, so K can be found but S1 cannot. The label
    // is compared exactly, which keeps Holiday and holiday apart.
    static void SelectNode(CLabelTreeCtrl& tree, const wxString& label)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie); item.IsOk();
             item = tree.GetNextChild(tree.GetRootItem(), cookie))
            if (tree.GetItemText(item) == label) {
                tree.SelectItem(item);
                return;
            }
        // This does not end the test, which goes on with the node selected before.
        ADD_FAILURE() << "no node " << label;
    }
    void Screenshot(const std::string& name)
    {
        // Without the variable no picture is taken, so ordinary runs need neither the wait nor the
        // capture tool.
        const char* folder = std::getenv("COFRIX_SCREENSHOTS");
        if (!folder) return;
        // Thirty rounds with 10 ms of sleep give the windows at least 300 ms to paint before the
        // capture.
        for (int i = 0; i < 30; ++i) {
            wxTheApp->Yield(true);
            Pump();
            wxMilliSleep(10);
        }
        const std::string command = std::string("import -window root '") + folder + "/" + name + ".png'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
};

}  // namespace

TEST_F(TagPanesFixture, TagItemListShowsTheTreesTagAndRemovesExactPairs)
{
    StartWithArchive();
    CTagView& tags = ViewOf<CTagView>(BrowserView::Tag);
    // Root, then the tags in collation order; Holiday and holiday side by side.
    EXPECT_EQ(tags.GetCount(), 4u);
    SelectNode(tags, "Holiday");
    CTagItemView& items = ViewOf<CTagItemView>(BrowserView::TagItem);
    items.Refill();
    // Holiday has three references: the two p.jpg become rows and gone.jpg is only counted as
    // missing.
    ASSERT_EQ(items.Model().Count(), 2u);
    EXPECT_EQ(items.MissingReferences(), 1u);

    // Another tag is current; the list still shows Holiday, and Remove takes exactly the chosen pair from it.
    SetCurrentTagPath(u"\\Other\\");
    // The answer has to be in place before RemoveSelected, which gets it from the prompt during
    // the call.
    m_prompt->messageResult = IDYES;
    // Both rows are named p.jpg, so only the folder tells which of them is meant.
    SelectRows(items, [](const DepositRow& row) { return row.folder == u"\\b\\"; });
    items.RemoveSelected();
    Pump();
    const Tag* holiday = g_tagStore.FindTag(u"\\Holiday");
    // Three less the one removed: the root's p.jpg and gone.jpg, which stays although it has no
    // row.
    ASSERT_EQ(holiday->items.size(), 2u);
    EXPECT_EQ(holiday->items[0].folderPath, u"\\");
    EXPECT_EQ(holiday->items[1].depositName, u"gone.jpg");
    // Other is current and holds the very pair that was removed, so its count shows that the
    // removal followed the tree's selection and not the current path.
    EXPECT_EQ(g_tagStore.FindTag(u"\\Other")->items.size(), 1u);
    // The tree kept its selection through the rebuild, so the list shows what is left.
    Pump();
    // Two references are left, but gone.jpg still gives no row.
    EXPECT_EQ(items.Model().Count(), 1u);
    Screenshot("tag-panes");
}

// A renamed tag or category (or one above the current category) stays selected in its tree, and stays current
// when it was, under its new name: the rebuild kept both by the old path.
TEST_F(TagPanesFixture, RenamedNodesStaySelectedAndCurrent)
{
    StartWithArchive();
    CTagView& tags = ViewOf<CTagView>(BrowserView::Tag);
    CCategoryView& categories = ViewOf<CCategoryView>(BrowserView::Category);
    const struct {
        CLabelTreeCtrl& tree;
        std::u16string& current;
        std::u16string currentBefore;
        wxString node;
        std::u16string newName, selectedAfter, currentAfter;
    } cases[] = {
        {tags, g_currentTagPath, u"\\Other\\", "Other", u"Trip", u"\\Trip\\", u"\\Trip\\"},
        {categories, g_currentCategoryPath, u"\\K\\S1\\", "K", u"L", u"\\L\\", u"\\L\\S1\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.utf8_string());
        c.current = c.currentBefore;
        App().BroadcastUpdate(nullptr, kHintArchiveChanged);
        Pump();
        SelectNode(c.tree, c.node);
        // The answer is queued first because the rename command asks for the new name while
        // ProcessEvent is still running.
        m_prompt->answers.push_back({IDOK, ToWx(c.newName)});
        wxCommandEvent rename(wxEVT_MENU, ID_RENAME);
        c.tree.GetEventHandler()->ProcessEvent(rename);
        Pump();
        Pump();
        EXPECT_EQ(Utf16ToUtf8(c.tree.SelectedPath()), Utf16ToUtf8(c.selectedAfter));
        EXPECT_EQ(Utf16ToUtf8(c.current), Utf16ToUtf8(c.currentAfter));
    }
    // Both renames went through without a refusal or any other message.
    EXPECT_TRUE(m_prompt->Messages().empty());
    // The tag item list still shows the current tag's references.
    CTagItemView& items = ViewOf<CTagItemView>(BrowserView::TagItem);
    items.Refill();
    // Trip, once Other, still has its single reference \b\p.jpg.
    EXPECT_EQ(items.Model().Count(), 1u);
}

TEST_F(TagPanesFixture, CategoryItemsWithSubcategoriesAndRefusals)
{
    StartWithArchive();
    SetCurrentCategoryPath(u"\\K\\");
    CCategoryItemView& items = ViewOf<CCategoryItemView>(BrowserView::CategoryItem);
    items.Refill();
    // Two sub-categories and three references; all three references have a deposit in the archive.
    ASSERT_EQ(items.Model().Count(), 5u);

    // Only sub-category rows selected: extract starts nothing.
    SelectRows(items, [](const DepositRow& row) { return (row.attributes & 0x40) != 0; });
    // Sub-category rows yield no deposit paths, which leaves the extraction without anything to
    // hand to the worker.
    EXPECT_TRUE(items.SelectedDepositPaths().empty());
    items.ExtractSelected();
    EXPECT_FALSE(App().Worker().IsBusy());

    // A rename onto a reference's name is refused with its message; the reference keeps its key.
    CCategoryView& tree = ViewOf<CCategoryView>(BrowserView::Category);
    // Sub-categories and references below one parent share their names, so x.jpg is already taken
    // in K.
    EXPECT_FALSE(tree.RenameCategory(u"\\K\\S1\\", u"x.jpg"));
    ASSERT_FALSE(m_prompt->Messages().empty());
    EXPECT_TRUE(CategoryDepositExists(u"\\K\\x.jpg"));
    EXPECT_TRUE(CategoryExists(u"\\K\\S1"));

    // Paste without a current category asks for one and starts nothing.
    g_currentCategoryPath.clear();
    // The refused rename has already left a message, so the paste is measured by the increase and
    // not by the total.
    const size_t before = m_prompt->Messages().size();
    items.Paste();
    EXPECT_EQ(m_prompt->Messages().size(), before + 1);
    EXPECT_FALSE(App().Worker().IsBusy());
    Screenshot("category-panes");
}

TEST_F(TagPanesFixture, CopiedTagItemsPasteIntoTheCurrentTagAndACutWaitsForThePaste)
{
    StartWithArchive();
    CTagView& tags = ViewOf<CTagView>(BrowserView::Tag);
    CTagItemView& items = ViewOf<CTagItemView>(BrowserView::TagItem);

    SelectNode(tags, "Other");
    items.Refill();
    SelectRows(items, [](const DepositRow&) { return true; });
    // True makes this a cut, false a plain copy.
    items.Copy(true);
    // The cut keeps its references until a paste took them.
    EXPECT_EQ(g_tagStore.FindTag(u"\\Other")->items.size(), 1u);

    // The target differs from Holiday only in case; a lookup that ignored case could put the
    // reference into the wrong tag.
    SetCurrentTagPath(u"\\holiday\\");
    items.Paste();
    WaitForWorker();
    ASSERT_EQ(g_tagStore.FindTag(u"\\holiday")->items.size(), 1u);
    EXPECT_EQ(g_tagStore.FindTag(u"\\holiday")->items[0].folderPath, u"\\b\\");
    // Only now, with the paste done, has the cut reference left its source.
    EXPECT_TRUE(g_tagStore.FindTag(u"\\Other")->items.empty());

    // A transfer of an archive since closed is refused with its message.
    SelectNode(tags, "Holiday");
    items.Refill();
    SelectRows(items, [](const DepositRow&) { return true; });
    items.Copy(false);
    // Only the transfer host is told of the closing. The archive and the tags stay usable, so the
    // refusal can come only from the outdated transfer.
    App().Editing().Host().OnArchiveClosed();
    const size_t before = m_prompt->Messages().size();
    SetCurrentTagPath(u"\\Other\\");
    items.Paste();
    WaitForWorker();
    // Other was emptied by the cut above, so anything in it now would have come from the refused
    // paste.
    EXPECT_TRUE(g_tagStore.FindTag(u"\\Other")->items.empty());
    EXPECT_EQ(m_prompt->Messages().size(), before + 1);

    // A category copied from the tree arrives whole in another category.
    ASSERT_TRUE(AddCategory(u"\\L\\"));
    CCategoryView& categories = ViewOf<CCategoryView>(BrowserView::Category);
    // L was added directly to the category tree, so the pane has to be rebuilt to include it.
    categories.Rebuild();
    SelectNode(categories, "K");
    categories.Copy(false);
    SetCurrentCategoryPath(u"\\L\\");
    categories.Paste();
    WaitForWorker();
    // K arrives below L with its sub-categories and references, and as a copy it also stays where
    // it was.
    EXPECT_TRUE(CategoryExists(u"\\L\\K\\S2"));
    EXPECT_TRUE(CategoryDepositExists(u"\\L\\K\\x.jpg"));
    EXPECT_TRUE(CategoryExists(u"\\K\\S1"));
}

TEST_F(TagPanesFixture, CutItemsPastedBackIntoTheirOwnTagOrCategoryStay)
{
    StartWithArchive();
    CTagView& tags = ViewOf<CTagView>(BrowserView::Tag);
    CTagItemView& tagItems = ViewOf<CTagItemView>(BrowserView::TagItem);
    CCategoryItemView& categoryItems = ViewOf<CCategoryItemView>(BrowserView::CategoryItem);
    SelectNode(tags, "Holiday");
    tagItems.Refill();
    SetCurrentCategoryPath(u"\\K\\");
    categoryItems.Refill();
    // One shape for both panes: make the items' own place current, paste there, and count what the
    // store holds.
    struct Case {
        const char* name;
        CReferenceListView& list;
        std::function<void()> makeCurrent, paste;
        std::function<size_t()> count;
    } cases[] = {
        {"tag", tagItems, [] { SetCurrentTagPath(u"\\Holiday\\"); }, [&] { tagItems.Paste(); },
         [] { return g_tagStore.FindTag(u"\\Holiday")->items.size(); }},
        {"category", categoryItems, [] { SetCurrentCategoryPath(u"\\K\\"); }, [&] { categoryItems.Paste(); },
         [] {
             std::vector<CategoryItemNode*> children;
             // A listing that fails counts as zero, which cannot match the count expected for K.
             return ListCategoryChildren(u"\\K", children) ? children.size() : size_t(0);
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = c.count();
        // Leaves S1 and S2 out, so only references are cut: three in K, and the two rows shown for
        // Holiday.
        SelectRows(c.list, [](const DepositRow& row) { return !(row.attributes & kSubCategoryRow); });
        ASSERT_GE(c.list.SelectedRows().size(), 2u);
        c.list.Copy(true);
        c.makeCurrent();
        c.paste();
        WaitForWorker();
        // The count stays at three for Holiday and five for K. Had the paste still removed the cut
        // items from their source, Holiday would drop to one and K to two.
        EXPECT_EQ(c.count(), before) << "the paste into the items' own place removed them";
    }
    // Into an empty tag: the first arrives, the second's name is taken by then. Only the one that moved
    // leaves Holiday.
    g_tagStore.tags.push_back({u"Fresh", {}});
    // The tree still has Holiday selected, so these are its two p.jpg rows, which compete for one
    // name in Fresh.
    SelectRows(tagItems, [](const DepositRow&) { return true; });
    tagItems.Copy(true);
    SetCurrentTagPath(u"\\Fresh\\");
    tagItems.Paste();
    WaitForWorker();
    ASSERT_EQ(g_tagStore.FindTag(u"\\Fresh")->items.size(), 1u);
    // Which of the two arrived is not assumed; the reference is copied so that the loop below can
    // look for it in Holiday.
    const TagItem moved = g_tagStore.FindTag(u"\\Fresh")->items[0];
    const std::vector<TagItem>& left = g_tagStore.FindTag(u"\\Holiday")->items;
    // Three less the one that moved: the other p.jpg, whose name was taken, and gone.jpg, which
    // was never selected.
    EXPECT_EQ(left.size(), 2u);
    for (const TagItem& item : left) EXPECT_FALSE(item.Equals(moved));
}

TEST_F(TagPanesFixture, PastesWithoutATargetOrIntoThemselvesSayWhy)
{
    StartWithArchive();
    // Nothing is current before the user makes a tag or category current.
    EXPECT_TRUE(g_currentTagPath.empty());
    EXPECT_TRUE(g_currentCategoryPath.empty());
    CTagView& tags = ViewOf<CTagView>(BrowserView::Tag);
    CTagItemView& items = ViewOf<CTagItemView>(BrowserView::TagItem);
    CCategoryView& categories = ViewOf<CCategoryView>(BrowserView::Category);
    const auto copyTagItems = [&] {
        SelectNode(tags, "Holiday");
        items.Refill();
        SelectRows(items, [](const DepositRow&) { return true; });
        items.Copy(false);
    };
    const auto copyCategory = [&] {
        SelectNode(categories, "K");
        categories.Copy(false);
    };
    // The order matters: the first case needs the current tag path still empty, and the second one
    // sets it.
    const struct {
        const char* what;
        std::function<void()> run;
        uint32_t message;
    } cases[] = {
        {"no current tag", [&] { copyTagItems(); items.Paste(); }, IDS_NO_CURRENT_TAG},
        {"a current tag deleted since", [&] {
             copyTagItems();
             SetCurrentTagPath(u"\\Other\\");
             // The current path still names Other after this, so the paste has to find out that
             // the tag itself is gone.
             g_tagStore.RemoveTag(u"\\Other");
             items.Paste();
         }, IDS_NO_CURRENT_TAG},
        {"a category into one below it", [&] {
             copyCategory();
             // S1 lies inside the copied K, so the paste would put K below itself.
             SetCurrentCategoryPath(u"\\K\\S1\\");
             categories.Paste();
         }, IDS_CATEGORY_NOT_PASTED_THERE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = m_prompt->Messages().size();
        c.run();
        WaitForWorker();
        // Exactly one more message: the refusal is neither silent nor repeated.
        ASSERT_EQ(m_prompt->Messages().size(), before + 1);
        EXPECT_EQ(m_prompt->Messages().back(), LoadResString(c.message));
    }
    EXPECT_FALSE(CategoryExists(u"\\K\\S1\\K"));
    EXPECT_EQ(g_tagStore.FindTag(u"\\Holiday")->items.size(), 3u);
    // The next archive starts with nothing current.
    SetCurrentTagPath(u"\\Holiday\\");
    ASSERT_TRUE(App().Archives().CloseArchive());
    EXPECT_TRUE(g_currentTagPath.empty());
    EXPECT_TRUE(g_currentCategoryPath.empty());
}

TEST_F(TagPanesFixture, ClosingTheArchiveDropsItsLiveTransfer)
{
    StartWithArchive();
    CTagView& tags = ViewOf<CTagView>(BrowserView::Tag);
    CTagItemView& items = ViewOf<CTagItemView>(BrowserView::TagItem);
    SelectNode(tags, "Holiday");
    items.Refill();
    SelectRows(items, [](const DepositRow&) { return true; });
    items.Copy(false);
    // Copying opens a live transfer, recognised by a nonce that is not empty; without this check
    // the one after closing would prove little.
    EXPECT_FALSE(App().Editing().Host().LiveTransferNonce().empty());
    ASSERT_TRUE(App().Archives().CloseArchive());
    EXPECT_TRUE(App().Editing().Host().LiveTransferNonce().empty());
    // The list is emptied by the closing itself; the test calls neither Refill nor Pump in
    // between.
    EXPECT_EQ(items.Model().Count(), 0u);
}
