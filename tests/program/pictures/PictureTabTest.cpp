// Picture deposits opened as tabs of the main frame: the open, the question about a modified picture (whose
// Cancel stops the open), and an image operation and Save run from the frame's commands.
#include "AppTestEnvironment.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <wx/aui/tabmdi.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/settings/AppSettings.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureGeometry.h"
#include "program/frame/ProgressStatusBar.h"
#include "program/frame/WindowsDlg.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "pictures/viewwx/PicturePrintout.h"
#include "program/pictures/PelioDocument.h"
#include "platform/wx/MenuBuilder.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/RibbonBuilder.h"
#include "platform/wx/RibbonCommandBar.h"
#include "pictures/viewwx/PelioView.h"
#include "ScreenInput.h"
#include "resources/resource.h"

namespace {

class PictureTabFixture : public AppFixture {
 protected:
  static CPicture Gradient(uint32_t width, uint32_t height) {
    CPicture picture;
    EXPECT_TRUE(picture.Create(width, height, 24));
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        picture.SetPixelColor(x, y, RgbQuad{uint8_t(x * 9), uint8_t(y * 4), 200, 255});
    return picture;
  }
  void StartWithPictures() {
    ASSERT_TRUE(Start());
    ArchiveFileSystem& fs = App().GetArchive();
    ASSERT_TRUE(fs.Create(Utf8ToUtf16((m_configHome.parent_path() / "p.cxa").string()), kMinArchiveSize));
    for (const char16_t* name : {u"\\a.png", u"\\b.png"}) {
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(EncodePicture(Gradient(24, 16), kFormatPng, bytes));
      DepositInfo info;
      info.data = bytes.data();
      info.size = bytes.size();
      info.attributes = 0x20;
      info.name = FileNamePart(name);
      ASSERT_TRUE(fs.ReplaceDeposit(name, info));
    }
    App().Settings().m_bOpenInNewWnd = 0;
  }
  static std::vector<wxDocument*> Documents() {
    const wxDocVector documents = App().GetDocManager()->GetDocumentsVector();
    return {documents.begin(), documents.end()};
  }
  static CPelioDocument* Open(const std::u16string& path) {
    wxDocument* document = App().OpenDeposit(path);
    Pump();
    return wxDynamicCast(document, CPelioDocument);
  }
  // A key with Ctrl held (and Shift when asked), as the frame gets it before any window.
  void PressWithCtrl(int key, bool shift) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.m_controlDown = true;
    event.m_shiftDown = shift;
    event.SetEventObject(&Frame());
    Frame().HandleWindowEvent(event);
    Pump();
  }
  static CPelioView* ViewOf(CPelioDocument* document) {
    return static_cast<CPelioDocView*>(document->GetFirstView())->Window();
  }
};

TEST_F(PictureTabFixture, PictureOpensAsATabAndCancelOnTheSaveQuestionStopsTheNextOpen) {
  StartWithPictures();
  CPelioDocument* first = Open(u"\\a.png");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->Model().GetPicture(), nullptr);
  EXPECT_EQ(first->Model().GetPicture()->GetWidth(), 24u);
  wxView* view = first->GetFirstView();
  ASSERT_NE(view, nullptr);
  auto* tab = wxDynamicCast(view->GetFrame(), wxAuiMDIChildFrame);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->GetMDIParentFrame(), &Frame());

  first->Model().SetModifiedFlag(true);
  m_prompt->messageResult = IDCANCEL;
  EXPECT_EQ(Open(u"\\b.png"), nullptr);
  EXPECT_EQ(Documents(), (std::vector<wxDocument*>{first}));

  m_prompt->messageResult = IDNO;
  CPelioDocument* second = Open(u"\\b.png");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Documents(), (std::vector<wxDocument*>{second}));
  EXPECT_EQ(m_prompt->Messages().size(), 2u);
}

// What the program showed while an encode ran: taken from inside the encode, which holds the UI thread.
struct EncodeSight {
  bool busy;
  GdkCursorType frameCursor;
};
std::vector<EncodeSight> g_encodeSights;
GtkWidget* g_frameWidget = nullptr;

void LookAtTheFrame() {
  GdkWindow* window = g_frameWidget ? gtk_widget_get_window(g_frameWidget) : nullptr;
  GdkCursor* cursor = window ? gdk_window_get_cursor(window) : nullptr;
  g_encodeSights.push_back({wxIsBusy(), cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_BLANK_CURSOR});
}

// Encoding a large picture takes seconds: meanwhile the frame shows the wait cursor, and only then.
TEST_F(PictureTabFixture, SaveShowsTheWaitCursorWhileItEncodes) {
  StartWithPictures();
  CPelioDocument* document = Open(u"\\a.png");
  ASSERT_NE(document, nullptr);
  document->Model().SetModifiedFlag(true);
  g_encodeSights.clear();
  g_frameWidget = Frame().GetHandle();
  BeforeEachEncode(LookAtTheFrame);
  const bool saved = Command(ID_FILE_SAVE);
  BeforeEachEncode(nullptr);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(document->IsModified());
  ASSERT_FALSE(g_encodeSights.empty()) << "the save encoded nothing";
  for (const EncodeSight& sight : g_encodeSights) {
    EXPECT_TRUE(sight.busy);
    EXPECT_EQ(sight.frameCursor, GDK_WATCH);
  }
  EXPECT_FALSE(wxIsBusy());
  g_encodeSights.clear();
  LookAtTheFrame();
  EXPECT_NE(g_encodeSights.front().frameCursor, GDK_WATCH);
}

TEST_F(PictureTabFixture, MirrorAndSaveRunFromTheFrameCommands) {
  StartWithPictures();
  CPelioDocument* document = Open(u"\\a.png");
  ASSERT_NE(document, nullptr);
  document->GetFirstView()->GetFrame()->SetFocus();
  Pump();
  ASSERT_TRUE(Command(ID_CXIMAGE_MIRROR));
  for (const auto until = WaitDeadline(); document->Model().IsBusy() && InTime(until);) {
    Pump();
    wxMilliSleep(1);
  }
  ASSERT_FALSE(document->Model().IsBusy());
  CPicture expected = Gradient(24, 16);
  ASSERT_TRUE(MirrorPicture(expected));
  EXPECT_EQ(document->Model().GetPicture()->GetPixelColor(0, 0), expected.GetPixelColor(0, 0));
  EXPECT_TRUE(document->IsModified());

  ASSERT_TRUE(Command(ID_FILE_SAVE));
  EXPECT_FALSE(document->IsModified());
  std::vector<uint8_t> stored, encoded;
  App().GetArchive().ReadDeposit(u"\\a.png", stored);
  ASSERT_TRUE(EncodePicture(*document->Model().GetPicture(), kFormatPng, encoded));
  EXPECT_EQ(stored, encoded);
}

}  // namespace

namespace {

TEST_F(PictureTabFixture, RibbonOperationsUndoAndTheStatusBarSize) {
  StartWithPictures();
  CPelioDocument* document = Open(u"\\a.png");
  ASSERT_NE(document, nullptr);
  CPelioDoc& model = document->Model();
  auto run = [&](int id) {
    EXPECT_TRUE(Command(id)) << id;
    for (const auto until = WaitDeadline(); model.IsBusy() && InTime(until);) {
      Pump();
      wxMilliSleep(1);
    }
    Pump();
  };
  auto size = [&] { return Frame().GetProgressStatusBar()->GetStatusText(4); };
  run(ID_CXIMAGE_ROTATER);
  run(ID_CXIMAGE_NEGATIVE);
  CPicture expected = Gradient(24, 16);
  ASSERT_TRUE(RotateRight(expected));
  const RgbQuad corner = expected.GetPixelColor(0, 0);
  EXPECT_EQ(model.GetPicture()->GetWidth(), 16u);
  EXPECT_EQ(model.GetPicture()->GetPixelColor(0, 0).red, uint8_t(255 - corner.red));
  EXPECT_EQ(size(), "(16x24x24)");
  run(ID_EDIT_UNDO);
  EXPECT_EQ(model.GetPicture()->GetPixelColor(0, 0).red, corner.red);
  EXPECT_EQ(size(), "(16x24x24)");
  document->Modify(false);
}

}  // namespace

namespace {

// A modified picture tab meets each way a user closes the program or the archive, and each answer to the
// save question: No closes the tab with the rest, Cancel keeps the program, the archive and the picture. The
// frame's forced close (a session's end) still comes after the Cancel.
enum class CloseWay { kWindowManager, kFileExit, kCloseArchive };

class PictureTabCloseTest : public PictureTabFixture,
                            public ::testing::WithParamInterface<std::tuple<CloseWay, int>> {};

TEST_P(PictureTabCloseTest, ModifiedPictureTabClosesOrStays) {
  const auto [way, answer] = GetParam();
  StartWithPictures();
  CPelioDocument* document = Open(u"\\a.png");
  ASSERT_NE(document, nullptr);
  CPelioDoc& model = document->Model();
  ASSERT_TRUE(Command(ID_CXIMAGE_MIRROR));
  for (const auto until = WaitDeadline(); model.IsBusy() && InTime(until);) {
    Pump();
    wxMilliSleep(1);
  }
  Pump();
  ASSERT_TRUE(document->IsModified());
  wxWindow* tab = document->GetFirstView()->GetFrame();

  m_prompt->messageResult = answer;
  const size_t asked = m_prompt->Messages().size();
  switch (way) {
    case CloseWay::kWindowManager: Frame().Close(); break;
    case CloseWay::kFileExit: Command(ID_APP_EXIT); break;
    case CloseWay::kCloseArchive: Command(ID_ARCHIVE_CLOSE); break;
  }
  Pump();
  EXPECT_EQ(m_prompt->Messages().size(), asked + 1);
  if (answer == IDCANCEL) {
    ASSERT_NE(App().GetMainFrame(), nullptr);
    EXPECT_TRUE(App().GetArchive().IsOpen());
    ASSERT_EQ(Documents(), (std::vector<wxDocument*>{document}));
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetFirstView()->GetFrame(), tab);
    EXPECT_TRUE(tab->IsShown());
    // A close that cannot be refused asks again (Yes would still save) and takes the picture with it even
    // when cancelled.
    Frame().Close(true);
    Pump();
    EXPECT_EQ(App().GetMainFrame(), nullptr);
    EXPECT_EQ(m_prompt->Messages().size(), asked + 2);
    EXPECT_TRUE(Documents().empty());
  } else {
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(App().GetMainFrame() != nullptr, way == CloseWay::kCloseArchive);
    if (App().GetMainFrame()) {
      EXPECT_FALSE(App().GetArchive().IsOpen());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, PictureTabCloseTest,
                         ::testing::Combine(::testing::Values(CloseWay::kWindowManager, CloseWay::kFileExit,
                                                              CloseWay::kCloseArchive),
                                            ::testing::Values(IDNO, IDCANCEL)));

}  // namespace

namespace {

// Save, Save As and the ribbon's Save Deposit need a picture; Save Deposit asks for the new deposit's name as
// Save As does. The menus' Undo counts the steps there are to undo.
TEST_F(PictureTabFixture, SaveDepositAsksForANameAndUndoCountsItsSteps) {
  StartWithPictures();
  for (int id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_RIBBON_SAVE_DEPOSIT})
    EXPECT_FALSE(QueryRibbonCommandState(&Frame(), id).enabled) << id << " without a picture";
  CPelioDocument* document = Open(u"\\a.png");
  ASSERT_NE(document, nullptr);
  wxWindow* tab = document->GetFirstView()->GetFrame();
  tab->SetFocus();
  Pump();
  for (int id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_RIBBON_SAVE_DEPOSIT})
    EXPECT_TRUE(QueryRibbonCommandState(&Frame(), id).enabled) << id;

  wxString asked;
  CommandWithModal(ID_RIBBON_SAVE_DEPOSIT, [&] {
    if (auto* dialog = FindModalDialog<wxDialog>()) {
      asked = dialog->GetTitle();
      dialog->EndModal(wxID_CANCEL);
    }
  });
  EXPECT_EQ(asked, LoadResString(AFX_IDS_SAVEFILE)) << "Save Deposit did not ask for the deposit's name";

  CPelioDoc& model = document->Model();
  auto undoText = [&] {
    wxUpdateUIEvent event(ID_EDIT_UNDO);
    event.SetEventObject(tab);
    tab->HandleWindowEvent(event);
    return event.GetText();
  };
  for (int id : {ID_CXIMAGE_MIRROR, ID_CXIMAGE_NEGATIVE}) {
    ASSERT_TRUE(Command(id));
    for (const auto until = WaitDeadline(); model.IsBusy() && InTime(until);) {
      Pump();
      wxMilliSleep(1);
    }
    Pump();
  }
  EXPECT_EQ(undoText(), "Undo (2)\tCtrl+Z");
  ASSERT_TRUE(Command(ID_EDIT_UNDO));
  EXPECT_EQ(undoText(), "Undo (1)\tCtrl+Z");
  document->Modify(false);
}

}  // namespace

namespace {

// Several pictures open at once: opening one that is open brings its tab forward, and Ctrl+Tab and Ctrl+F6 step
// through the tabs, also when the settings hide the tab strip.
TEST_F(PictureTabFixture, OpenPicturesComeForwardAndCtrlTabStepsThroughThem) {
  StartWithPictures();
  App().Settings().m_bOpenInNewWnd = 1;
  CPelioDocument* first = Open(u"\\a.png");
  CPelioDocument* second = Open(u"\\b.png");
  ASSERT_TRUE(first && second);
  auto tabOf = [](CPelioDocument* document) { return document->GetFirstView()->GetFrame(); };
  EXPECT_EQ(Frame().GetActiveChild(), tabOf(second));
  EXPECT_EQ(Open(u"\\a.png"), nullptr);  // no second document of the same deposit
  EXPECT_EQ(Frame().GetActiveChild(), tabOf(first));

  PressWithCtrl(WXK_TAB, false);
  EXPECT_EQ(Frame().GetActiveChild(), tabOf(second));
  PressWithCtrl(WXK_F6, false);
  EXPECT_EQ(Frame().GetActiveChild(), tabOf(first));
  PressWithCtrl(WXK_TAB, true);
  EXPECT_EQ(Frame().GetActiveChild(), tabOf(second));
}

}  // namespace

namespace {

// A quick print asks nothing; with no printer to print on it says so instead of ending without a word.
TEST_F(PictureTabFixture, QuickPrintWithoutAPrinterSaysSo) {
  if (HasPrinter()) GTEST_SKIP() << "a printer is installed here: a quick print would print";
  StartWithPictures();
  ASSERT_NE(Open(u"\\a.png"), nullptr);
  const size_t before = m_prompt->Messages().size();
  ASSERT_TRUE(Command(ID_FILE_PRINT_DIRECT));
  Pump();
  ASSERT_EQ(m_prompt->Messages().size(), before + 1);
  EXPECT_EQ(m_prompt->Messages().back(), LoadResString(IDS_NO_PRINTER));
}

// The broadcast reaches the views of the picture in the active tab: the options as they are now go into the
// picture on a picture-loaded hint. After a Save the properties pane and the status bar describe what was
// written.
TEST_F(PictureTabFixture, BroadcastReachesTheActivePictureAndSaveRefreshesItsDescription) {
  StartWithPictures();
  DepositInfo details;
  details.attributes = 0x20;
  details.name = u"a.png";
  details.creation = details.lastWrite = details.lastAccess = 1700000000;
  ASSERT_TRUE(App().GetArchive().SetItemDetail(u"\\a.png", details));
  CPelioDocument* document = Open(u"\\a.png");
  ASSERT_NE(document, nullptr);
  CPelioDoc& model = document->Model();
  App().Settings().m_pictureOptions.jpegQuality = 55;
  App().Settings().m_pictureOptions.resolutionX = 300;
  App().BroadcastUpdate(nullptr, kHintPictureLoaded);
  EXPECT_EQ(model.GetPicture()->GetJpegQuality(), 55.0f);
  EXPECT_EQ(model.GetPicture()->GetXDpi(), 300u);

  Frame().Raise();
  Pump();
  ASSERT_TRUE(Frame().IsPaneShown(kPaneProperties));
  CPropertiesPane& pane = *Frame().GetPropertiesPane();
  App().ShowInPropertiesPane(u"\\a.png");
  const auto dimension = [&] {
    for (const PropertyRow& row : pane.Model().Rows(PropertyTab::kFile))
      if (row.value.find(u" x ") != std::u16string::npos && row.value.find(u"MP)") != std::u16string::npos)
        return row.value.substr(0, row.value.find(u'('));
    return std::u16string(u"<none>");
  };
  ASSERT_EQ(dimension(), u"24 x 16");
  ASSERT_TRUE(Command(ID_CXIMAGE_ROTATER));
  for (const auto until = WaitDeadline(); model.IsBusy() && InTime(until);) {
    Pump();
    wxMilliSleep(1);
  }
  ASSERT_TRUE(Command(ID_FILE_SAVE));
  Pump();
  EXPECT_FALSE(document->IsModified());
  EXPECT_EQ(dimension(), u"16 x 24");
  EXPECT_EQ(Frame().GetProgressStatusBar()->GetStatusText(4), "(16x24x24)");
}

}  // namespace

namespace {

// The Windows dialog reaches every open picture while the settings hide the tab strip: Save writes the chosen
// picture, Close asks about changes as the tab's close box does (Cancel keeps it), Activate brings it forward.
TEST_F(PictureTabFixture, WindowsDialogSavesClosesAndActivatesTheChosenPicture) {
  StartWithPictures();
  App().Settings().m_bOpenInNewWnd = 1;
  ASSERT_EQ(App().Settings().m_nMdiTabStyle, 0);
  CPelioDocument* first = Open(u"\\a.png");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Command(ID_CXIMAGE_MIRROR));
  for (const auto until = WaitDeadline(); first->Model().IsBusy() && InTime(until);) {
    Pump();
    wxMilliSleep(1);
  }
  ASSERT_TRUE(first->IsModified());
  CPelioDocument* second = Open(u"\\b.png");
  ASSERT_NE(second, nullptr);
  second->Model().SetModifiedFlag(true);
  wxWindow* firstTab = first->GetFirstView()->GetFrame();
  wxWindow* secondTab = second->GetFirstView()->GetFrame();
  ASSERT_EQ(Frame().GetActiveChild(), secondTab);
  // Each picture as its tab names it.
  auto title = [](wxWindow* tab) { return static_cast<wxAuiMDIChildFrame*>(tab)->GetTitle(); };
  const std::vector<wxString> titles{title(firstTab), title(secondTab)};

  bool shown = false;
  std::vector<wxString> listed, afterClose;
  size_t askedOnCancel = 0, askedOnNo = 0;
  bool firstSaved = false;
  CommandWithModal(ID_WINDOW_MANAGER, [&] {
    auto* dialog = FindModalDialog<CWindowsDlg>();
    if (!dialog) return;
    shown = true;
    auto* list = dynamic_cast<wxListBox*>(dialog->GetDlgItem(IDC_WINDOWS_LIST));
    if (!list) return dialog->EndModal(wxID_CANCEL);
    const auto strings = [list] {
      const wxArrayString all = list->GetStrings();
      return std::vector<wxString>(all.begin(), all.end());
    };
    listed = strings();
    auto choose = [&](int row) {
      list->DeselectAll();
      list->SetSelection(row);
    };
    choose(1);
    size_t before = m_prompt->Messages().size();
    m_prompt->messageResult = IDCANCEL;
    Click(*dialog, IDC_WINDOWS_CLOSE);
    Pump();
    askedOnCancel = m_prompt->Messages().size() - before;
    before = m_prompt->Messages().size();
    m_prompt->messageResult = IDNO;
    choose(1);
    Click(*dialog, IDC_WINDOWS_CLOSE);
    Pump();
    askedOnNo = m_prompt->Messages().size() - before;
    afterClose = strings();
    choose(0);
    Click(*dialog, IDC_WINDOWS_SAVE);
    firstSaved = !first->IsModified();
    Click(*dialog, IDC_WINDOWS_ACTIVATE);
  });
  Pump();
  ASSERT_TRUE(shown) << "no Windows dialog";
  EXPECT_EQ(listed, titles);
  EXPECT_EQ(askedOnCancel, 1u);
  EXPECT_EQ(askedOnNo, 1u);
  EXPECT_EQ(afterClose, (std::vector<wxString>{titles[0]}));
  EXPECT_EQ(Documents(), (std::vector<wxDocument*>{first}));
  EXPECT_TRUE(firstSaved);
  std::vector<uint8_t> stored, encoded;
  App().GetArchive().ReadDeposit(u"\\a.png", stored);
  ASSERT_TRUE(EncodePicture(*first->Model().GetPicture(), kFormatPng, encoded));
  EXPECT_EQ(stored, encoded);
  EXPECT_EQ(Frame().GetActiveChild(), firstTab);
}

}  // namespace

namespace {

// Tiling sets the open pictures side by side (each in its own group of the document area), Cascade and Arrange
// gather them into one group again; all four need a picture and leave the active one active.
TEST_F(PictureTabFixture, WindowCommandsTileAndGatherTheOpenPictures) {
  StartWithPictures();
  App().Settings().m_bOpenInNewWnd = 1;
  for (int id : {ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT, ID_WINDOW_CASCADE, ID_WINDOW_ARRANGE})
    EXPECT_FALSE(QueryRibbonCommandState(&Frame(), id).enabled) << id << " without a picture";
  CPelioDocument* first = Open(u"\\a.png");
  CPelioDocument* second = Open(u"\\b.png");
  ASSERT_TRUE(first && second);
  wxAuiNotebook* book = Frame().GetNotebook();
  auto group = [book](CPelioDocument* document) {
    wxAuiTabCtrl* tabs = nullptr;
    int index = -1;
    EXPECT_TRUE(book->FindTab(document->GetFirstView()->GetFrame(), &tabs, &index));
    return tabs;
  };
  wxWindow* active = Frame().GetActiveChild();
  const struct {
    int command;
    bool apart;
  } steps[] = {{ID_WINDOW_TILE_HORZ, true}, {ID_WINDOW_CASCADE, false}, {ID_WINDOW_TILE_VERT, true},
               {ID_WINDOW_ARRANGE, false}};
  for (const auto& step : steps) {
    EXPECT_TRUE(QueryRibbonCommandState(&Frame(), step.command).enabled) << step.command;
    ASSERT_TRUE(Command(step.command)) << step.command;
    Pump();
    EXPECT_EQ(group(first) != group(second), step.apart) << step.command;
    EXPECT_EQ(book->GetPageCount(), 2u) << step.command;
    EXPECT_EQ(Frame().GetActiveChild(), active) << step.command;
  }
  EXPECT_EQ(Documents().size(), 2u);
}

}  // namespace

namespace {

// The properties pane describes the picture in front, whichever way it came forward: opened, or reached with
// Ctrl+Tab.
TEST_F(PictureTabFixture, PropertiesPaneFollowsThePictureInFront) {
  StartWithPictures();
  for (const char16_t* name : {u"a.png", u"b.png"}) {
    DepositInfo details;  // the pane describes a deposit by its details
    details.attributes = 0x20;
    details.name = name;
    details.creation = details.lastWrite = details.lastAccess = 1700000000;
    ASSERT_TRUE(App().GetArchive().SetItemDetail(u"\\" + details.name, details));
  }
  App().Settings().m_bOpenInNewWnd = 1;
  Frame().Raise();
  Pump();
  ASSERT_TRUE(Frame().IsPaneShown(kPaneProperties));
  CPropertiesPane& pane = *Frame().GetPropertiesPane();
  ASSERT_NE(Open(u"\\a.png"), nullptr);
  EXPECT_EQ(pane.Model().Deposit(), u"\\a.png");
  ASSERT_NE(Open(u"\\b.png"), nullptr);
  EXPECT_EQ(pane.Model().Deposit(), u"\\b.png");
  PressWithCtrl(WXK_TAB, false);
  EXPECT_EQ(pane.Model().Deposit(), u"\\a.png") << "after Ctrl+Tab";
  PressWithCtrl(WXK_TAB, true);
  EXPECT_EQ(pane.Model().Deposit(), u"\\b.png") << "after Ctrl+Shift+Tab";
}

// A fitted picture's status bar shows the zoom in force as soon as the picture is there, not the progress
// display's "0 %"; Zoom In then shows its own.
TEST_F(PictureTabFixture, StatusBarShowsTheFittedZoomOfAPictureJustOpened) {
  StartWithPictures();
  CPelioDocument* document = Open(u"\\a.png");
  ASSERT_NE(document, nullptr);
  Frame().Raise();
  Settle();
  // The first frame on a display changes its size once the window manager has told the toolkit its borders, and
  // the fitted zoom with it: each check compares with the zoom in force when it is made.
  auto zoomText = [&] { return wxString::Format("%4.0f %%", double(document->Model().GetZoom()) * 100); };
  ASSERT_GT(document->Model().GetZoom(), 0.0f);
  EXPECT_EQ(Frame().GetProgressStatusBar()->GetStatusText(2), zoomText());
  ViewOf(document)->SetFocus();
  Settle();
  EXPECT_EQ(Frame().GetProgressStatusBar()->GetStatusText(2), zoomText()) << "after the view took the focus";
}

// The picture's context menu takes its items from the picture window's update handlers, as its menus do:
// Undo counts the steps there are, and is offered only when there is one; Crop only with a selection.
TEST_F(PictureTabFixture, ContextMenuItemsFollowThePicturesState) {
  StartWithPictures();
  CPelioDocument* document = Open(u"\\a.png");
  ASSERT_NE(document, nullptr);
  CPelioView* view = ViewOf(document);
  Frame().Raise();
  view->SetFocus();
  Settle();
  struct Shown {
    wxString undo;
    bool undoEnabled = true, cropEnabled = true;
  };
  std::optional<Shown> shown;
  // The items are read while the menu stands on the screen, after its own update pass.
  wxTimer reader;
  wxMenu* open = nullptr;
  reader.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxMenuItem* undo = open ? open->FindItem(ID_EDIT_UNDO) : nullptr;
    wxMenuItem* crop = open ? open->FindItem(ID_CXIMAGE_CROP) : nullptr;
    // The label and the shortcut beside it, as the menu shows them.
    if (undo && crop)
      shown = Shown{undo->GetItemLabel() + "\t" + GetMenuItemShortcutText(undo), undo->IsEnabled(), crop->IsEnabled()};
    // Closed only now that it is open, however long it took to come.
    EXPECT_EQ(std::system("xdotool key Escape"), 0);
  });
  view->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    open = event.GetMenu();
    reader.StartOnce(100);
  });
  auto rightClick = [&] {
    shown.reset();
    const wxRect area = view->GetScreenRect();
    const wxPoint centre = area.GetPosition() + wxPoint(area.width / 2, area.height / 2);
    EXPECT_TRUE(Xdotool("mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y) +
                        " click 3"));
    EXPECT_TRUE(RunUntil([&] { return shown.has_value(); })) << "no context menu";
  };
  rightClick();
  ASSERT_TRUE(shown) << "no context menu";
  EXPECT_EQ(shown->undo, "Undo (0)\tCtrl+Z");
  EXPECT_FALSE(shown->undoEnabled);
  EXPECT_FALSE(shown->cropEnabled);
  ASSERT_TRUE(Command(ID_CXIMAGE_MIRROR));
  ASSERT_TRUE(RunUntil([&] { return !document->Model().IsBusy(); })) << "the mirror did not end";
  Settle();
  rightClick();
  ASSERT_TRUE(shown) << "no context menu";
  EXPECT_EQ(shown->undo, "Undo (1)\tCtrl+Z");
  EXPECT_TRUE(shown->undoEnabled);
  document->Modify(false);
}

// A disabled ribbon button looks disabled: its label is clearly dimmer on the screen than when it is enabled.
// Save Deposit and the picture commands are disabled with no picture open.
TEST_F(PictureTabFixture, RibbonButtonsLookDisabledWithoutAPicture) {
  StartWithPictures();
  Frame().Raise();
  Xdotool("mousemove 5 1190");  // no button is under the pointer
  // The largest colour difference from the button's own background across its label, on the screen.
  auto labelContrast = [this](int command, bool& enabled) {
    for (CRibbonCommandBar* bar : Frame().GetRibbon()->GetCommandBars()) {
      const CRibbonCommandBar::Button* button = bar->FindCommand(command);
      if (!button || !bar->IsShownOnScreen()) continue;
      enabled = button->enabled;
      bar->Refresh();
      bar->Update();
      const wxImage screen = ScreenImage();
      wxRect rect = bar->GetItemRect(button->buttonId);
      rect.SetPosition(bar->ClientToScreen(rect.GetPosition()));
      const uint32_t background = ScreenPixel(screen, rect.GetTopLeft() + wxPoint(1, 1));
      int most = 0;
      for (int y = rect.y; y < rect.GetBottom(); ++y)
        for (int x = rect.x + 22; x < rect.GetRight(); ++x) {
          const uint32_t pixel = ScreenPixel(screen, {x, y});
          int difference = 0;
          for (int shift : {0, 8, 16}) difference += std::abs(int((pixel >> shift) & 0xFF) - int((background >> shift) & 0xFF));
          most = std::max(most, difference);
        }
      return most;
    }
    ADD_FAILURE() << "no button of command " << command << " on the screen";
    return 0;
  };
  for (int command : {ID_RIBBON_SAVE_DEPOSIT, ID_CXIMAGE_ROTATEL}) {
    SCOPED_TRACE(command);
    bool enabled = true;
    Pump();
    const int off = labelContrast(command, enabled);
    EXPECT_FALSE(enabled) << "without a picture";
    CPelioDocument* document = Open(u"\\a.png");
    ASSERT_NE(document, nullptr);
    ViewOf(document)->SetFocus();
    Pump();
    const int on = labelContrast(command, enabled);
    EXPECT_TRUE(enabled) << "with a picture";
    EXPECT_LT(off * 10, on * 7) << "the disabled label differs " << off << " from its background, the enabled one " << on;
    App().DiscardAllDocuments();
    Pump();
  }
}

}  // namespace
