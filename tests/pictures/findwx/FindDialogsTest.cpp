// The find dialogs in the real program: typed text, Find All by Enter, the hits in the output pane, and Find
// Next stepping the deposit list, with real key events where the user would type.
#include "BrowsePanesFixture.h"
#include "DesktopInput.h"

#include <wx/aui/auibook.h>
#include <wx/aui/tabmdi.h>
#include <wx/checkbox.h>
#include <wx/docview.h>
#include <wx/textctrl.h>

#include "app/settings/AppSettings.h"
#include "app/worker/WorkerHost.h"
#include "browsers/output/wx/OutputWnd.h"
#include "pictures/findwx/FindDepositDlg.h"
#include "pictures/findwx/FindXmpDlg.h"
#include "resources/resource.h"

namespace {

class FindDialogsTest : public BrowsePanesFixture {
 protected:
  CFindDepositDlg* OpenFindDeposit() {
    Frame().OnFindCommand(ID_EDIT_FIND);
    return dynamic_cast<CFindDepositDlg*>(Frame().GetFindDialog(ID_EDIT_FIND));
  }
  COutputList& Lines(COutputWnd::Tab tab) { return *Frame().GetOutputWnd()->GetList(tab); }
  std::vector<wxString> Texts(COutputWnd::Tab tab) {
    std::vector<wxString> texts;
    for (unsigned i = 0; i < Lines(tab).GetCount(); ++i) texts.push_back(Lines(tab).GetString(i));
    return texts;
  }
  ::testing::AssertionResult WaitForSearch(CFindDialog& dialog) {
    return PumpUntil([&] { return !dialog.Frame().IsSearching() && !App().Worker().IsBusy(); });
  }
  std::vector<std::u16string> SelectedNames() {
    std::vector<std::u16string> names;
    for (size_t row : Deposits().SelectedRows()) names.push_back(Deposits().Model().At(row).name);
    return names;
  }
};

TEST_F(FindDialogsTest, TypedTextFindAllListsTheHitsAndFindNextSelectsTheSecond) {
  if (!HaveDesktopInput()) GTEST_SKIP() << "xdotool and openbox are needed";
  WindowManagerOnDisplay windowManager;
  StartWithArchive();
  CFindDepositDlg* dialog = OpenFindDeposit();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(OpenFindDeposit(), dialog);  // a second command brings the same dialog forward
  ASSERT_TRUE(ActivateWindow(*dialog));
  dialog->GetDlgItem(IDC_FIND_TEXT)->SetFocus();
  Settle();
  ASSERT_TRUE(TypeText("photo"));
  ASSERT_TRUE(PressKeys("Return"));  // Enter runs Find All
  ASSERT_TRUE(WaitForSearch(*dialog));
  EXPECT_EQ(Texts(COutputWnd::kFindDepositTab),
            (std::vector<wxString>{"\\Holiday\\photo0.png", "\\Holiday\\photo1.png", "\\Holiday\\photo2.png"}));
  EXPECT_EQ(Frame().GetOutputWnd()->GetTabCtrl()->GetSelection(), int(COutputWnd::kFindDepositTab));
  EXPECT_TRUE(Frame().IsPaneShown(kPaneOutput));
  Screenshot("find-deposit-hits");

  // The first hit is current; the first Find Next selects the second.
  ASSERT_TRUE(ActivateWindow(*dialog));
  Click(*dialog, IDC_FIND_NEXT);
  Pump();
  EXPECT_EQ(App().GetArchive().currentFolder, u"\\Holiday\\");
  EXPECT_EQ(SelectedNames(), (std::vector<std::u16string>{u"photo1.png"}));
  wxArrayInt lines;
  EXPECT_EQ(Lines(COutputWnd::kFindDepositTab).GetSelections(lines), 1);
  EXPECT_TRUE(Lines(COutputWnd::kFindDepositTab).IsSelected(1));  // the hit's line, alone
  Click(*dialog, IDC_FIND_NEXT);
  Pump();
  EXPECT_EQ(SelectedNames(), (std::vector<std::u16string>{u"photo2.png"}));
  Click(*dialog, IDC_FIND_NEXT);  // wraps
  Pump();
  EXPECT_EQ(SelectedNames(), (std::vector<std::u16string>{u"photo0.png"}));
  Click(*dialog, IDC_FIND_PREVIOUS);  // and back
  Pump();
  EXPECT_EQ(SelectedNames(), (std::vector<std::u16string>{u"photo2.png"}));
  Screenshot("find-deposit-next");
}

TEST_F(FindDialogsTest, NoHitGivesOneLineAndEmptyTextNothing) {
  StartWithArchive("Germany");
  CFindDepositDlg* dialog = OpenFindDeposit();
  ASSERT_NE(dialog, nullptr);
  Click(*dialog, IDC_FIND_ALL);  // empty text
  ASSERT_TRUE(WaitForSearch(*dialog));
  EXPECT_TRUE(Texts(COutputWnd::kFindDepositTab).empty());
  dialog->SetDlgItemText(IDC_FIND_TEXT, "nirgends");
  Click(*dialog, IDC_FIND_ALL);
  ASSERT_TRUE(WaitForSearch(*dialog));
  EXPECT_EQ(Texts(COutputWnd::kFindDepositTab), (std::vector<wxString>{LoadResString(IDS_DEPOSIT_NOT_FOUND)}));
  EXPECT_EQ(LoadResString(IDS_DEPOSIT_NOT_FOUND), wxString::FromUTF8("Depot nicht gefunden!"));
}

TEST_F(FindDialogsTest, FindAllIsRefusedWhileAWorkerRuns) {
  StartWithArchive();
  CFindDepositDlg* dialog = OpenFindDeposit();
  ASSERT_NE(dialog, nullptr);
  dialog->SetDlgItemText(IDC_FIND_TEXT, "photo");
  std::atomic<bool> release{false};
  App().Worker().SetOperation(kOpDefrag, [&](WorkerContext&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
  });
  ASSERT_TRUE(App().Worker().Start(kOpDefrag));
  Click(*dialog, IDC_FIND_ALL);
  release = true;
  WaitForWorker();
  EXPECT_TRUE(Texts(COutputWnd::kFindDepositTab).empty());
  ASSERT_FALSE(m_prompt->Messages().empty());
  EXPECT_EQ(m_prompt->Messages().back(), LoadResString(IDS_ARCHIVE_BUSY));
}

TEST_F(FindDialogsTest, FindXmpPeriodBoxSwitchesThePickers) {
  StartWithArchive();
  Frame().OnFindCommand(ID_EDIT_FINDXMP);
  auto* dialog = dynamic_cast<CFindXmpDlg*>(Frame().GetFindDialog(ID_EDIT_FINDXMP));
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->GetDlgItem(IDC_FIND_FROM)->IsEnabled());
  auto* box = dynamic_cast<wxCheckBox*>(dialog->GetDlgItem(IDC_FIND_USE_PERIOD));
  ASSERT_NE(box, nullptr);
  box->SetValue(true);
  wxCommandEvent click(wxEVT_CHECKBOX, IDC_FIND_USE_PERIOD);
  click.SetEventObject(box);
  box->ProcessWindowEvent(click);
  EXPECT_TRUE(dialog->GetDlgItem(IDC_FIND_FROM)->IsEnabled());
  EXPECT_TRUE(dialog->GetDlgItem(IDC_FIND_TO)->IsEnabled());
}

// The output pane's tabs change beside an open picture tab: by Find All of each find dialog (which shows its
// result tab) and by a click on a tab. The picture stays open and shown.
TEST_F(FindDialogsTest, OutputPaneTabChangesLeaveAnOpenPictureShown) {
  StartWithArchive();
  App().Settings().m_bOpenInNewWnd = 0;
  wxDocument* document = App().OpenDeposit(u"\\Holiday\\photo0.png");
  Pump();
  ASSERT_NE(document, nullptr);
  wxWindow* tab = document->GetFirstView()->GetFrame();
  ASSERT_NE(tab, nullptr);
  wxAuiNotebook* tabs = Frame().GetOutputWnd()->GetTabCtrl();
  const auto pictureShown = [&] {
    return App().GetDocManager()->GetDocumentsVector().size() == 1 && tab->IsShown() &&
           Frame().GetActiveChild() == tab;
  };
  for (int command : {ID_EDIT_FIND, ID_EDIT_FINDPICTURE, ID_EDIT_FINDXMP}) {
    // Another tab is selected, so that Find All changes the selection.
    tabs->ChangeSelection(command == ID_EDIT_FIND ? COutputWnd::kFindXmpTab : COutputWnd::kFindDepositTab);
    Frame().OnFindCommand(command);
    auto* dialog = dynamic_cast<CFindDialog*>(Frame().GetFindDialog(command));
    ASSERT_NE(dialog, nullptr) << command;
    dialog->SetDlgItemText(IDC_FIND_TEXT, "photo");
    Click(*dialog, IDC_FIND_ALL);
    ASSERT_TRUE(WaitForSearch(*dialog)) << command;
    Pump();
    dialog->Hide();
    EXPECT_TRUE(pictureShown()) << command;
  }
  EXPECT_EQ(tabs->GetSelection(), int(COutputWnd::kFindXmpTab));

  if (!HaveDesktopInput()) GTEST_SKIP() << "xdotool and openbox are needed for the click";
  WindowManagerOnDisplay windowManager;
  ASSERT_TRUE(ActivateWindow(Frame()));
  wxAuiTabCtrl* strip = nullptr;
  for (wxWindow* child : tabs->GetChildren())
    if (auto* found = dynamic_cast<wxAuiTabCtrl*>(child)) strip = found;
  ASSERT_NE(strip, nullptr);
  // Tabs that the narrow pane's strip shows: it scrolls the first tab out of sight once the second is chosen.
  for (int page : {COutputWnd::kFindPictureTab, COutputWnd::kFindXmpTab}) {
    // The frame may still be moved to its place after it was shown: a click that found the tab gone is sent
    // again where the tab now is.
    bool selected = false;
    const auto until = WaitDeadline();
    while (!selected && InTime(until)) {
      const wxRect hit = strip->GetPage(size_t(page)).rect;
      const wxPoint at = strip->ClientToScreen(hit.GetPosition() + hit.GetSize() / 2);
      ASSERT_TRUE(Xdotool("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1"));
      // Not a limit: the click is sent again after a while, until the suite's limit.
      const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      PumpUntil([&] { return tabs->GetSelection() == page || std::chrono::steady_clock::now() > again; });
      selected = tabs->GetSelection() == page;
    }
    ASSERT_TRUE(selected) << page;
    EXPECT_TRUE(pictureShown()) << page;
  }
}

}  // namespace
