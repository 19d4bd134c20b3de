// The find dialogs in the real program: typed text, Find All by Enter, the hits in the output pane, and Find
// Next stepping the deposit list, with real key events where the user would type.
#include "BrowsePanesFixture.h"
#include "DesktopInput.h"

#include <ctime>
#include <fstream>
#include <iterator>

#include <wx/aui/auibook.h>
#include <wx/aui/tabmdi.h>
#include <wx/checkbox.h>
#include <wx/datetime.h>
#include <wx/docview.h>
#include <wx/textctrl.h>

#include "app/settings/AppSettings.h"
#include "app/worker/WorkerHost.h"
#include "platform/wx/DateCtrl.h"
#include "pictures/find/PictureFields.h"
#include "pictures/find/XmpProperties.h"
#include "pictures/findwx/FindPictureDlg.h"
#include "browsers/output/wx/OutputWnd.h"
#include "pictures/findwx/FindDepositDlg.h"
#include "pictures/document/PelioDoc.h"
#include "program/pictures/PelioDocument.h"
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
  // A file that ImageMagick and exiftool made, given the bytes at a path of its own.
  std::string MadeByTools(const std::string& name, const std::string& make) {
    const std::string path = (ExternalBase() / name).string();
    EXPECT_EQ(std::system((make + " '" + path + "'").c_str()), 0) << make;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void AddWrittenAt(const std::u16string& path, const std::string& bytes, uint64_t written) {
    DepositInfo info;
    info.data = reinterpret_cast<const uint8_t*>(bytes.data());
    info.size = bytes.size();
    info.attributes = 0x20;
    info.lastWrite = info.creation = info.lastAccess = written;
    ASSERT_TRUE(App().GetArchive().AddFileAt(path, info));
  }
  // Real keys: a check box toggled by Space, a field's text replaced by what is typed.
  void ToggleByKey(CResourceDialog& dialog, int id) {
    dialog.GetDlgItem(id)->SetFocus();
    Settle();
    ASSERT_TRUE(PressKeys("space"));
    ASSERT_TRUE(PumpUntil([&] { return dynamic_cast<wxCheckBox*>(dialog.GetDlgItem(id))->GetValue(); })) << id;
  }
  void TypeInto(wxWindow& field, const std::string& text) {
    field.SetFocus();
    Settle();
    ASSERT_TRUE(PressKeys("ctrl+a"));
    ASSERT_TRUE(TypeText(text));
    ASSERT_TRUE(PressKeys("Tab"));
    Settle();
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

// Both dialogs search the period typed into their date fields, its first and last day whole: a photo written at
// the first second of the first day and one at the last second of the last are found, those a second outside not.
TEST_F(FindDialogsTest, TypedPeriodFindsPicturesAndSidecarsOfBothEndDays) {
  if (!HaveDesktopInput()) GTEST_SKIP() << "xdotool and openbox are needed";
  if (std::system("command -v exiftool > /dev/null && command -v convert > /dev/null") != 0)
    GTEST_SKIP() << "ImageMagick and exiftool are needed";
  WindowManagerOnDisplay windowManager;
  StartWithArchive();
  std::tm first{};
  first.tm_year = 2024 - 1900, first.tm_mon = 2, first.tm_mday = 5, first.tm_isdst = -1;
  std::tm afterLast = first;
  afterLast.tm_mday = 8;
  const uint64_t from = uint64_t(std::mktime(&first)), to = uint64_t(std::mktime(&afterLast)) - 1;
  const std::string jpeg = MadeByTools("canon.jpg", "convert -size 32x32 xc:gray jpg:- | exiftool -q -q -Make=Canon - -o");
  const std::string sidecar = MadeByTools("canon.xmp", "exiftool -q -q '-XMP-dc:Title=Canon trip' -o");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(sidecar.empty());
  ASSERT_TRUE(App().GetArchive().CreateFolder(u"\\Cam\\"));
  const struct {
    const char16_t* stem;
    uint64_t written;
  } deposits[] = {{u"before", from - 1}, {u"first", from}, {u"last", to}, {u"after", to + 1}};
  for (const auto& d : deposits) {
    AddWrittenAt(u"\\Cam\\" + std::u16string(d.stem) + u".jpg", jpeg, d.written);
    AddWrittenAt(u"\\Cam\\" + std::u16string(d.stem) + u".xmp", sidecar, d.written);
  }
  App().BroadcastUpdate(nullptr, kHintArchiveChanged);
  Pump();
  const struct {
    int command;
    COutputWnd::Tab tab;
    uint16_t box;
    const char* extension;
  } dialogs[] = {
      {ID_EDIT_FINDPICTURE, COutputWnd::kFindPictureTab, kFindPictureFields[1].checkBoxId, ".jpg"},  // Make
      {ID_EDIT_FINDXMP, COutputWnd::kFindXmpTab, IDC_FIND_DC_TITLE, ".xmp"},
  };
  for (const auto& d : dialogs) {
    Frame().OnFindCommand(d.command);
    auto* dialog = dynamic_cast<CFindCheckedDialog*>(Frame().GetFindDialog(d.command));
    ASSERT_NE(dialog, nullptr) << d.command;
    ASSERT_TRUE(ActivateWindow(*dialog));
    auto* fromField = dynamic_cast<CDateCtrl*>(dialog->GetDlgItem(IDC_FIND_FROM));
    auto* toField = dynamic_cast<CDateCtrl*>(dialog->GetDlgItem(IDC_FIND_TO));
    ASSERT_TRUE(fromField && toField);
    EXPECT_EQ(fromField->GetTextCtrl()->GetValue(), "01/01/1970") << d.command;
    ToggleByKey(*dialog, d.box);
    ToggleByKey(*dialog, IDC_FIND_USE_PERIOD);
    TypeInto(*fromField->GetTextCtrl(), "03/05/2024");
    TypeInto(*toField->GetTextCtrl(), "03/07/2024");
    dialog->GetDlgItem(IDC_FIND_TEXT)->SetFocus();
    Settle();
    ASSERT_TRUE(TypeText("Canon"));
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitForSearch(*dialog)) << d.command;
    EXPECT_EQ(Texts(d.tab), (std::vector<wxString>{wxString("\\Cam\\first") + d.extension,
                                                   wxString("\\Cam\\last") + d.extension}))
        << d.command;
    Screenshot(std::string("find-period-") + (d.tab == COutputWnd::kFindXmpTab ? "xmp" : "picture"));
    dialog->Hide();
  }
}

// A Find XMP hit is the sidecar; a double click on it opens the picture the sidecar describes.
TEST_F(FindDialogsTest, DoubleClickOnAFindXmpHitOpensItsPicture) {
  if (!HaveDesktopInput()) GTEST_SKIP() << "xdotool and openbox are needed";
  if (std::system("command -v exiftool > /dev/null") != 0) GTEST_SKIP() << "exiftool is needed";
  WindowManagerOnDisplay windowManager;
  StartWithArchive();
  App().Settings().m_bOpenInNewWnd = 0;
  AddWrittenAt(u"\\Holiday\\photo1.xmp", MadeByTools("beach.xmp", "exiftool -q -q '-XMP-dc:Title=Beach day' -o"),
               1700000000);
  Frame().OnFindCommand(ID_EDIT_FINDXMP);
  auto* dialog = dynamic_cast<CFindXmpDlg*>(Frame().GetFindDialog(ID_EDIT_FINDXMP));
  ASSERT_NE(dialog, nullptr);
  dynamic_cast<wxCheckBox*>(dialog->GetDlgItem(IDC_FIND_DC_TITLE))->SetValue(true);
  dialog->SetDlgItemText(IDC_FIND_TEXT, "Beach day");
  Click(*dialog, IDC_FIND_ALL);
  ASSERT_TRUE(WaitForSearch(*dialog));
  ASSERT_EQ(Texts(COutputWnd::kFindXmpTab), (std::vector<wxString>{"\\Holiday\\photo1.xmp"}));
  dialog->Hide();
  ASSERT_TRUE(ActivateWindow(Frame()));
  COutputList& list = Lines(COutputWnd::kFindXmpTab);
  int y = 1;
  while (y < list.GetClientSize().y && list.HitTest(wxPoint(20, y)) != 0) ++y;
  ASSERT_EQ(list.HitTest(wxPoint(20, y + 3)), 0);
  const wxPoint at = list.ClientToScreen(wxPoint(20, y + 3));
  ASSERT_TRUE(Xdotool("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click --repeat 2 1"));
  const auto openedPicture = [&] {
    for (wxDocument* document : App().GetDocManager()->GetDocumentsVector())
      if (auto* picture = dynamic_cast<CPelioDocument*>(document);
          picture && picture->Model().GetDepositPath() == u"\\Holiday\\photo1.png")
        return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil(openedPicture, 30));
  EXPECT_TRUE(m_prompt->Messages().empty());
  Screenshot("find-xmp-hit-opened");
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
