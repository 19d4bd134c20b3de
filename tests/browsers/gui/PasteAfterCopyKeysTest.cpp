// Ctrl+C in the deposit list, then at once the context menu of the tag or category tree: its Paste is offered and
// pastes, sent as a user sends them (xdotool) into the real windows, under a window manager. A copy of text or of
// a picture after it ends that offer at once.
#include "DesktopPanesFixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include <wx/clipbrd.h>
#include <wx/docview.h>
#include <wx/treectrl.h>

#include "app/editing/DepositEditing.h"
#include "app/helpers/CurrentPaths.h"
#include "app/settings/AppSettings.h"
#include "app/worker/WorkerHost.h"
#include "app/worker/WorkerOperation.h"
#include "browsers/output/wx/OutputWnd.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/views/DepositDetailList.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "imaging/PictureSelection.h"
#include "program/pictures/PelioDocument.h"
#include "resources/resource.h"

namespace {

using PasteAfterCopyKeysFixture = DesktopPanesFixture;

wxTreeItemId TreeNodeLabelled(wxTreeCtrl& tree, const wxString& label)
{
    for (wxTreeItemId item = tree.GetFirstVisibleItem(); item.IsOk(); item = tree.GetNextVisible(item))
        if (tree.GetItemText(item) == label) return item;
    return {};
}

std::string PointerTo(const wxPoint& at) { return "mousemove " + std::to_string(at.x) + " " + std::to_string(at.y); }

std::string MoveToNode(wxTreeCtrl& tree, const wxTreeItemId& item)
{
    wxRect box;
    EXPECT_TRUE(tree.GetBoundingRect(item, box, true));
    return PointerTo(tree.ClientToScreen(wxPoint(box.x + box.width / 2, box.y + box.height / 2)));
}

}  // namespace

// The pane's menu was built with Paste disabled until a background answer of the clipboard arrived, so the first
// menu after the copy could not paste. The copy is followed by the right-click with no wait for anything.
TEST_F(PasteAfterCopyKeysFixture, PasteIsOfferedInTheFirstMenuAfterCtrlC)
{
    ASSERT_NO_FATAL_FAILURE(StartInHoliday(ListViewMode::kDetail));
    g_tagStore.tags.push_back({u"Trip", {}});
    ASSERT_TRUE(AddCategory(u"\\Places\\"));
    SetCurrentCategoryPath(u"\\Places\\");
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    Pump();

    auto* tags = dynamic_cast<wxTreeCtrl*>(App().m_broadcast.GetView(BrowserView::Tag));
    auto* categories = dynamic_cast<wxTreeCtrl*>(App().m_broadcast.GetView(BrowserView::Category));
    ASSERT_NE(tags, nullptr);
    ASSERT_NE(categories, nullptr);
    const struct {
        const char* pane;
        wxTreeCtrl* tree;
        const char* node;
        const char16_t* photo;
        std::function<int64_t()> references;
    } cases[] = {
        {"tag", tags, "Trip", u"photo0.png",
         [] { const Tag* trip = g_tagStore.FindTag(u"\\Trip"); return trip ? int64_t(trip->items.size()) : -1; }},
        {"category", categories, "Places", u"photo1.png", [] { return CountCategoryDeposits(u"\\Places\\"); }},
    };
    wxListCtrl& list = *Deposits().DetailList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        const wxTreeItemId node = TreeNodeLabelled(*c.tree, c.node);
        ASSERT_TRUE(node.IsOk());
        wxRect cell;
        ASSERT_TRUE(list.GetItemRect(Deposits().Model().Find(c.photo), cell));
        // Paste disabled leaves the menu open on "p": Escape then closes it.
        ASSERT_TRUE(Xdotool(PointerTo(list.ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 4, cell.height / 2))) +
                            " sleep 0.2 click 1 sleep 0.2 key ctrl+c " + MoveToNode(*c.tree, node) +
                            " sleep 0.3 click 3 sleep 0.5 key p sleep 0.3 key Escape"));
        EXPECT_TRUE(PumpUntil([&] { return c.references() == 1; }, 5)) << c.references();
    }
    Screenshot("paste-after-ctrl-c");
    Stop();
}

// The output pane's text copy and the picture tab's copy replace the deposits copied before them: no Paste that
// takes deposits is offered right after them (before the clipboard's next answer in the background), and the
// deposit Paste adds nothing.
TEST_F(PasteAfterCopyKeysFixture, TextAndPictureCopiesEndTheOfferOfCopiedDeposits)
{
    ASSERT_NO_FATAL_FAILURE(StartInHoliday());
    const size_t rows = Deposits().Model().Count();
    COutputList* output = Frame().GetOutputWnd()->GetList(COutputWnd::kFindDepositTab);
    ASSERT_GE(Frame().GetOutputWnd()->AddFindDepositResult(u"\\Holiday\\", u"photo1.png", u"\\Holiday\\photo1.png"), 0);
    App().Settings().m_bOpenInNewWnd = 0;
    auto* picture = wxDynamicCast(App().OpenDeposit(u"\\Holiday\\photo0.png"), CPelioDocument);
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(SelectionAddRect(*picture->Model().GetPicture(), PictureBox{2, 2, 20, 20}));  // Copy takes a selection
    wxWindow* tab = picture->GetFirstView()->GetFrame();
    const struct {
        const char* copy;
        wxWindow* focus;
        std::function<void()> run;
        wxDataFormat holds;
    } cases[] = {
        {"output text", output, [&] {
             output->SetSelection(0);
             wxCommandEvent copy(wxEVT_MENU, ID_EDIT_COPY);
             copy.SetEventObject(output);
             output->ProcessWindowEvent(copy);
         }, wxDF_UNICODETEXT},
        {"picture", tab, [&] { Command(ID_EDIT_COPY); }, wxDF_BITMAP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        c.focus->SetFocus();
        Settle();
        ASSERT_TRUE(App().Editing().CopyToClipboard(kSourceDepositList, u"\\Holiday", {u"\\Holiday\\photo2.png"}, false));
        ASSERT_TRUE(App().Editing().CanPaste());
        // No event is handled between the copy and the questions.
        c.run();
        EXPECT_FALSE(App().Editing().CanPaste());
        EXPECT_FALSE(ClipboardOffersItems(kOpPasteTags));
        EXPECT_FALSE(ClipboardOffersItems(kOpPasteCategories));
        {
            wxClipboardLocker locker;
            ASSERT_FALSE(!locker);
            EXPECT_TRUE(wxTheClipboard->IsSupported(c.holds));
        }
        Command(ID_EDIT_PASTE);
        EXPECT_TRUE(PumpUntil([] { return !App().Worker().IsBusy(); })) << "the worker is still busy";
        App().BroadcastUpdate(nullptr, kHintArchiveChanged);
        Settle();
        EXPECT_EQ(Deposits().Model().Count(), rows);
    }
    Stop();
}

// The menus' first look at the clipboard, in a program that has not looked before: the test above alone in a
// process of its own (in the whole suite an earlier test may have looked already).
TEST(PasteAfterCopyKeys, FirstLookOfAFreshProgram)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status = std::system(("'" + self +
                                    "' --gtest_brief=1 --gtest_filter=PasteAfterCopyKeysFixture.*").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
