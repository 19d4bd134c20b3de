// The Output pane on the English library: its tabs, and its lists driven through their commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/menu.h>

#include "browsers/output/wx/OutputWnd.h"
#include "platform/LanguageLibrary.h"
#include "tests/app/support/ScreenShot.h"
#include "tests/app/support/WxLibraryEnvironment.h"
#include "platform/wx/MenuBuilder.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {
// Registered while statics are initialised, so it is in place before the tests run. GoogleTest
// takes ownership of the environment and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WxLibraryEnvironment);

// Stands in for the main loop, which does not run in these tests. Several rounds are made because
// handling one event can queue another.
void Pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

// The event is handled before this returns, so a test can check the outcome on the next line. As a
// command event it goes on to the parent windows if the list does not handle it.
void Command(wxWindow* list, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(list);
  list->ProcessWindowEvent(event);
}

std::vector<wxString> Lines(const wxListBox* list) {
  std::vector<wxString> out;
  for (unsigned i = 0; i < list->GetCount(); ++i) out.push_back(list->GetString(i));
  return out;
}

// Copies the toolkit's array into a vector so that it compares directly with an expected list.
std::vector<int> Selected(const wxListBox* list) {
  wxArrayInt selections;
  list->GetSelections(selections);
  return std::vector<int>(selections.begin(), selections.end());
}

// A point inside the line, found through the list's own hit test.
wxPoint LinePoint(const wxListBox& list, int line) {
  // The toolkit measures new lines while its loop runs.
  wxGUIEventLoop loop;
  // The loop is declared before the timer, whose handler refers to it, so the loop outlives the
  // timer. The single shot ends Run() after about 100 ms.
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
  timer.StartOnce(100);
  loop.Run();
  // Scans down from the top one pixel at a time, so the first match is the upper edge of the line;
  // two more pixels move the point off the border.
  for (int y = 1; y < list.GetClientSize().y; ++y)
    if (list.HitTest(wxPoint(20, y)) == line) return wxPoint(20, y + 2);
  // Records a failure without ending the test, so the caller goes on with a point outside the
  // list.
  ADD_FAILURE() << "line " << line << " is not shown";
  return wxPoint(-1, -1);
}

// Sends the event straight to the list's handlers, with no pointer movement and no button release.
void Mouse(wxListBox& list, wxEventType type, const wxPoint& point) {
  wxMouseEvent event(type);
  event.SetPosition(point);
  event.SetEventObject(&list);
  list.ProcessWindowEvent(event);
}

// Gives each test a fresh frame with the pane as its child. The frame owns the pane, so both
// members are plain pointers and the pane goes when the frame is destroyed.
class OutputPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "output", wxDefaultPosition, wxSize(700, 260));
    pane_ = new COutputWnd(frame_);
    frame_->Show();
    Pump();
  }
  void TearDown() override {
    // A top-level window is only marked for deletion by Destroy(); the idle handling in Pump() is
    // what deletes it before the next test.
    frame_->Destroy();
    Pump();
  }
  COutputList& FindDeposit() { return *pane_->GetList(COutputWnd::kFindDepositTab); }
  // The line text is the full path, "\Holiday\d0.jpg" to "\Holiday\d4.jpg", and the lines go below
  // whatever the list already holds.
  void AddFive() {
    for (int i = 0; i < 5; ++i) {
      const std::u16string name = u"d" + std::u16string(1, char16_t(u'0' + i)) + u".jpg";
      pane_->AddFindDepositResult(u"\\Holiday\\", name, u"\\Holiday\\" + name);
    }
  }

  wxFrame* frame_ = nullptr;
  COutputWnd* pane_ = nullptr;
};
}  // namespace

TEST_F(OutputPaneTest, ThreeTabsOfResultsAtTheBottomAndTheLibrarysMenu) {
  wxAuiNotebook* tabs = pane_->GetTabCtrl();
  ASSERT_EQ(tabs->GetPageCount(), 3u);
  EXPECT_TRUE(tabs->HasFlag(wxAUI_NB_BOTTOM));
  EXPECT_EQ(tabs->GetPageText(0), LoadResString(IDS_FIND_DEPO));
  EXPECT_EQ(tabs->GetPageText(1), LoadResString(IDS_FIND_PICTURE));
  EXPECT_EQ(tabs->GetPageText(2), LoadResString(IDS_FIND_XMP));
  for (int tab = 0; tab < COutputWnd::kTabCount; ++tab) {
    COutputList* list = pane_->GetList(COutputWnd::Tab(tab));
    // The ids start at 2, so the tab number can be told from a list's id.
    EXPECT_EQ(list->GetId(), tab + 2);
    EXPECT_TRUE(list->HasFlag(wxLB_MULTIPLE));
  }
  // The returned index counts within the list that took the line: the first XMP hit gets 0
  // although a picture hit came before it, and the deposit list stays empty.
  EXPECT_EQ(pane_->AddFindPictureResult(u"\\", u"a.png", u"\\a.png"), 0);
  EXPECT_EQ(pane_->AddFindXmpResult(u"\\", u"b.png", u"\\b.png"), 0);
  EXPECT_EQ(pane_->AddFindXmpResult(u"\\", u"c.png", u"\\c.png"), 1);
  EXPECT_EQ(FindDeposit().GetCount(), 0u);

  // The caller owns a popup menu that is attached to no window, hence the smart pointer.
  std::unique_ptr<wxMenu> menu(LoadResPopupMenu(IDR_OUTPUT_POPUP));
  ASSERT_TRUE(menu);
  std::vector<int> ids;
  for (const wxMenuItem* item : menu->GetMenuItems()) ids.push_back(item->GetId());
  EXPECT_EQ(ids, (std::vector<int>{ID_EDIT_COPY, ID_EDIT_CLEAR, ID_EDIT_CLEAR_ALL, wxID_SEPARATOR, ID_EDIT_SELECT_ALL,
                                   ID_INVERT_SELECT, wxID_SEPARATOR, ID_OPEN_DEPOSIT, wxID_SEPARATOR,
                                   ID_VIEW_OUTPUTWND}));
  // Hide is the frame's: it travels up from the list.
  int hidden = 0;
  frame_->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++hidden; }, ID_VIEW_OUTPUTWND);
  Command(&FindDeposit(), ID_VIEW_OUTPUTWND);
  EXPECT_EQ(hidden, 1);
}

TEST_F(OutputPaneTest, AClickTogglesItsLineAlone) {
  AddFive();
  COutputList& list = FindDeposit();
  for (int line : {1, 3, 1, 4}) Mouse(list, wxEVT_LEFT_DOWN, LinePoint(list, line));
  EXPECT_EQ(Selected(&list), (std::vector<int>{3, 4}));
}

TEST_F(OutputPaneTest, ClearDeletesTheSelectedLinesAndInvertTwiceRestoresTheSelection) {
  AddFive();
  COutputList& list = FindDeposit();
  // On a list with multiple selection this adds the line to the selection. It is set on the
  // control, so the command has to carry it over to the model before it deletes.
  list.SetSelection(1);
  list.SetSelection(3);
  Command(&list, ID_EDIT_CLEAR);
  EXPECT_EQ(Lines(&list), (std::vector<wxString>{"\\Holiday\\d0.jpg", "\\Holiday\\d2.jpg", "\\Holiday\\d4.jpg"}));
  // Control and model must lose the same lines: both keep three, and index 1 is now "d2.jpg" in
  // each.
  ASSERT_EQ(list.Model().Count(), 3u);
  EXPECT_EQ(list.Model().Record(1)->depositName, u"d2.jpg");
  EXPECT_TRUE(Selected(&list).empty());

  list.SetSelection(2);
  Command(&list, ID_INVERT_SELECT);
  EXPECT_EQ(Selected(&list), (std::vector<int>{0, 1}));
  Command(&list, ID_INVERT_SELECT);
  EXPECT_EQ(Selected(&list), (std::vector<int>{2}));
  Command(&list, ID_EDIT_SELECT_ALL);
  EXPECT_EQ(Selected(&list), (std::vector<int>{0, 1, 2}));
  Command(&list, ID_EDIT_CLEAR_ALL);
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.Model().Count(), 0u);
}

TEST_F(OutputPaneTest, CopyPutsTheSelectedLinesOnTheClipboardWithCrLf) {
  pane_->AddFindDepositResult(u"", u"", u"Deposit not found !");
  AddFive();
  COutputList& list = FindDeposit();
  {
    // The inner block closes the clipboard again before the copy command, which has to open it for
    // itself.
    wxClipboardLocker locker;
    ASSERT_TRUE(!!locker);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject("before"));
  }
  Command(&list, ID_EDIT_COPY);  // nothing selected: the clipboard keeps what it had
  auto clipboardText = [] {
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->GetData(data)) return wxString("<none>");
    return data.GetText();
  };
  EXPECT_EQ(clipboardText(), "before");
  list.SetSelection(0);
  list.SetSelection(2);
  SaveScreenShot("output-pane");
  Command(&list, ID_EDIT_COPY);
  EXPECT_EQ(clipboardText(), "Deposit not found !\r\n\\Holiday\\d1.jpg\r\n");
}

TEST_F(OutputPaneTest, OpenGoesThroughEverySelectedHitAndSkipsTheNotFoundLine) {
  std::vector<std::u16string> opened;
  // The callback stands in for opening a deposit and records the paths in the order in which they
  // are asked for.
  pane_->SetOpenDeposit([&](const std::u16string& path) { opened.push_back(path); });
  pane_->AddFindDepositResult(u"", u"", u"Deposit not found !");
  AddFive();
  COutputList& list = FindDeposit();
  list.SetSelection(0);
  list.SetSelection(5);
  // A double click on line 2 is two clicks and the double click: it opens every selected line, line 2 with
  // them, and leaves line 2 as it was.
  const wxPoint point = LinePoint(list, 2);
  Mouse(list, wxEVT_LEFT_DOWN, point);
  Mouse(list, wxEVT_LEFT_DOWN, point);
  Mouse(list, wxEVT_LEFT_DCLICK, point);
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"\\Holiday\\d1.jpg", u"\\Holiday\\d4.jpg"}));
  EXPECT_EQ(Selected(&list), (std::vector<int>{0, 5}));
  list.SetSelection(2);
  opened.clear();
  Command(&list, ID_OPEN_DEPOSIT);
  EXPECT_EQ(opened.size(), 2u);

  // Once the archive closes nothing of it stays in any list.
  pane_->AddFindPictureResult(u"\\", u"p.png", u"\\p.png");
  // The picture list was given a hit as well, so clearing only the deposit list would not pass.
  pane_->ClearAllLists();
  for (int tab = 0; tab < COutputWnd::kTabCount; ++tab) {
    EXPECT_EQ(pane_->GetList(COutputWnd::Tab(tab))->GetCount(), 0u);
    // The control and its model are checked separately, as a hit left in the model could still be
    // opened without a visible line.
    EXPECT_EQ(pane_->GetList(COutputWnd::Tab(tab))->Model().Count(), 0u);
  }
  opened.clear();
  Command(&list, ID_OPEN_DEPOSIT);
  EXPECT_TRUE(opened.empty());
}
