// The frame's own items driven by real input under a window manager: the ribbon's Status Bar button, the
// rename dialog of a tag, the roots' context menus and where the frame's message boxes appear.
#include "DesktopPanesFixture.h"

#include <algorithm>
#include <cstdio>

#include <wx/ribbon/page.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "app/helpers/MediaKinds.h"
#include "app/settings/AppSettings.h"
#include "app/tags/CategoryEdits.h"
#include "app/tags/TagEdits.h"
#include "browsers/tags/views/CategoryView.h"
#include "browsers/tags/views/TagView.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "platform/wx/InputDlg.h"
#include "platform/wx/RibbonBuilder.h"
#include "platform/wx/RibbonCommandBar.h"
#include "program/frame/ProgressStatusBar.h"
#include "resources/resource.h"

namespace {

// Sends real mouse and key events to the running frame through xdotool and checks what the program
// makes of them. A test starts the program with StartOnDesktop, finds its target through
// ShownBarOf or NodeOf, and ClickAt turns that target's point into screen pixels. The effect
// arrives later through the event loop, so results are awaited with PumpUntil, and Stop ends the
// test. Where a modal dialog or message box holds up the test body, a timer started beforehand
// does the looking and closing.
class FrameInputFixture : public DesktopPanesFixture {
protected:
    // The program with the fixture's archive in `place`, holding the display's focus.
    void StartOnDesktop(const wxRect& place = wxRect(0, 0, 1200, 900))
    {
        StartWithArchive();
        Frame().SetSize(place);
        ASSERT_TRUE(ActivateWindow(Frame()));
    }
    // `client` is in the window's own coordinates. `then` joins the same xdotool command line, so
    // a key for a context menu needs no further step of the test: button "3" with "key m" ends in
    // "click 3 sleep 0.4 key m".
    static bool ClickAt(wxWindow& window, const wxPoint& client, const std::string& button = "1",
                        const std::string& then = "")
    {
        const wxPoint at = window.ClientToScreen(client);
        return Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.2 click " +
                       button + (then.empty() ? "" : " sleep 0.4 " + then));
    }
    static wxPoint Middle(const wxRect& box) { return wxPoint(box.x + box.width / 2, box.y + box.height / 2); }
    // The ribbon's button bar holding the command, its page brought forward and shown; null when none holds it.
    CRibbonCommandBar* ShownBarOf(int command)
    {
        CRibbonCommandBar* bar = nullptr;
        // The loop doesn't stop at a match, so the last bar holding the command wins.
        for (CRibbonCommandBar* each : Frame().GetRibbon()->GetCommandBars())
            if (each->FindCommand(command)) bar = each;
        // With no bar found this walk ends at once with a null page, so the one test below covers
        // both an unknown command and a bar that stands on no page.
        wxWindow* page = bar;
        while (page && !dynamic_cast<wxRibbonPage*>(page)) page = page->GetParent();
        if (!page) return nullptr;
        CRibbonBar& tabs = *Frame().GetRibbon()->GetRibbonBar();
        // The ribbon bar activates pages by index, so the page's position is searched; an index
        // equal to the page count means it isn't there.
        size_t index = 0;
        while (index < tabs.GetPageCount() && tabs.GetPage(int(index)) != page) ++index;
        if (index == tabs.GetPageCount()) return nullptr;
        tabs.SetActivePage(index);
        // A click on a bar that isn't on the screen yet would land on whatever is shown there, so
        // the bar is handed out only once it is visible.
        return PumpUntil([&] { return bar->IsShownOnScreen(); }, 5) ? bar : nullptr;
    }
    // The node labelled `label` of a tree (the first one in view).
    static wxTreeItemId NodeOf(wxTreeCtrl& tree, const wxString& label)
    {
        // Items under a collapsed parent are passed over, so an invalid id can mean hidden as well
        // as absent.
        for (wxTreeItemId item = tree.GetFirstVisibleItem(); item.IsOk(); item = tree.GetNextVisible(item))
            if (tree.GetItemText(item) == label) return item;
        return {};
    }
    static wxPoint NodePoint(wxTreeCtrl& tree, const wxTreeItemId& item)
    {
        wxRect box;
        // `true` asks for the box of the label's text alone, so the middle falls on the text and
        // not on the empty rest of the row.
        EXPECT_TRUE(tree.GetBoundingRect(item, box, true));
        return Middle(box);
    }
};

// What a command line prints.
std::string Output(const std::string& command)
{
    // Stays empty when the command can't be started. Only standard output is collected, and the
    // call blocks until the command ends.
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    return text;
}

// One value of xdotool's `--shell` output ("X=12").
int ShellValue(const std::string& text, const std::string& name)
{
    // The newline keeps a name from matching the tail of a longer one; the first line has none
    // before it, hence the separate prefix test. In "WINDOW=7\nX=12", "\nX=" is found at 8, so the
    // name starts at 9 and the number at 11.
    const size_t at = text.find("\n" + name + "=");
    const size_t start = at == std::string::npos ? (text.rfind(name + "=", 0) == 0 ? 0 : std::string::npos) : at + 1;
    // -1 stands for a missing name. atoi stops at the line's end, so the lines after it don't
    // matter.
    return start == std::string::npos ? -1 : std::atoi(text.c_str() + start + name.size() + 1);
}

}  // namespace

// The Status Bar button on the View tab hides and shows the status bar, its check mark following it.
TEST_F(FrameInputFixture, StatusBarButtonOnTheViewTabTogglesTheStatusBar)
{
    // Wide enough that no panel of the tab folds into a drop-down.
    StartOnDesktop(wxRect(0, 0, 1600, 1000));
    CRibbonHost& ribbon = *Frame().GetRibbon();
    CRibbonCommandBar* bar = ShownBarOf(ID_VIEW_STATUS_BAR);
    ASSERT_NE(bar, nullptr);

    wxStatusBar& status = *Frame().GetProgressStatusBar();
    const int buttonId = bar->FindCommand(ID_VIEW_STATUS_BAR)->buttonId;
    // Hidden comes first, so the test relies on the status bar being shown at the start; the
    // second click brings it back.
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(ClickAt(*bar, Middle(bar->GetItemRect(buttonId))));
        EXPECT_TRUE(PumpUntil([&] { return status.IsShown() == shown; }, 5));
        // Refreshes the check marks now, so the next line doesn't depend on when the ribbon would
        // do so by itself.
        ribbon.UpdateRibbonCommandUI();
        EXPECT_EQ(bar->FindCommand(ID_VIEW_STATUS_BAR)->checked, shown);
    }
    Stop();
}

// A real click on Show XMP shows the sidecar in the deposit list at once, and its tick follows with the
// highlight: its glyph then looks as the checked Status Bar's does, the pointer away from both.
TEST_F(FrameInputFixture, ShowKindButtonTicksAndRefillsTheListAtOnce)
{
    StartOnDesktop(wxRect(0, 0, 1600, 1000));
    AddDeposit(u"\\notes.xmp", "<x/>", {});
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    // The list must have rows before the check that notes.xmp isn't among them; an empty list
    // would pass it for nothing.
    ASSERT_TRUE(PumpUntil([&] { return !RowNames().empty(); }, 10));
    const auto listed = [&] {
        const std::vector<std::u16string> names = RowNames();
        return std::find(names.begin(), names.end(), u"notes.xmp") != names.end();
    };
    // The kind has to start switched off, or the row's appearance after the click would prove
    // nothing.
    ASSERT_EQ(App().Settings().m_showKinds[kKindXmp], 0);
    ASSERT_FALSE(listed());
    CRibbonCommandBar* bar = ShownBarOf(ID_SHOW_XMP);
    ASSERT_NE(bar, nullptr);

    const wxRect xmp = bar->GetItemRect(bar->FindCommand(ID_SHOW_XMP)->buttonId);
    ASSERT_TRUE(ClickAt(*bar, Middle(xmp)));
    EXPECT_TRUE(PumpUntil([&] { return App().Settings().m_showKinds[kKindXmp] == 1; }, 5));
    EXPECT_TRUE(PumpUntil(listed, 5));
    // Under the pointer the button would be drawn with its hover highlight and could not match the
    // other one pixel for pixel.
    ASSERT_TRUE(Xdotool("mousemove 5 700"));
    Settle(500);
    // Both glyphs are read off the screen after this call, so both buttons must stand on the page
    // it brings forward.
    CRibbonCommandBar* statusBar = ShownBarOf(ID_VIEW_STATUS_BAR);
    ASSERT_NE(statusBar, nullptr);
    const wxRect status = statusBar->GetItemRect(statusBar->FindCommand(ID_VIEW_STATUS_BAR)->buttonId);
    // Cuts a square as wide as the button is high from its left end: a button of 80x22 gives 22x22
    // pixels. The labels differ, so they must stay out of the picture.
    const auto glyph = [](wxWindow& window, const wxRect& box, const std::string& file) {
        const wxPoint at = window.ClientToScreen(box.GetPosition());
        const std::string crop = std::to_string(box.height) + "x" + std::to_string(box.height) + "+" +
                                 std::to_string(at.x) + "+" + std::to_string(at.y);
        return std::system(("import -window root -crop " + crop + " +repage " + file).c_str()) == 0;
    };
    const std::string dir = ExternalBase().string();
    ASSERT_TRUE(glyph(*bar, xmp, dir + "/xmp.png"));
    ASSERT_TRUE(glyph(*statusBar, status, dir + "/status.png"));
    // compare exits with 0 only when the pictures match; a difference or an unreadable file gives
    // another code. It prints the count of differing pixels to stderr, which is dropped.
    EXPECT_EQ(std::system(("compare -metric AE '" + dir + "/xmp.png' '" + dir + "/status.png' null: 2>/dev/null").c_str()), 0);
    Stop();
}

// A name being edited in place is kept, as by Enter, when a ribbon button is clicked, in the thumbnails and in
// the Detail table.
TEST_F(FrameInputFixture, ARibbonClickEndsTheNameEditKeepingTheTypedName)
{
    StartOnDesktop(wxRect(0, 0, 1600, 1000));
    Deposits().ActivateRow(0);  // Holiday
    Pump();
    CRibbonCommandBar* bar = ShownBarOf(ID_VIEW_STATUS_BAR);
    ASSERT_NE(bar, nullptr);
    const wxPoint button = Middle(bar->GetItemRect(bar->FindCommand(ID_VIEW_STATUS_BAR)->buttonId));
    ArchiveFileSystem& fs = App().GetArchive();
    // Each case has its own photo, because the first one has already renamed photo1.png by the
    // time the second runs.
    const struct {
        ListViewMode mode;
        std::u16string from, to;
    } cases[] = {
        {ListViewMode::kLargeThumb, u"photo1.png", u"clicked.png"},
        {ListViewMode::kDetail, u"photo2.png", u"detail clicked.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.to));
        Deposits().SetMode(c.mode);
        Pump();
        Deposits().SelectRow(Deposits().Model().Find(c.from));
        wxWindow* list = c.mode == ListViewMode::kDetail ? static_cast<wxWindow*>(Deposits().DetailList())
                                                         : Deposits().ThumbnailList();
        list->SetFocus();
        // F2 goes to whatever holds the focus, so the list must have it before the key is sent.
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == list; }, 5));
        ASSERT_TRUE(PressKeys("F2"));
        // A focused text field is the sign that the edit has opened; text typed earlier would go
        // to the list.
        ASSERT_TRUE(PumpUntil([] { return dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()) != nullptr; }, 5));
        ASSERT_TRUE(TypeText(Utf16ToUtf8(c.to)));
        ASSERT_TRUE(ClickAt(*bar, button));
        EXPECT_TRUE(PumpUntil([&] { return fs.Exists(u"\\Holiday\\" + c.to, 0); }, 5));
        // The old name must be gone too, which tells a rename from a copy.
        EXPECT_FALSE(fs.Exists(u"\\Holiday\\" + c.from, 0));
        // The field must have lost the focus before the next case, whose own wait for a text field
        // would otherwise be met by this one.
        EXPECT_TRUE(PumpUntil([] { return !dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()); }, 5));
    }
    Screenshot("ribbon-click-ended-edit");
    Stop();
}

// F2 edits a tag's and a category's name in place; Enter renames it.
TEST_F(FrameInputFixture, F2RenamesInTheTagAndCategoryTrees)
{
    StartOnDesktop();
    AddNewTag(g_tagStore, u"Summer trip");
    AddNewCategory(u"\\", u"Family");
    // The tag and the category were added behind the views' backs; these broadcasts make the trees
    // show them.
    App().BroadcastUpdate(nullptr, kHintTagsChanged);
    App().BroadcastUpdate(nullptr, kHintCategoriesChanged);
    auto* tags = dynamic_cast<CTagView*>(App().m_broadcast.GetView(BrowserView::Tag));
    auto* categories = dynamic_cast<CCategoryView*>(App().m_broadcast.GetView(BrowserView::Category));
    ASSERT_NE(tags, nullptr);
    ASSERT_NE(categories, nullptr);
    const struct {
        wxTreeCtrl* tree;
        wxString from;
        std::string to;
    } cases[] = {{tags, "Summer trip", "Winter trip"}, {categories, "Family", "Friends"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        ASSERT_TRUE(PumpUntil([&] { return NodeOf(*c.tree, c.from).IsOk(); }, 5));
        c.tree->SelectItem(NodeOf(*c.tree, c.from));
        c.tree->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == c.tree; }, 5));
        ASSERT_TRUE(PressKeys("F2"));
        ASSERT_TRUE(PumpUntil([] { return dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()) != nullptr; }, 5));
        ASSERT_TRUE(TypeText(c.to));
        ASSERT_TRUE(PressKeys("Return"));
        EXPECT_TRUE(PumpUntil([&] { return NodeOf(*c.tree, wxString::FromUTF8(c.to)).IsOk(); }, 5));
    }
    // The node's label alone could come from the edit field; the store shows that the tag itself
    // was renamed.
    EXPECT_NE(g_tagStore.FindTag(u"\\Winter trip"), nullptr);
    Stop();
}

// The tag's Rename dialog, opened from the context menu, starts with the tag's name; neither root offers
// Delete or Rename in its context menu.
TEST_F(FrameInputFixture, TagRenameStartsWithTheOldNameAndRootsOfferNeitherDeleteNorRename)
{
    m_dialogPrompts = true;
    StartOnDesktop();
    const std::u16string tag = AddNewTag(g_tagStore, u"Summer trip");
    const std::u16string category = AddNewCategory(u"\\", u"Family");
    App().BroadcastUpdate(nullptr, kHintTagsChanged);
    App().BroadcastUpdate(nullptr, kHintCategoriesChanged);
    Settle();
    auto* tags = dynamic_cast<CTagView*>(App().m_broadcast.GetView(BrowserView::Tag));
    auto* categories = dynamic_cast<CCategoryView*>(App().m_broadcast.GetView(BrowserView::Category));
    ASSERT_NE(tags, nullptr);
    ASSERT_NE(categories, nullptr);

    wxString shownText;
    bool sawDialog = false;
    // A modal dialog runs its own event loop and holds up the code that opened it. Timer events
    // still arrive in that loop, so the handler can read the dialog and close it.
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* dialog = FindModalDialog<CInputDlg>();
        if (!dialog) return;
        // Stopped before the Yield calls below, which deliver timer events and would enter this
        // handler again.
        look.Stop();
        sawDialog = true;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* edit = dynamic_cast<wxTextCtrl*>(child)) shownText = edit->GetValue();
        // About 200 ms of event handling (20 times 10 ms), so the dialog is painted before the
        // screenshot.
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        if (const char* folder = std::getenv("COFRIX_SCREENSHOTS"))
            std::system(("import -window root '" + std::string(folder) + "/frame-tag-rename.png'").c_str());
        // Cancelling leaves the tag's name as it was, which the check on the store after the click
        // relies on.
        dialog->EndModal(IDCANCEL);
    });
    look.Start(50);
    const wxTreeItemId node = NodeOf(*tags, ToWx(tag));
    ASSERT_TRUE(node.IsOk());
    ASSERT_TRUE(ClickAt(*tags, NodePoint(*tags, node), "3", "key m"));
    EXPECT_TRUE(PumpUntil([&] { return sawDialog; }, 5));
    // If no dialog came the timer is still running, and it would close a rename dialog opened from
    // a root before the check below could see it.
    look.Stop();
    EXPECT_EQ(shownText, ToWx(tag));
    EXPECT_NE(g_tagStore.FindTag(u"\\" + tag + u"\\"), nullptr);

    // Delete ("d") and Rename ("m") on either root: the menu stays without effect until Escape.
    for (CItemTreeView* tree : {static_cast<CItemTreeView*>(tags), static_cast<CItemTreeView*>(categories)}) {
        const wxTreeItemId root = tree->GetRootItem();
        ASSERT_TRUE(root.IsOk());
        ASSERT_TRUE(ClickAt(*tree, NodePoint(*tree, root), "3", "key d sleep 0.2 key m sleep 0.2 key Escape"));
        Settle(300);
        EXPECT_EQ(FindModalDialog<wxDialog>(), nullptr);
        // A dialog that did open has failed the test by now; it is cancelled so that it doesn't
        // block the next root or Stop.
        if (auto* open = FindModalDialog<wxDialog>()) open->EndModal(IDCANCEL);
    }
    EXPECT_NE(g_tagStore.FindTag(u"\\" + tag + u"\\"), nullptr);
    EXPECT_NE(FindCategory(u"\\" + category + u"\\"), nullptr);
    Stop();
}

// A question the frame asks (Delete on a folder) stands over the frame, wherever the frame is, not at the
// screen's corner.
TEST_F(FrameInputFixture, MessageBoxesStandOverTheFrame)
{
    m_dialogPrompts = true;
    // Well away from the screen's corner, so a box placed there would fall outside the frame.
    StartOnDesktop(wxRect(500, 350, 1000, 750));
    const wxRect frame = Frame().GetScreenRect();
    std::string geometry;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const std::string active = Output("xdotool getactivewindow getwindowname 2>/dev/null");
        const std::string title = LoadResString(57344).utf8_string();
        // xdotool ends the name with a newline, so one byte more than the title is allowed. A
        // longer window name that merely begins with the title is passed over, and the timer tries
        // again.
        if (active.empty() || active.rfind(title, 0) != 0 || active.size() > title.size() + 1) return;
        look.Stop();
        geometry = Output("xdotool getactivewindow getwindowgeometry --shell");
        if (const char* folder = std::getenv("COFRIX_SCREENSHOTS"))
            std::system(("import -window root '" + std::string(folder) + "/frame-message-box.png'").c_str());
        // Sent only after the geometry is read, since the box is gone afterwards. Escape answers
        // the question without deleting and lets the test go on.
        std::system("xdotool key Escape");
    });
    const wxTreeItemId work = NodeOf(Folders(), "Work");
    ASSERT_TRUE(work.IsOk());
    // The click selects the folder and gives the tree the focus, so that Delete reaches it.
    ASSERT_TRUE(ClickAt(Folders(), NodePoint(Folders(), work)));
    look.Start(100);
    ASSERT_TRUE(PressKeys("Delete"));
    EXPECT_TRUE(PumpUntil([&] { return !geometry.empty(); }, 5));
    look.Stop();
    const wxRect box(ShellValue(geometry, "X"), ShellValue(geometry, "Y"), ShellValue(geometry, "WIDTH"),
                     ShellValue(geometry, "HEIGHT"));
    // Output without a WIDTH line gives -1 here, so unreadable geometry stops the test before the
    // positions are compared.
    ASSERT_GT(box.width, 0) << geometry;
    EXPECT_TRUE(frame.Contains(box)) << geometry << " frame " << frame.x << "," << frame.y;
    const wxPoint middle = Middle(box), frameMiddle = Middle(frame);
    // Near the middle is enough: in a frame 1000 wide and 750 high the centres may lie up to 249
    // pixels apart across and 186 down.
    EXPECT_LT(std::abs(middle.x - frameMiddle.x), frame.width / 4) << geometry;
    EXPECT_LT(std::abs(middle.y - frameMiddle.y), frame.height / 4) << geometry;
    Stop();
}
