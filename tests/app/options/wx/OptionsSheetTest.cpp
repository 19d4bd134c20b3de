// The options sheet on the English library, driven through its real controls.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/options/wx/OptionsSheet.h"
#include "platform/LanguageLibrary.h"
#include "resources/resource.h"

namespace {
// Brings wxWidgets up once for the whole test program and loads the English texts the sheet is
// built from. A fatal failure in SetUp, such as a missing display, keeps googletest from running
// the tests.
struct WxEnvironment : ::testing::Environment {
  void SetUp() override {
    static int argc = 1;
    static char name[] = "options_sheet_tests";
    static char* argv[] = {name, nullptr};
    // The app object must be in place before wxEntryStart, which otherwise creates one itself.
    wxApp::SetInstance(new wxApp);
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
    wxTheApp->CallOnInit();
    std::string error;
    ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
  }
  void TearDown() override { wxEntryCleanup(); }
};
// Registered during static initialisation, before the tests are run. Googletest owns the object
// and deletes it, so nothing here may do so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// Both a missing id and a control of another class end as null in the dynamic_cast and are
// reported. ASSERT_NE cannot be used, since it needs a function that returns void.
template <typename T>
T* Control(wxWindow* page, int id) {
  auto* control = dynamic_cast<T*>(page->FindWindow(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

// Imitates a user's click. SetValue on a radio button sends no event, so the matching one is built
// here and handed to the button, from where it can climb to its parents. ProcessWindowEvent runs
// the handlers before it returns, so callers can check the effect in their next statement.
void Click(wxWindow* host, int id) {
  wxWindow* button = host->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  if (auto* radio = dynamic_cast<wxRadioButton*>(button)) radio->SetValue(true);
  wxCommandEvent event(dynamic_cast<wxRadioButton*>(button) ? wxEVT_RADIOBUTTON : wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Gives each test fresh settings with known starting values: TIFF code 3, JPEG quality 90, tab
// style 0. The tests compare against these to see whether a sheet wrote anything.
class OptionsSheetTest : public ::testing::Test {
 protected:
  OptionsSheetTest() {
    settings_.m_pictureOptions.tifOptions = 3;
    settings_.m_pictureOptions.jpegQuality = 90;
    settings_.m_strUILanguage = u"Germany";
    settings_.m_nMdiTabStyle = 0;
  }
  // Runs the sheet with `action` inside its modal loop; a sheet still open after a while ends as cancelled.
  int Run(std::function<void(COptionsSheet&)> action) {
    COptionsSheet sheet(settings_, [this](int tabs) { applied_.push_back(tabs); });
    // CallAfter only queues the action; it runs once DoModal below starts handling events, so the
    // action finds the sheet already modal. Capturing by reference holds because DoModal returns
    // before these locals end.
    sheet.CallAfter([&] { action(sheet); });
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // EndModal is valid only while the modal loop runs. Ending as cancelled makes a test that
      // expects IDOK fail instead of hanging.
      if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
    });
    guard.StartOnce(5000);
    return sheet.DoModal();
  }

  CAppSettings settings_{"/nonexistent/options.conf"};
  std::vector<int> applied_;
};
}  // namespace

TEST_F(OptionsSheetTest, OkWritesThePagesAndAppliesTheTabsAtOnce) {
  const int result = Run([](COptionsSheet& sheet) {
    EXPECT_EQ(sheet.GetBookCtrl()->GetPageCount(), 3u);
    wxWindow* general = sheet.GeneralPage();
    wxWindow* image = sheet.ImagePage();
    EXPECT_TRUE(Control<wxRadioButton>(image, IDC_OPT_TIFF_FAX)->GetValue());
    EXPECT_EQ(Control<wxChoice>(general, IDC_OPT_UI_LANGUAGE)->GetStringSelection(), "Germany");
    Control<wxCheckBox>(general, IDC_OPT_HICOLOR_ICONS)->SetValue(false);
    Click(general, IDC_OPT_MDI_TABS_ON);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    Control<wxTextCtrl>(image, IDC_OPT_JPEG_QUALITY)->ChangeValue("80.5");
    Click(image, IDC_OPT_JPEG_PROGRESSIVE);
    Click(image, IDC_OPT_SUBSAMPLING_444);
    Click(sheet.BackgroundPage(), IDC_OPT_BACKGROUND_HATCH);
    Click(&sheet, wxID_OK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(settings_.m_bHiColorIcons, 0);
  EXPECT_EQ(settings_.m_nMdiTabStyle, 1);
  EXPECT_EQ(settings_.m_strUILanguage, u"Germany");
  EXPECT_EQ(settings_.m_pictureOptions.tifOptions, 4);  // Fax saves as 4
  EXPECT_FLOAT_EQ(settings_.m_pictureOptions.jpegQuality, 80.5f);
  // Progressive is 0x10 and 4:4:4 subsampling is 0x2000, together 0x2010.
  EXPECT_EQ(settings_.m_pictureOptions.jpegOptions, 0x2010);
  EXPECT_EQ(settings_.m_pictureOptions.backgroundType, 1);
  // The callback ran exactly once, with the new tab style 1.
  EXPECT_EQ(applied_, std::vector<int>{1});
}

// Edits on two pages live only in the controls until OK, so the settings still hold the fixture's
// values and the tab callback is not called.
TEST_F(OptionsSheetTest, CancelChangesNothing) {
  const int result = Run([](COptionsSheet& sheet) {
    Click(sheet.GeneralPage(), IDC_OPT_MDI_TABS_ON);
    Control<wxTextCtrl>(sheet.ImagePage(), IDC_OPT_JPEG_QUALITY)->ChangeValue("10");
    Click(sheet.ImagePage(), IDC_OPT_TIFF_LZW);
    Click(&sheet, wxID_CANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(settings_.m_nMdiTabStyle, 0);
  EXPECT_EQ(settings_.m_pictureOptions.tifOptions, 3);
  EXPECT_FLOAT_EQ(settings_.m_pictureOptions.jpegQuality, 90);
  EXPECT_TRUE(applied_.empty());
}

TEST_F(OptionsSheetTest, TiffCodeWithoutAButtonIsKeptUnlessOneIsClicked) {
  settings_.m_pictureOptions.tifOptions = 6;
  EXPECT_EQ(Run([](COptionsSheet& sheet) { Click(&sheet, wxID_OK); }), IDOK);
  EXPECT_EQ(settings_.m_pictureOptions.tifOptions, 6);
  // Code 6 is still stored from the first run, and this new sheet again starts without a chosen
  // TIFF button; the click makes it 5.
  EXPECT_EQ(Run([](COptionsSheet& sheet) {
              Click(sheet.ImagePage(), IDC_OPT_TIFF_LZW);
              Click(&sheet, wxID_OK);
            }),
            IDOK);
  EXPECT_EQ(settings_.m_pictureOptions.tifOptions, 5);
}

TEST_F(OptionsSheetTest, NumbersOutsideTheirRangeKeepTheSheetOpen) {
  const struct {
    int control;
    const char* text;
  } cases[] = {{IDC_OPT_JPEG_QUALITY, "100.5"}, {IDC_OPT_JPEG_QUALITY, "abc"}, {IDC_OPT_RES_X, "-1"},
               {IDC_OPT_RES_X, "10001"},        {IDC_OPT_RES_Y, "-5"},          {IDC_OPT_RES_Y, "20000"}};
  for (const auto& c : cases) {
    bool stayedOpen = false;
    const int result = Run([&](COptionsSheet& sheet) {
      Control<wxTextCtrl>(sheet.ImagePage(), c.control)->ChangeValue(c.text);
      Click(&sheet, wxID_OK);
      // Click has already run the OK handler, so a sheet that is still modal here has refused the
      // number. The selection check below expects page 1, the one with the wrong field, in front.
      stayedOpen = sheet.IsModal();
      EXPECT_EQ(sheet.GetBookCtrl()->GetSelection(), 1) << c.text;
      // Without this the modal loop would go on until the guard timer ends it after five seconds.
      Click(&sheet, wxID_CANCEL);
    });
    EXPECT_TRUE(stayedOpen) << c.text;
    EXPECT_EQ(result, IDCANCEL) << c.text;
    EXPECT_FLOAT_EQ(settings_.m_pictureOptions.jpegQuality, 90);
    EXPECT_EQ(settings_.m_pictureOptions.resolutionX, 96);
  }
}
