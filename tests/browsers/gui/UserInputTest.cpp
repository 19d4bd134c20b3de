// The browsers driven as a user drives them: keys and pointer events sent through the X server (xdotool) into
// the real program's windows, under a window manager.
#include "DesktopPanesFixture.h"
#include "PaneInput.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/regex.h>
#include <wx/treectrl.h>

#include "app/helpers/CurrentPaths.h"
#include "app/tags/TagEdits.h"
#include "app/editing/DepositEditing.h"
#include "app/worker/WorkerHost.h"
#include "browsers/panes/BrowserPane.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/tags/views/TagItemView.h"
#include "browsers/tags/views/TagView.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/ThumbnailList.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "engine/labels/TagStore.h"
#include "resources/resource.h"

namespace {

class UserInputFixture : public DesktopPanesFixture {
protected:
    bool Has(const std::u16string& path) { return App().GetArchive().Exists(path, 0); }
    // The control the deposit list shows in its mode, with the keyboard focus.
    wxWindow& FocusList()
    {
        wxWindow* control = Deposits().Mode() == ListViewMode::kDetail ? static_cast<wxWindow*>(Deposits().DetailList())
                                                                       : Deposits().ThumbnailList();
        control->SetFocus();
        Settle();
        return *control;
    }
    // The focused row of the control the deposit list shows in its mode.
    long FocusedRow()
    {
        return Deposits().Mode() == ListViewMode::kDetail ? Deposits().DetailList()->FocusedRow()
                                                          : Deposits().ThumbnailList()->FocusedRow();
    }
    void SelectDeposit(const std::u16string& name)
    {
        const long row = Deposits().Model().Find(name);
        ASSERT_GE(row, 0) << Utf16ToUtf8(name);
        Deposits().SelectRow(row);
    }
    void WaitForWorker()
    {
        EXPECT_TRUE(PumpUntil([] { return !App().Worker().IsBusy(); })) << "the worker is still busy";
    }
};

}  // namespace

// F2, a name typed into the box (with a typing mistake mended by Backspace) and Enter rename the deposit in
// every view mode; none of the keys reaches the list's type-ahead or its Backspace-goes-up.
TEST_F(UserInputFixture, F2TypingAndEnterRenameInEveryViewMode)
{
    StartOnDesktop();
    Deposits().ActivateRow(0);  // Holiday
    Pump();
    const struct {
        ListViewMode mode;
        std::u16string from;
        std::string typed;  // then "x", Backspace, ".png"
        std::u16string to;
    } cases[] = {
        {ListViewMode::kLargeThumb, u"photo0.png", "large", u"large.png"},
        {ListViewMode::kSmallIcon, u"photo1.png", "small", u"small.png"},
        {ListViewMode::kList, u"photo2.png", "listed", u"listed.png"},
        {ListViewMode::kDetail, u"large.png", "detail", u"detail.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.to));
        Deposits().SetMode(c.mode);
        Pump();
        SelectDeposit(c.from);
        FocusList();
        ASSERT_TRUE(PressKeys("F2"));
        ASSERT_TRUE(TypeText(c.typed + "x"));
        ASSERT_TRUE(PressKeys("BackSpace"));
        ASSERT_TRUE(TypeText(".png"));
        ASSERT_TRUE(PressKeys("Return"));
        EXPECT_TRUE(PumpUntil([&] { return Has(u"\\Holiday\\" + c.to); }, 5));
        EXPECT_FALSE(Has(u"\\Holiday\\" + c.from));
        EXPECT_EQ(App().GetArchive().currentFolder, u"\\Holiday\\");
        EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
    }
    Screenshot("input-renamed-detail");
    Stop();
}

// Type-ahead takes a space after the first typed character as part of the name, in every view mode.
TEST_F(UserInputFixture, TypeAheadKeepsASpaceInTheName)
{
    StartInHoliday();
    AddDeposit(u"\\Holiday\\photo 7.png", "7", {});
    AddDeposit(u"\\Holiday\\photo 8.png", "8", {});
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    ASSERT_TRUE(PumpUntil([&] { return Deposits().Model().Find(u"photo 8.png") >= 0; }, 5));
    for (ListViewMode mode : {ListViewMode::kLargeThumb, ListViewMode::kDetail}) {
        SCOPED_TRACE(int(mode));
        Deposits().SetMode(mode);
        Pump();
        SelectDeposit(u"photo0.png");
        FocusList();
        ASSERT_TRUE(TypeText("photo 8"));
        EXPECT_TRUE(PumpUntil([&] { return FocusedRow() == Deposits().Model().Find(u"photo 8.png"); }, 5))
            << Utf16ToUtf8(std::u16string(Deposits().Model().Name(size_t(std::max(0L, FocusedRow())))));
        // The pause that ends a prefix, so the next mode's typing starts afresh.
        Settle(1200);
    }
    Stop();
}

// A refill ends the thumbnail editor as Enter does: it renames the deposit it was opened on, even when the
// refill moved the rows under it.
TEST_F(UserInputFixture, LabelEditRenamesItsOwnDepositAfterARefill)
{
    StartOnDesktop();
    Deposits().ActivateRow(0);  // Holiday: Beach, photo0, photo1, photo2
    Pump();
    SelectDeposit(u"photo1.png");
    FocusList();
    ASSERT_TRUE(PressKeys("F2"));
    ASSERT_TRUE(TypeText("kept.png"));
    // A deposit that sorts first arrives while the box is open: row 2 becomes photo0.png.
    AddDeposit(u"\\Holiday\\another.png", "a", {});
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    EXPECT_TRUE(PumpUntil([&] { return Has(u"\\Holiday\\kept.png"); }, 5));
    EXPECT_FALSE(Has(u"\\Holiday\\photo1.png"));
    EXPECT_TRUE(Has(u"\\Holiday\\photo0.png"));
    Stop();
}

// After a rename (F2 in the list, or the Rename command's question) the row is still the selected and focused
// one under its new name, the properties pane names the new path, and the list has the keyboard.
TEST_F(UserInputFixture, ARenamedRowStaysSelectedAndThePropertiesPaneFollowsIt)
{
    StartInHoliday(ListViewMode::kDetail);
    CPropertiesPane& pane = *Frame().GetPropertiesPane();
    const struct {
        ListViewMode mode;
        std::u16string from;
        bool f2;  // else the Rename command, whose question is answered with the new name
        std::u16string to;
    } cases[] = {
        {ListViewMode::kDetail, u"photo0.png", true, u"detail.png"},
        {ListViewMode::kLargeThumb, u"photo1.png", true, u"large.png"},
        {ListViewMode::kList, u"photo2.png", false, u"asked.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.to));
        Deposits().SetMode(c.mode);
        Pump();
        wxWindow& list = FocusList();
        // A real click on the row selects it and shows it in the pane.
        const long row = Deposits().Model().Find(c.from);
        ASSERT_GE(row, 0);
        wxRect cell;
        if (c.mode == ListViewMode::kDetail) Deposits().DetailList()->GetItemRect(row, cell);
        else cell = Deposits().ThumbnailList()->CellRect(size_t(row));
        const wxPoint at = list.ClientToScreen(cell.GetPosition() + wxPoint(std::min(cell.width, 120) / 2, cell.height / 3));
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.2 click 1"));
        ASSERT_TRUE(PumpUntil([&] { return pane.Model().Deposit() == u"\\Holiday\\" + c.from; }, 10));
        wxMilliSleep(600);  // the next click is no double click
        if (c.f2) {
            ASSERT_TRUE(PressKeys("F2"));
            ASSERT_TRUE(TypeText(Utf16ToUtf8(c.to)));
            ASSERT_TRUE(PressKeys("Return"));
        } else {
            m_prompt->answers.push_back({IDOK, ToWx(c.to)});
            wxCommandEvent rename(wxEVT_MENU, ID_RENAME);
            Deposits().GetEventHandler()->ProcessEvent(rename);
        }
        const std::u16string renamed = u"\\Holiday\\" + c.to;
        ASSERT_TRUE(PumpUntil([&] { return Has(renamed) && Deposits().Model().Find(c.to) >= 0; }, 5));
        Settle();
        EXPECT_EQ(Deposits().SelectedPaths(), std::vector<std::u16string>{renamed});
        EXPECT_EQ(FocusedRow(), Deposits().Model().Find(c.to));
        EXPECT_EQ(Utf16ToUtf8(pane.Model().Deposit()), Utf16ToUtf8(renamed));
        EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
        // The keyboard is the list's again: End and Home move its focus without a click first (Home ends on the
        // folder, so the next case's click selects its row instead of editing a selected name).
        ASSERT_TRUE(PressKeys("End"));
        EXPECT_TRUE(PumpUntil([&] { return FocusedRow() == long(Deposits().Model().Count()) - 1; }, 5));
        ASSERT_TRUE(PressKeys("Home"));
        EXPECT_TRUE(PumpUntil([&] { return FocusedRow() == 0; }, 5));
    }
    Stop();
}

// Delete asks, naming the one item or the count, and deletes on Yes; No keeps everything; Shift+Delete is Cut
// and deletes nothing. The folder tree and the tag tree take the key too.
TEST_F(UserInputFixture, DeleteKeyAsksNamingWhatAndDeletes)
{
    StartInHoliday(ListViewMode::kDetail);

    m_prompt->messageResult = IDNO;
    SelectDeposit(u"photo0.png");
    FocusList();
    ASSERT_TRUE(PressKeys("Delete"));
    ASSERT_EQ(m_prompt->Messages().size(), 1u);
    EXPECT_EQ(m_prompt->Messages().back(), FormatResString(IDS_CONFIRM_DELETE_NAMED, {MessageArg(u"photo0.png")}));
    WaitForWorker();
    EXPECT_TRUE(Has(u"\\Holiday\\photo0.png"));

    ASSERT_TRUE(PressKeys("shift+Delete"));
    WaitForWorker();
    EXPECT_EQ(m_prompt->Messages().size(), 1u);
    EXPECT_TRUE(Has(u"\\Holiday\\photo0.png"));

    m_prompt->messageResult = IDYES;
    Deposits().SelectAll();
    Deposits().DetailList()->SetItemState(0, 0, wxLIST_STATE_SELECTED);  // all but Beach
    FocusList();
    ASSERT_TRUE(PressKeys("Delete"));
    ASSERT_EQ(m_prompt->Messages().size(), 2u);
    EXPECT_EQ(m_prompt->Messages().back(), FormatResString(IDS_CONFIRM_DELETE_COUNT, {MessageArg(3)}));
    WaitForWorker();
    EXPECT_FALSE(Has(u"\\Holiday\\photo0.png"));
    EXPECT_FALSE(Has(u"\\Holiday\\photo2.png"));
    EXPECT_TRUE(App().GetArchive().FolderExists(u"\\Holiday\\Beach\\"));

    // The folder tree: Work goes after its question.
    CFolderView& tree = Folders();
    for (wxTreeItemId item = tree.GetFirstVisibleItem(); item.IsOk(); item = tree.GetNextVisible(item))
        if (tree.GetItemText(item) == "Work") tree.SelectItem(item);
    ASSERT_EQ(tree.SelectedPath(), u"\\Work\\");
    tree.SetFocus();
    Settle();
    ASSERT_TRUE(PressKeys("Delete"));
    ASSERT_EQ(m_prompt->Messages().size(), 3u);
    EXPECT_EQ(m_prompt->Messages().back(), FormatResString(IDS_CONFIRM_DELETE_NAMED, {MessageArg(u"Work")}));
    WaitForWorker();
    EXPECT_FALSE(App().GetArchive().FolderExists(u"\\Work\\"));

    // The tag tree: a new tag goes after its question.
    const std::u16string tag = AddNewTag(g_tagStore, u"Trip");
    App().BroadcastUpdate(nullptr, kHintTagsChanged);
    Pump();
    auto* tags = dynamic_cast<CTagView*>(App().m_broadcast.GetView(BrowserView::Tag));
    ASSERT_NE(tags, nullptr);
    for (wxTreeItemId item = tags->GetFirstVisibleItem(); item.IsOk(); item = tags->GetNextVisible(item))
        if (tags->GetItemText(item) == ToWx(tag)) tags->SelectItem(item);
    tags->SetFocus();
    Settle();
    ASSERT_TRUE(PressKeys("Delete"));
    ASSERT_EQ(m_prompt->Messages().size(), 4u);
    EXPECT_EQ(m_prompt->Messages().back(), FormatResString(IDS_CONFIRM_DELETE_NAMED, {MessageArg(tag)}));
    EXPECT_EQ(g_tagStore.FindTag(u"\\" + tag + u"\\"), nullptr);

    // The tag root offers neither Rename nor Delete.
    tags->SelectItem(tags->GetRootItem());
    for (int id : {ID_RENAME, ID_EDIT_CLEAR}) {
        wxUpdateUIEvent update(id);
        ASSERT_TRUE(tags->GetEventHandler()->ProcessEventLocally(update));
        EXPECT_FALSE(update.GetEnabled()) << id;
    }
    Stop();
}

// Every button of the deposit, folder and tag panes' toolbars runs its command under a real click, with its
// tooltip while the pointer rests on it; the view-mode and sort buttons open their menus.
TEST_F(UserInputFixture, PaneToolbarButtonsRunTheirCommands)
{
    StartOnDesktop();
    WidenFirstColumn(700);
    Deposits().ActivateRow(0);  // Holiday
    Pump();
    wxAuiToolBar& bar = ToolBarOf(Deposits());
    ArchiveFileSystem& fs = App().GetArchive();
    const int zoom = Deposits().ZoomFactor();
    const struct {
        int id;
        std::string then;
        std::function<bool()> done;
    } cases[] = {
        {ID_VIEW_TYPE_MENU, "key d", [&] { return Deposits().Mode() == ListViewMode::kDetail; }},
        {ID_SORT_MENU, "key s", [&] { return Deposits().Model().Sorting().column == ListColumn::kSize; }},
        {ID_VIEW_TYPE_MENU, "key l", [&] { return Deposits().Mode() == ListViewMode::kLargeThumb; }},
        {ID_THUMB_ZOOM_IN, "", [&] { return Deposits().ZoomFactor() == zoom + 1; }},
        {ID_THUMB_ZOOM_OUT, "", [&] { return Deposits().ZoomFactor() == zoom; }},
        {ID_NEW_FOLDER, "", [&] { return fs.FolderExists(u"\\Holiday\\New Folder\\"); }},
        {ID_EDIT_CLEAR, "", [&] { return m_prompt->Messages().size() == 1; }},
        {ID_EXTRACT_DEPOSIT, "", [&] { return m_prompt->asked.size() == 2 && m_prompt->asked.back().kind == "folder"; }},
        {ID_UPPER_FOLDER, "", [&] { return fs.currentFolder == u"\\"; }},
    };
    m_prompt->messageResult = IDNO;
    ScriptedAnswer cancel;
    cancel.result = IDCANCEL;
    m_prompt->answers.push_back(cancel);  // the extract's folder
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SelectDeposit(u"photo0.png");
        EXPECT_TRUE(ClickTool(bar, c.id, c.then));
        EXPECT_TRUE(PumpUntil(c.done, 5));
        WaitForWorker();
    }
    Screenshot("input-pane-toolbars");

    // The folder pane: New Folder in the selected folder.
    Folders().SelectItem(Folders().GetRootItem());
    EXPECT_TRUE(ClickTool(ToolBarOf(Folders()), ID_NEW_FOLDER));
    EXPECT_TRUE(PumpUntil([&] { return fs.FolderExists(u"\\New Folder\\"); }, 5));

    // The tag pane: New Tag.
    auto* tags = dynamic_cast<CTagView*>(App().m_broadcast.GetView(BrowserView::Tag));
    ASSERT_NE(tags, nullptr);
    const size_t before = g_tagStore.tags.size();
    EXPECT_TRUE(ClickTool(ToolBarOf(*tags), ID_NEW_TAG));
    EXPECT_TRUE(PumpUntil([&] { return g_tagStore.tags.size() == before + 1; }, 5));
    Stop();
}

// A double click on a folder opens it and launches nothing: neither the double click nor a second press that
// lands after the refill opens the picture that then lies under the pointer.
// The pane's Sort menu marks the sort in force, and that one only.
TEST_F(UserInputFixture, TheSortMenuMarksTheSortInForce)
{
    StartOnDesktop();
    wxAuiToolBar& bar = ToolBarOf(Deposits());
    std::vector<int> marked;
    bool opened = false;
    auto record = [&](wxMenuEvent& event) {
        if (!event.GetMenu()) return event.Skip();
        marked.clear();
        for (const wxMenuItem* item : event.GetMenu()->GetMenuItems())
            if (item->IsCheckable() && item->IsChecked()) marked.push_back(item->GetId());
        opened = true;
        event.Skip();
    };
    bar.Bind(wxEVT_MENU_OPEN, record);
    const struct {
        std::string key;
        ListColumn column;
        int id;
    } sorts[] = {{"s", ListColumn::kSize, ID_SORT_BY_SIZE},
                 {"t", ListColumn::kType, ID_SORT_BY_TYPE},
                 {"m", ListColumn::kModified, ID_SORT_BY_MODIFY_TIME},
                 {"n", ListColumn::kName, ID_SORT_BY_NAME}};
    for (const auto& sort : sorts) {
        SCOPED_TRACE(sort.key);
        ASSERT_TRUE(ClickTool(bar, ID_SORT_MENU, "key " + sort.key));
        EXPECT_TRUE(PumpUntil([&] { return Deposits().Model().Sorting().column == sort.column; }, 5));
        // Away from the button, so that its tooltip comes again.
        ASSERT_TRUE(Xdotool("mousemove_relative 0 120 sleep 0.2"));
        opened = false;
        ASSERT_TRUE(ClickTool(bar, ID_SORT_MENU, "key Escape"));
        EXPECT_TRUE(PumpUntil([&] { return opened; }, 5));
        EXPECT_EQ(marked, std::vector<int>{sort.id});
        ASSERT_TRUE(Xdotool("mousemove_relative 0 120 sleep 0.2"));
    }
    bar.Unbind(wxEVT_MENU_OPEN, record);
    Stop();
}

TEST_F(UserInputFixture, DoubleClickOnAFolderLaunchesNothing)
{
    StartOnDesktop();
    AddFolder(u"\\Album");  // sorts first: its first row, a picture, lands where Album was
    for (const char16_t* name : {u"\\Album\\a.png", u"\\Album\\b.png"}) {
        const std::vector<uint8_t> picture = Png(64, 48, 200);
        std::vector<uint8_t> thumbnail;
        ASSERT_TRUE(MakeThumbnail(picture.data(), picture.size(), kFormatPng, kThumbnailPng, thumbnail));
        AddDeposit(name, std::string(picture.begin(), picture.end()), thumbnail);
    }
    ArchiveFileSystem& fs = App().GetArchive();
    for (ListViewMode mode : {ListViewMode::kLargeThumb, ListViewMode::kDetail}) {
        for (bool refillBetween : {false, true}) {
            SCOPED_TRACE(int(mode) * 10 + refillBetween);
            ASSERT_TRUE(fs.SetCurrentFolder(u"\\"));
            App().BroadcastUpdate(nullptr, kHintFolderChanged);
            Pump();
            Deposits().SetMode(mode);
            Pump();
            const long row = Deposits().Model().Find(u"Album");
            ASSERT_EQ(row, 0);
            Deposits().SelectRow(-1);
            wxWindow& list = FocusList();
            wxRect cell;
            if (mode == ListViewMode::kDetail) Deposits().DetailList()->GetItemRect(row, cell);
            else cell = Deposits().ThumbnailList()->CellRect(size_t(row));
            // Inside the part of the row the list shows: a Detail row can be wider than the pane.
            const int visibleWidth = std::min(cell.width, list.GetClientSize().x - cell.x);
            const wxPoint at = list.ClientToScreen(cell.GetPosition() + wxPoint(visibleWidth / 2, cell.height / 2));
            const std::string move = "mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.2 ";
            if (!refillBetween) {
                ASSERT_TRUE(Xdotool(move + "click --repeat 2 --delay 80 1"));
            } else {
                // The first press selects Album; the folder opens before the second press arrives.
                std::atomic<bool> ended{false};
                std::thread input([&] {
                    EXPECT_EQ(std::system(("xdotool " + move + "click 1 sleep 0.25 click 1").c_str()), 0);
                    ended = true;
                });
                bool opened = false;
                PumpUntil([&] {
                    if (!opened && Deposits().SelectedPaths() == std::vector<std::u16string>{u"\\Album"}) {
                        opened = true;
                        Deposits().ActivateRow(size_t(row));
                        Deposits().Refill();
                    }
                    return ended.load();
                });
                input.join();
                EXPECT_TRUE(opened);
            }
            Settle(600);
            EXPECT_EQ(fs.currentFolder, u"\\Album\\");
            EXPECT_TRUE(m_opened.empty()) << m_opened.front();
            m_opened.clear();
        }
    }
    Stop();
}

// Ctrl+C and Ctrl+V in the same folder make a copy under a new name ("Copy " before it), with no question
// and no message; a cut of a deposit that a tag refers to is refused at the paste before anything is written.
TEST_F(UserInputFixture, CopyPasteInTheSameFolderAndTheMoveOfAReferencedDeposit)
{
    StartInHoliday(ListViewMode::kDetail);
    SelectDeposit(u"photo0.png");
    FocusList();
    ASSERT_TRUE(PressKeys("ctrl+c ctrl+v"));
    WaitForWorker();
    EXPECT_TRUE(PumpUntil([&] { return Has(u"\\Holiday\\" + FromWx(LoadResString(IDS_COPY)) + u" photo0.png"); }, 5));
    EXPECT_TRUE(Has(u"\\Holiday\\photo0.png"));
    EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();

    g_tagStore.tags.push_back({u"trip", {{u"\\Holiday\\", u"photo1.png"}}});
    SelectDeposit(u"photo1.png");
    FocusList();
    ASSERT_TRUE(PressKeys("ctrl+x"));
    Folders().ActivateFolder(u"\\Work\\");
    Pump();
    FocusList();
    ASSERT_TRUE(PressKeys("ctrl+v"));
    WaitForWorker();
    Settle(300);
    ASSERT_EQ(m_prompt->Messages().size(), 1u);
    EXPECT_EQ(m_prompt->Messages().back(), LoadResString(IDS_MOVE_REFERENCED_BY_TAG));
    EXPECT_FALSE(Has(u"\\Work\\photo1.png"));
    EXPECT_TRUE(Has(u"\\Holiday\\photo1.png"));
    g_tagStore.Clear();
    Stop();
}

// A press, a move of two pixels and a release start no drag; a drag that goes past the threshold and ends on
// the list's own folder does nothing and says nothing.
TEST_F(UserInputFixture, SmallMovesDoNotDragAndADropOnTheOwnFolderDoesNothing)
{
    StartOnDesktop();
    Deposits().ActivateRow(0);  // Holiday
    Pump();
    const size_t rows = Deposits().Model().Count();
    for (ListViewMode mode : {ListViewMode::kDetail, ListViewMode::kLargeThumb}) {
        SCOPED_TRACE(int(mode));
        Deposits().SetMode(mode);
        WaitForRunsAndTheirRefills();
        const long row = Deposits().Model().Find(u"photo0.png");
        wxWindow& list = FocusList();
        wxRect cell;
        if (mode == ListViewMode::kDetail) Deposits().DetailList()->GetItemRect(row, cell);
        else cell = Deposits().ThumbnailList()->CellRect(size_t(row));
        const wxPoint at = list.ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 4, cell.height / 2));
        const std::shared_ptr<TransferSource> before = App().Editing().Host().Live();
        std::string moves = "mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.2 mousedown 1";
        for (int step = 0; step < 6; ++step) moves += std::string(" sleep 0.05 mousemove_relative -- ") + (step % 2 ? "-1 -1" : "1 1");
        ASSERT_TRUE(Xdotool(moves + " sleep 0.1 mouseup 1"));
        WaitForWorker();
        EXPECT_EQ(App().Editing().Host().Live(), before);
        Settle(600);  // the next press is no double click

        // Past the threshold, released over the list's empty part below the rows. The press lies further from the
        // first than a double click may stray, so that a busy display cannot pair the two.
        const wxPoint press = at + wxPoint(12, 0);
        const wxPoint empty = list.ClientToScreen(wxPoint(list.GetClientSize().x - 10, list.GetClientSize().y - 10));
        std::vector<InputStep> steps{"mousemove " + std::to_string(press.x) + " " + std::to_string(press.y), "sleep 0.2 mousedown 1"};
        for (int step = 1; step <= 8; ++step) {
            const wxPoint to = press + (empty - press) * step / 8;
            steps.push_back("sleep 0.05 mousemove " + std::to_string(to.x) + " " + std::to_string(to.y));
        }
        steps.push_back("sleep 0.3 mouseup 1");
        ASSERT_TRUE(XdotoolSteps(steps));
        WaitForWorker();
        Settle(300);
        EXPECT_NE(App().Editing().Host().Live(), before);  // the drag did begin
        EXPECT_EQ(Deposits().Model().Count(), rows);
        EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
        EXPECT_TRUE(m_opened.empty());
        Settle(600);
    }
    Stop();
}

// A zoom step changes only the pictures: no refill, the selection stays. A refill after an edit keeps the
// selection and the focus on the rows that are still there.
TEST_F(UserInputFixture, ZoomAndRefillsKeepTheSelection)
{
    StartInHoliday(ListViewMode::kLargeThumb);
    WidenFirstColumn(700);
    CThumbnailList& thumbnails = *Deposits().ThumbnailList();
    SelectDeposit(u"photo1.png");
    const uint64_t generation = Deposits().Model().Generation();
    const int zoom = Deposits().ZoomFactor();
    EXPECT_TRUE(ClickTool(ToolBarOf(Deposits()), ID_THUMB_ZOOM_IN));
    EXPECT_TRUE(PumpUntil([&] { return Deposits().ZoomFactor() == zoom + 1; }, 5));
    Settle();
    EXPECT_EQ(Deposits().Model().Generation(), generation);
    EXPECT_EQ(Deposits().SelectedPaths(), std::vector<std::u16string>{u"\\Holiday\\photo1.png"});

    // A new folder sorts before the photos: the selection follows photo1.png to its new row.
    FocusList();
    wxCommandEvent newFolder(wxEVT_MENU, ID_NEW_FOLDER);
    Deposits().GetEventHandler()->ProcessEvent(newFolder);
    EXPECT_TRUE(PumpUntil([&] { return Deposits().Model().Generation() != generation; }, 5));
    Settle();
    EXPECT_EQ(Deposits().SelectedPaths(), std::vector<std::u16string>{u"\\Holiday\\photo1.png"});
    EXPECT_EQ(thumbnails.FocusedRow(), Deposits().Model().Find(u"photo1.png"));
    Stop();
}

// Deposits copied in the list become references of a tag: Paste from a tag node's context menu adds them to the
// node right-clicked, current or not, also after the tag tree was the last view worked in; the tag item list
// then shows them.
TEST_F(UserInputFixture, CopiedDepositsPasteOntoATagNode)
{
    StartInHoliday(ListViewMode::kDetail);
    g_tagStore.tags.push_back({u"Trip", {}});
    g_tagStore.tags.push_back({u"Album", {}});
    App().BroadcastUpdate(nullptr, kHintTagsChanged);
    Pump();
    auto* tags = dynamic_cast<CTagView*>(App().m_broadcast.GetView(BrowserView::Tag));
    ASSERT_NE(tags, nullptr);
    const wxTreeItemId trip = NodeLabelled(*tags, "Trip");
    ASSERT_TRUE(trip.IsOk());
    ASSERT_TRUE(Xdotool(MoveTo(NodePoint(*tags, trip)) + " sleep 0.2 click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(PumpUntil([] { return g_currentTagPath == u"\\Trip\\"; }, 5));

    // The user clicks photo0.png and Ctrl-clicks photo2.png, then copies.
    wxListCtrl& list = *Deposits().DetailList();
    std::string clicks;
    for (const char16_t* name : {u"photo0.png", u"photo2.png"}) {
        wxRect cell;
        ASSERT_TRUE(list.GetItemRect(Deposits().Model().Find(name), cell));
        clicks += MoveTo(list.ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 4, cell.height / 2))) +
                  " sleep 0.2 " + (clicks.empty() ? "click 1 " : "keydown ctrl click 1 keyup ctrl ");
    }
    ASSERT_TRUE(Xdotool(clicks));
    ASSERT_TRUE(PressKeys("ctrl+c"));
    ASSERT_EQ(Deposits().SelectedPaths(),
              (std::vector<std::u16string>{u"\\Holiday\\photo0.png", u"\\Holiday\\photo2.png"}));
    // The clipboard's answer comes in the background; the menu's Paste waits for it as a user would.
    ASSERT_TRUE(PumpUntil([] { return ClipboardOffersItems(kOpPasteTags); }, 5));

    const std::vector<std::u16string> copied{u"\\Holiday\\photo0.png", u"\\Holiday\\photo2.png"};
    const auto referenced = [](const char16_t* tag) {
        std::vector<std::u16string> paths;
        if (const Tag* found = g_tagStore.FindTag(tag))
            for (const TagItem& item : found->items) paths.push_back(item.folderPath + item.depositName);
        return paths;
    };
    auto* items = dynamic_cast<CTagItemView*>(App().m_broadcast.GetView(BrowserView::TagItem));
    ASSERT_NE(items, nullptr);
    const struct {
        const char* node;
        std::vector<std::u16string> trip, album;
    } cases[] = {
        {"Trip", copied, {}},       // the current tag
        {"Album", copied, copied},  // another one: the node right-clicked, not the current tag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        // Looked for again as the user's eye would: the tree may have been rebuilt since.
        const wxTreeItemId node = NodeLabelled(*tags, c.node);
        ASSERT_TRUE(node.IsOk());
        ASSERT_TRUE(Xdotool(MoveTo(NodePoint(*tags, node)) + " sleep 0.2 click 3 sleep 0.5 key p"));
        WaitForWorker();
        EXPECT_TRUE(PumpUntil([&] { return referenced(u"\\Trip") == c.trip && referenced(u"\\Album") == c.album; }, 5));
        EXPECT_EQ(referenced(u"\\Trip"), c.trip);
        EXPECT_EQ(referenced(u"\\Album"), c.album);
        EXPECT_EQ(g_currentTagPath, u"\\Trip\\");
        EXPECT_TRUE(PumpUntil([&] {
            std::vector<std::u16string> shown;
            for (size_t i = 0; i < items->Model().Count(); ++i) shown.push_back(items->Model().At(i).Path());
            return shown == copied;
        }, 5));
        EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
    }
    Screenshot("input-tag-paste");
    g_tagStore.Clear();
    g_currentTagPath.clear();
    Stop();
}

// A tag paste that cannot run says why and adds nothing: the clipboard holds no deposits, or the worker is busy.
TEST_F(UserInputFixture, ASkippedTagPasteSaysWhy)
{
    StartOnDesktop();
    g_tagStore.tags.push_back({u"Trip", {}});
    SetCurrentTagPath(u"\\Trip\\");
    App().BroadcastUpdate(nullptr, kHintTagsChanged);
    Pump();
    auto* tags = dynamic_cast<CTagView*>(App().m_broadcast.GetView(BrowserView::Tag));
    ASSERT_NE(tags, nullptr);
    {
        wxClipboardLocker lock;
        ASSERT_FALSE(!lock);
        ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject("plain text")));
    }
    tags->Paste();
    WaitForWorker();
    ASSERT_EQ(m_prompt->Messages().size(), 1u);
    EXPECT_EQ(m_prompt->Messages().back(), LoadResString(IDS_NOTHING_TO_PASTE_HERE));

    std::atomic<bool> release{false};
    App().Worker().SetOperation(kOpPasteTags, [&](WorkerContext&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    });
    ASSERT_TRUE(App().Worker().Start(kOpPasteTags));
    tags->Paste();
    release = true;
    WaitForWorker();
    ASSERT_EQ(m_prompt->Messages().size(), 2u);
    EXPECT_EQ(m_prompt->Messages().back(), LoadResString(IDS_ARCHIVE_BUSY));
    EXPECT_TRUE(g_tagStore.FindTag(u"\\Trip")->items.empty());
    g_tagStore.Clear();
    g_currentTagPath.clear();
    Stop();
}

// Two tag items cut with Ctrl+X and pasted back into their own tag with Ctrl+V both stay; F2 in the tag item
// list then renames the referenced deposit in place, and the tag follows the new name.
TEST_F(UserInputFixture, CutTagItemsPastedBackStayAndF2RenamesOne)
{
    StartOnDesktop();
    g_tagStore.tags.push_back({u"Trip", {{u"\\Holiday\\", u"photo0.png"}, {u"\\Holiday\\", u"photo1.png"}}});
    App().BroadcastUpdate(nullptr, kHintTagsChanged);
    Pump();
    auto* tags = dynamic_cast<CTagView*>(App().m_broadcast.GetView(BrowserView::Tag));
    auto* items = dynamic_cast<CTagItemView*>(App().m_broadcast.GetView(BrowserView::TagItem));
    ASSERT_NE(tags, nullptr);
    ASSERT_NE(items, nullptr);
    const wxTreeItemId trip = NodeLabelled(*tags, "Trip");
    ASSERT_TRUE(trip.IsOk());
    // A double-click makes Trip current and shows its items.
    ASSERT_TRUE(Xdotool(MoveTo(NodePoint(*tags, trip)) + " sleep 0.2 click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(PumpUntil([&] { return g_currentTagPath == u"\\Trip\\" && items->Model().Count() == 2; }, 5));
    items->SetMode(ListViewMode::kDetail);
    Pump();
    wxListCtrl& list = *items->DetailList();
    std::string clicks;
    for (long row : {0L, 1L}) {
        wxRect cell;
        ASSERT_TRUE(list.GetItemRect(row, cell));
        clicks += MoveTo(list.ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 4, cell.height / 2))) +
                  " sleep 0.2 " + (clicks.empty() ? "click 1 " : "keydown shift click 1 keyup shift ");
    }
    ASSERT_TRUE(Xdotool(clicks));
    ASSERT_TRUE(PressKeys("ctrl+x"));
    ASSERT_EQ(items->SelectedRows().size(), 2u);
    ASSERT_TRUE(PumpUntil([] { return ClipboardOffersItems(kOpPasteTags); }, 5));
    ASSERT_TRUE(PressKeys("ctrl+v"));
    WaitForWorker();
    Settle();
    EXPECT_EQ(g_tagStore.FindTag(u"\\Trip")->items.size(), 2u) << "the paste into their own tag removed them";

    ASSERT_TRUE(PumpUntil([&] { return items->Model().Count() == 2; }, 5));
    const long row = items->Model().Find(u"photo1.png");
    ASSERT_GE(row, 0);
    items->DetailList()->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list.SetFocus();
    Settle();
    ASSERT_TRUE(PressKeys("F2"));
    ASSERT_TRUE(TypeText("sunset.png"));
    ASSERT_TRUE(PressKeys("Return"));
    EXPECT_TRUE(PumpUntil([&] { return Has(u"\\Holiday\\sunset.png"); }, 5));
    EXPECT_FALSE(Has(u"\\Holiday\\photo1.png"));
    bool followed = false;
    for (const TagItem& item : g_tagStore.FindTag(u"\\Trip")->items) followed = followed || item.depositName == u"sunset.png";
    EXPECT_TRUE(followed);
    EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
    Screenshot("input-tag-items-cut-back");
    g_tagStore.Clear();
    g_currentTagPath.clear();
    Stop();
}

// In the folder tree F2 edits the selected folder's name in place; a quick upward drag moves the folder the
// button was pressed on, not the one the pointer reached by the time the drag was recognised.
TEST_F(UserInputFixture, FolderTreeF2RenamesAndAQuickDragMovesThePressedFolder)
{
    StartOnDesktop();
    CFolderView& tree = Folders();
    const auto Has = [](const char16_t* folder) { return App().GetArchive().FolderExists(folder); };
    const wxTreeItemId work = NodeLabelled(tree, "Work");
    ASSERT_TRUE(work.IsOk());
    tree.SelectItem(work);
    tree.SetFocus();
    Settle();
    ASSERT_TRUE(PressKeys("F2"));
    ASSERT_TRUE(TypeText("Job"));
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(PumpUntil([&] { return Has(u"\\Job"); }, 5)) << m_prompt->Messages().size();
    EXPECT_FALSE(Has(u"\\Work"));
    // The renamed folder stays the selected one.
    EXPECT_TRUE(PumpUntil([&] { return NodeLabelled(tree, "Job").IsOk() && tree.SelectedPath() == u"\\Job\\"; }, 5))
        << Utf16ToUtf8(tree.SelectedPath());

    const wxTreeItemId job = NodeLabelled(tree, "Job");
    const wxTreeItemId holiday = NodeLabelled(tree, "Holiday");
    ASSERT_TRUE(job.IsOk() && holiday.IsOk());
    // The user presses on a folder that is not the selected one (a press on the selected one may begin an edit).
    tree.SelectItem(NodeLabelled(tree, "\\"));
    tree.Expand(holiday);
    Settle();
    const wxPoint from = NodePoint(tree, job), to = NodePoint(tree, holiday);
    // One jump from the pressed node to its neighbour, then Shift for a move and small steps over the target.
    std::string moves = MoveTo(from) + " sleep 0.2 mousedown 1 sleep 0.05 " + MoveTo(to);
    for (int step = 0; step < 6; ++step) moves += std::string(" sleep 0.05 mousemove_relative -- ") + (step % 2 ? "-2 0" : "2 0");
    moves += " keydown shift";
    for (int step = 0; step < 4; ++step) moves += std::string(" sleep 0.05 mousemove_relative -- ") + (step % 2 ? "-2 0" : "2 0");
    moves += " sleep 0.2 mouseup 1 keyup shift";
    ASSERT_TRUE(Xdotool(moves));
    Screenshot("input-folder-drag-dropped");
    WaitForWorker();
    EXPECT_TRUE(PumpUntil([&] { return Has(u"\\Holiday\\Job"); }, 10))
        << (m_prompt->Messages().empty() ? std::string("no message") : m_prompt->Messages().back().utf8_string());
    EXPECT_FALSE(Has(u"\\Job"));
    EXPECT_TRUE(Has(u"\\Holiday\\Beach"));
    EXPECT_FALSE(Has(u"\\Holiday\\Holiday"));
    // The drop keeps the expanded folder expanded: it shows the folder dropped into it.
    EXPECT_TRUE(PumpUntil([&] {
        const wxTreeItemId shown = NodeLabelled(tree, "Holiday");
        return shown.IsOk() && tree.IsExpanded(shown) && NodeLabelled(tree, "Job").IsOk();
    }, 5));
    Screenshot("input-folder-drag");
    Stop();
}

// Ctrl+C on the folder tree's root copies what the root holds: Ctrl+V into a folder made current then writes
// each entry there once, that folder itself included as it was. The root cannot be cut.
TEST_F(UserInputFixture, ACopyOfTheFolderRootPastesItsEntriesIntoAFolder)
{
    StartOnDesktop();
    CFolderView& tree = Folders();
    const wxTreeItemId root = NodeLabelled(tree, "\\");
    ASSERT_TRUE(root.IsOk());
    ASSERT_TRUE(Xdotool(MoveTo(NodePoint(tree, root)) + " sleep 0.2 click 1"));
    ASSERT_TRUE(PumpUntil([&] { return tree.SelectedPath() == u"\\"; }, 5));
    for (auto [id, enabled] : {std::pair{ID_EDIT_COPY, true}, std::pair{ID_EDIT_CUT, false}}) {
        wxUpdateUIEvent update(id);
        ASSERT_TRUE(tree.GetEventHandler()->ProcessEventLocally(update));
        EXPECT_EQ(update.GetEnabled(), enabled) << id;
    }
    ASSERT_TRUE(PressKeys("ctrl+c"));
    ASSERT_TRUE(PumpUntil([] { return App().Editing().CanPaste(); }, 5));

    const wxTreeItemId work = NodeLabelled(tree, "Work");
    ASSERT_TRUE(work.IsOk());
    ASSERT_TRUE(Xdotool(MoveTo(NodePoint(tree, work)) + " sleep 0.2 click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(PumpUntil([] { return App().GetArchive().currentFolder == u"\\Work\\"; }, 5));
    ASSERT_TRUE(PressKeys("ctrl+v"));
    WaitForWorker();
    EXPECT_TRUE(PumpUntil([&] { return Has(u"\\Work\\readme.txt"); }, 10));
    EXPECT_TRUE(Has(u"\\Work\\Holiday\\photo2.png"));
    ArchiveFileSystem& fs = App().GetArchive();
    EXPECT_TRUE(fs.FolderExists(u"\\Work\\Holiday\\Beach\\"));
    EXPECT_TRUE(fs.FolderExists(u"\\Work\\Work\\"));
    EXPECT_FALSE(fs.FolderExists(u"\\Work\\Work\\Work\\"));
    EXPECT_TRUE(Has(u"\\readme.txt"));
    EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
    Screenshot("input-root-copied");
    Stop();
}
