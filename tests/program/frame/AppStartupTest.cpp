// Start-up and exit of the program: the language library, the frame it builds, and the settings.
#include "AppTestEnvironment.h"

#include <fstream>
#include <sstream>

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/notebook.h>
#include <wx/propgrid/manager.h>
#include <wx/ribbon/bar.h>
#include <wx/stdpaths.h>
#include <wx/toolbar.h>

#include "program/frame/FramePanes.h"
#include "program/frame/ProgressStatusBar.h"
#include "app/settings/AppSettings.h"
#include "app/shell/WindowTitle.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/RibbonBuilder.h"
#include "platform/wx/RibbonCommandBar.h"
#include "platform/wx/ToolbarBuilder.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "resources/resource.h"

namespace {

// The title of a frame with no archive open: the program name, taken from the running executable's
// own path, then a separator with nothing after it. Asking for the path at run time lets the
// expectation hold whatever the test binary is called.
wxString ExpectedTitle()
{
    return ToWx(ProgramNameFromPath(FromWx(wxStandardPaths::Get().GetExecutablePath()))) + " - ";
}

// What one configured language must produce. The test reads captions[i] with the pane's own number
// up to kFramePaneCount, so a pane added to the frame needs a caption in each row, at the same
// position.
struct LanguageCase {
    const char* uiLanguage;
    const char* firstTab;
    std::vector<const char*> captions;  // of the eight panes, in creation order
};

// Each language gets a complete start and stop in the same process. The config is written first
// because start-up reads it, and Stop ends each round so that the next language begins without a
// frame.
TEST_F(AppFixture, FrameComesUpInTheConfiguredLanguage)
{
    // The setting's value for German is "Germany". Captions are compared exactly, so the
    // lower-case "properties" is part of the expectation.
    const LanguageCase cases[] = {
        {"English", "Home",
         {"Folder", "Deposit", "properties", "Tag", "Tag Item", "Category", "Category Item", "Output"}},
        {"Germany", "Start",
         {"Ordner", "Depot", "Eigenschaften", "Tag", "Tag-Element", "Kategorie", "Kategorie-Element", "Ausgabe"}},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.uiLanguage);
        WriteConfig(std::string("[Options]\nUILanguage=") + c.uiLanguage + "\n");
        ASSERT_TRUE(Start());
        CMainFrame& frame = Frame();
        EXPECT_TRUE(frame.IsShown());
        EXPECT_EQ(frame.GetTitle(), ExpectedTitle());
        // The reporter installed in SetUp collects load failures here, so an empty list means
        // start-up reported none.
        EXPECT_TRUE(m_loadFailures.empty());

        CRibbonHost* ribbon = frame.GetRibbon();
        ASSERT_NE(ribbon, nullptr);
        ASSERT_FALSE(ribbon->IsEmpty());
        ASSERT_GT(ribbon->GetRibbonBar()->GetPageCount(), 1u);
        EXPECT_EQ(ribbon->GetRibbonBar()->GetPage(0)->GetLabel(), c.firstTab);

        wxAuiManager& docking = frame.GetDockingManager();
        for (int i = 0; i < kFramePaneCount; ++i) {
            // For a window it doesn't manage, wxAUI hands back a shared null pane instead of
            // failing. IsOk must therefore hold before the other fields mean anything.
            wxAuiPaneInfo& pane = docking.GetPane(frame.GetPaneHost(FramePane(i)));
            ASSERT_TRUE(pane.IsOk()) << i;
            EXPECT_EQ(pane.caption, c.captions[i]) << i;
            EXPECT_TRUE(pane.IsShown()) << i;
            EXPECT_TRUE(pane.icon.IsOk()) << i;
            EXPECT_EQ(pane.icon.GetDefaultSize().x, 16) << i;
        }
        // Docked below: the same column as the pane above, one place further down.
        for (int i = 0; i < kFramePaneCount; ++i) {
            // A negative value marks a pane that isn't stacked under another; otherwise it is the
            // number of the pane above.
            if (kFramePanes[i].below < 0) continue;
            wxAuiPaneInfo& pane = docking.GetPane(frame.GetPaneHost(FramePane(i)));
            wxAuiPaneInfo& above = docking.GetPane(frame.GetPaneHost(FramePane(kFramePanes[i].below)));
            EXPECT_EQ(pane.dock_direction, above.dock_direction) << i;
            EXPECT_EQ(pane.dock_row, above.dock_row) << i;
            // Direction and row describe the requested docking, while rect is the place the layout
            // really gave the pane. Comparing y proves that the stacking took effect.
            EXPECT_GT(pane.rect.y, above.rect.y) << i;
        }
        EXPECT_EQ(docking.GetPane(frame.GetPaneHost(kPaneProperties)).dock_direction, wxAUI_DOCK_RIGHT);
        EXPECT_EQ(docking.GetPane(frame.GetPaneHost(kPaneOutput)).dock_direction, wxAUI_DOCK_BOTTOM);

        CProgressStatusBar* status = frame.GetProgressStatusBar();
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->GetFieldsCount(), 8);
        // Progress is fed in directly, without any work running: 42 must reach the gauge as a
        // number and field 2 as the text "42 %".
        frame.OnProgress(42);
        EXPECT_EQ(status->GetGauge()->GetValue(), 42);
        EXPECT_EQ(status->GetStatusText(2), "42 %");
        wxRect field;
        // The gauge is a separate window laid over field 1, so its position has to be compared
        // with the field's rectangle. Only its top left corner is checked.
        ASSERT_TRUE(status->GetFieldRect(1, field));
        EXPECT_TRUE(field.Contains(status->GetGauge()->GetRect().GetTopLeft()));
        Stop();
    }
}

// The language name must match exactly: another case, a trailing space or an empty value all fail.
// Such a value ends start-up without a frame, a prompt or a reported load failure, unlike a known
// language whose library can't be loaded.
TEST_F(AppFixture, ValuesOutsideTheLanguageTableEndStartUpSilently)
{
    for (const char* value : {"German", "english", "ENGLISH", "Germany ", ""}) {
        SCOPED_TRACE(value);
        WriteConfig(std::string("[Options]\nUILanguage=") + value + "\n");
        EXPECT_FALSE(Start());
        EXPECT_EQ(App().GetMainFrame(), nullptr);
        EXPECT_TRUE(m_loadFailures.empty());
        EXPECT_TRUE(m_prompt->asked.empty());
        // A start that returned false still counts as running for the fixture, so Stop calls
        // OnExit here too.
        Stop();
    }
}

// Works on a temporary data folder, so the real language libraries stay untouched while one is
// damaged and the others are left out.
TEST_F(AppFixture, AMissingOrDamagedLibraryShowsTheLoadFailureAndEndsStartUp)
{
    char pattern[] = "/tmp/cofrix-data-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::path data(pattern);
    std::filesystem::copy_file(std::filesystem::path(COFRIX_DATA_DIR) / "cofrixENU.dll", data / "cofrixENU.dll");
    // The damaged library is the English one cut short; the missing one is simply absent.
    std::string english = ReadFile(data / "cofrixENU.dll");
    // The whole library is already in memory, because opening with trunc empties the file. The
    // temporary stream closes at the end of this statement, so the 700 bytes are on disk before
    // the first start.
    std::ofstream(data / "cofrixENU.dll", std::ios::binary | std::ios::trunc) << english.substr(0, 700);
    // Germany and Korean meet an absent file and English meets the truncated one. Both kinds of
    // failure give the same message, which differs only in the file name.
    struct Case {
        const char* uiLanguage;
        const char* message;
    } cases[] = {{"Germany", "Load language resource fail: cofrixDEU.dll"},
                 {"English", "Load language resource fail: cofrixENU.dll"},
                 {"Korean", "Load language resource fail: cofrixKOR.dll"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uiLanguage);
        // The list grows over all starts of one test. Without clearing it, the second case would
        // find two messages and the comparison below, which demands exactly one, would fail.
        m_loadFailures.clear();
        WriteConfig(std::string("[Options]\nUILanguage=") + c.uiLanguage + "\n");
        EXPECT_FALSE(Start(data.string()));
        EXPECT_EQ(App().GetMainFrame(), nullptr);
        EXPECT_EQ(m_loadFailures, std::vector<wxString>{c.message});
        Stop();
    }
    std::filesystem::remove_all(data);
}

TEST_F(AppFixture, AFirstStartMakesTheConfigFolderAndExitWritesTheSettings)
{
    // SetUp only chooses the folder's name, and this test writes no config, so start-up has to
    // create it.
    ASSERT_FALSE(std::filesystem::exists(m_configHome));
    ASSERT_TRUE(Start());
    // A first start stores the time of the check instead of checking.
    EXPECT_FALSE(App().IsStartupCheckRunning());
    // Read while the program still runs: the check time is already stored, but an ordinary setting
    // such as OpenInNewWnd isn't written until exit.
    std::string atStart = ReadFile(ConfigFile());
    EXPECT_NE(atStart.find("LastCheckTime="), std::string::npos) << atStart;
    EXPECT_EQ(atStart.find("OpenInNewWnd"), std::string::npos) << atStart;

    // The command leaves the option unchecked, which exit stores as 0, and ID_SHOW_XMP ends up
    // stored as 1. The other three lines looked for at exit were not changed here, so settings
    // left alone are written as well.
    ASSERT_TRUE(Command(ID_OPEN_IN_NEW_WINDOW));
    EXPECT_FALSE(QueryRibbonCommandState(&Frame(), ID_OPEN_IN_NEW_WINDOW).checked);
    ASSERT_TRUE(Command(ID_SHOW_XMP));
    Stop();
    std::string atExit = ReadFile(ConfigFile());
    for (const char* line : {"OpenInNewWnd=0", "ShowXmp=1", "UILanguage=English", "HiColorIcons=1", "ShowPicture=1"})
        EXPECT_NE(atExit.find(line), std::string::npos) << line << "\n" << atExit;
}

// An archive named on the command line that is not there: the user hears which file was not found.
TEST_F(AppFixture, AMissingArchiveOnTheCommandLineIsReported)
{
    // A sibling of the config folder inside this test's own temporary folder. Nothing creates
    // "gone", so the path is certain to be missing.
    const std::string missing = (m_configHome.parent_path() / "gone" / "holiday.cxa").string();
    static char program[] = "app_frame_tests";
    std::string argument = missing;
    char* arguments[] = {program, argument.data(), nullptr};
    App().argc = 2;
    App().argv.Init(2, arguments);
    const bool started = Start();
    // The application object is shared by all tests in the process. The arguments are reset before
    // any assertion can leave the test, or a later start would try to open this archive too.
    App().argc = 1;
    App().argv.Init(1, arguments);
    // A missing archive is reported, but it doesn't end start-up: the frame comes up with no
    // archive and the plain title.
    ASSERT_TRUE(started);
    EXPECT_FALSE(App().IsArchiveOpen());
    const std::vector<wxString> messages = m_prompt->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], FormatResString(AFX_IDP_FAILED_INVALID_PATH, {WxArg(wxString::FromUTF8(missing))}));
    EXPECT_TRUE(messages[0].StartsWith(wxString::FromUTF8(missing) + "\nCannot find this file.")) << messages[0];
    EXPECT_EQ(Frame().GetTitle(), ExpectedTitle());
}

TEST_F(AppFixture, TheLookChosenIsAppliedAtTheNextStart)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Command(ID_VIEW_APPLOOK_WINDOWS_7));
    EXPECT_TRUE(QueryRibbonCommandState(&Frame(), ID_VIEW_APPLOOK_WINDOWS_7).checked);
    // Choosing one look must also leave the other unchecked.
    EXPECT_FALSE(QueryRibbonCommandState(&Frame(), ID_VIEW_APPLOOK_OFF_2007_BLACK).checked);
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(App().Settings().m_nAppLook, ID_VIEW_APPLOOK_WINDOWS_7);
    EXPECT_TRUE(QueryRibbonCommandState(&Frame(), ID_VIEW_APPLOOK_WINDOWS_7).checked);
}

// The pane captions keep their icons when the next start loads the docking layout the last one saved.
TEST_F(AppFixture, ThePaneCaptionsKeepTheirIconsAcrossStarts)
{
    // Counts panes that have both a caption and a valid icon; each adds 0 or 1. Panes without a
    // caption don't count, so the expected total is the number of frame panes.
    const auto captionIcons = [this] {
        int icons = 0;
        const wxAuiPaneInfoArray& panes = wxAuiManager::GetManager(&Frame())->GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i) icons += panes[i].HasCaption() && panes[i].icon.IsOk();
        return icons;
    };
    // The first round starts without a saved layout and saves one on Stop. The second, using the
    // same config folder, starts with it.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(Start());
        EXPECT_EQ(captionIcons(), kFramePaneCount);
        Stop();
    }
    // Guards the test itself: had no layout been saved, the second round would have repeated the
    // first and proved nothing.
    EXPECT_NE(ReadFile(ConfigFile()).find("DockingLayout="), std::string::npos);
}

}  // namespace

namespace {

// Invalid bitmaps never match, so two missing images don't pass as equal. Equal sizes are required
// first because the second buffer is read to the length of the first: a 16 x 16 image has n = 256,
// hence 768 colour bytes and, if present, 256 alpha bytes. Alpha is read only when both images
// have it.
bool SamePixels(const wxBitmap& a, const wxBitmap& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
    const wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
    const size_t n = size_t(x.GetWidth()) * x.GetHeight();
    if (!std::equal(x.GetData(), x.GetData() + 3 * n, y.GetData())) return false;
    return x.HasAlpha() == y.HasAlpha() && (!x.HasAlpha() || std::equal(x.GetAlpha(), x.GetAlpha() + n, y.GetAlpha()));
}

// The properties pane's two buttons show the library's strip 184 (185 with high-colour icons) and a tooltip; the
// list panes' menu buttons show the images the frame took from toolbar 181 (bitmap 182 with high colour).
TEST_F(AppFixture, PaneButtonsShowTheLibrarysImagesAndTooltips)
{
    const struct {
        int hiColor;
        uint16_t properties, menuImages;
    } cases[] = {{1, IDB_PROPERTIES_TOOLBAR_HC, IDB_MENU_IMAGES_HC}, {0, IDR_PROPERTIES_TOOLBAR, IDR_MENU_IMAGES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hiColor);
        WriteConfig("[Options]\nUILanguage=English\nHiColorIcons=" + std::to_string(c.hiColor) + "\n");
        ASSERT_TRUE(Start());
        // The toolbar keeps the same window id in both cases; only the strip its images come from
        // changes.
        auto* toolbar = dynamic_cast<wxToolBar*>(Frame().GetPaneHost(kPaneProperties)->FindWindow(IDR_PROPERTIES_TOOLBAR));
        ASSERT_NE(toolbar, nullptr);
        const std::vector<wxBitmap> strip = LoadResToolbarImages(c.properties, 16);
        ASSERT_GE(strip.size(), 2u);
        int index = 0;
        // The order matters: index walks the strip along with the commands, so the first image
        // belongs to expand all and the second to sort.
        for (int command : {ID_PROPERTIES_EXPAND_ALL, ID_PROPERTIES_SORT}) {
            SCOPED_TRACE(command);
            wxToolBarToolBase* tool = toolbar->FindById(command);
            ASSERT_NE(tool, nullptr);
            EXPECT_TRUE(SamePixels(tool->GetNormalBitmap(), strip[index++]));
            EXPECT_FALSE(tool->GetShortHelp().empty());
            EXPECT_EQ(tool->GetShortHelp(), LoadPromptTooltip(command));
        }
        EXPECT_TRUE(toolbar->FindById(ID_PROPERTIES_SORT)->CanBeToggled());

        const std::vector<wxBitmap> menuImages = LoadResToolbarImages(c.menuImages, 16);
        ASSERT_GE(menuImages.size(), 2u);
        const CCommandImages& images = Frame().GetMenuImages();
        EXPECT_EQ(images.All().size(), 2u);
        EXPECT_TRUE(SamePixels(images.Get(ID_SORT_ICONS), menuImages[0]));
        EXPECT_TRUE(SamePixels(images.Get(ID_VIEW_TYPE_IMAGE), menuImages[1]));
        for (FramePane pane : {kPaneDeposit, kPaneTagItem, kPaneCategoryItem}) {
            SCOPED_TRACE(pane);
            wxAuiToolBar* buttons = nullptr;
            // The bar is looked for among the children of the host's first child. Each cast
            // overwrites buttons, so it is null after the loop if none matched.
            for (wxWindow* child : Frame().GetPaneHost(pane)->GetChildren().front()->GetChildren())
                if ((buttons = dynamic_cast<wxAuiToolBar*>(child))) break;
            ASSERT_NE(buttons, nullptr);
            ASSERT_NE(buttons->FindTool(ID_VIEW_TYPE_MENU), nullptr);
            // The menu buttons have ids of their own but share the pictures of the commands
            // checked above: image 1 for the view type, image 0 for sorting.
            EXPECT_TRUE(SamePixels(buttons->FindTool(ID_VIEW_TYPE_MENU)->GetBitmapFor(buttons), menuImages[1]));
            EXPECT_TRUE(SamePixels(buttons->FindTool(ID_SORT_MENU)->GetBitmapFor(buttons), menuImages[0]));
        }
        Stop();
    }
}

}  // namespace

namespace {

// At the first start's 1400 x 900 the properties pane shows its five tabs without scrolling them, in both
// languages, and leaves its grid's value column room for a date and time.
TEST_F(AppFixture, TheFirstStartsPanesShowTheirContent)
{
    for (const char* language : {"English", "Germany"}) {
        SCOPED_TRACE(language);
        WriteConfig(std::string("[Options]\nUILanguage=") + language + "\n");
        ASSERT_TRUE(Start());
        // The window system applies the size asynchronously, so events are pumped until it
        // arrives. After 100 rounds the loop gives up and the expectation below reports the size
        // reached.
        for (int i = 0; i < 100 && Frame().GetSize() != wxSize(1400, 900); ++i) Pump();
        EXPECT_EQ(Frame().GetSize(), wxSize(1400, 900));
        Frame().SendSizeEvent();
        Pump();
        CPropertiesPane* pane = Frame().GetPropertiesPane();
        ASSERT_NE(pane, nullptr);
        wxNotebook* tabs = nullptr;
        for (wxWindow* child : pane->GetChildren())
            if ((tabs = dynamic_cast<wxNotebook*>(child))) break;
        ASSERT_NE(tabs, nullptr);
        // Whether a tab is scrolled out of view is known to GTK, not to wxNotebook, so the native
        // widget behind it is asked.
        GtkNotebook* notebook = GTK_NOTEBOOK(tabs->GetHandle());
        for (int page = 0; page < int(tabs->GetPageCount()); ++page) {
            GtkWidget* label = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, page));
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(gtk_widget_get_child_visible(label) && gtk_widget_get_mapped(label)) << page;
        }
        wxClientDC dc(pane);
        dc.SetFont(pane->SettingsFont());
        const int dateTime = dc.GetTextExtent("12/16/2026 10:11:12 PM").x;
        // Half the grid's width stands for the value column, measured against the text in the
        // pane's own font. If the text were 150 pixels wide, a 300 pixel grid would pass and one
        // of 299 would fail, since 299 / 2 is 149.
        EXPECT_GE(pane->Grid(PropertyTab::kFile)->GetGrid()->GetClientSize().x / 2, dateTime);
        Stop();
    }
}

}  // namespace
