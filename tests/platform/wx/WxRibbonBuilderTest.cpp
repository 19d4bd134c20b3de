// The ribbon of the real English and German libraries: categories, panels and buttons in order, the
// application menu with its recent list, the quick-access toolbar and the tab row; commands from every
// part reach a handler bound on the target, and the target's update handlers enable and check buttons.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "platform/LanguageLibrary.h"
#include "platform/wx/QuickAccessToolbar.h"
#include "platform/wx/RibbonApplicationButton.h"
#include "platform/wx/RibbonBuilder.h"
#include "platform/wx/RibbonCommandBar.h"
#include "tests/app/support/WaitLimit.h"

namespace {

struct BuiltPanel {
    wxString name;
    std::vector<const CRibbonCommandBar::Button*> buttons;
};

struct BuiltCategory {
    wxString name;
    std::vector<BuiltPanel> panels;
};

std::vector<BuiltCategory> Collect(wxRibbonBar* bar)
{
    std::vector<BuiltCategory> categories;
    for (size_t i = 0; i < bar->GetPageCount(); ++i) {
        wxRibbonPage* page = bar->GetPage(int(i));
        BuiltCategory category{page->GetLabel(), {}};
        for (wxWindow* child : page->GetChildren()) {
            auto* panel = dynamic_cast<wxRibbonPanel*>(child);
            if (!panel) continue;
            BuiltPanel built{panel->GetLabel().Strip(wxString::both), {}};
            for (wxWindow* inner : panel->GetChildren())
                if (auto* buttons = dynamic_cast<CRibbonCommandBar*>(inner))
                    for (const auto& button : buttons->GetButtons()) built.buttons.push_back(&button);
            category.panels.push_back(built);
        }
        categories.push_back(category);
    }
    return categories;
}

// A frame that loads one library's ribbon and records the commands it receives.
class RibbonFixture : public ::testing::Test {
protected:
    void Load(const char* library)
    {
        std::string error;
        ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, library, error)) << error;
        m_frame = new wxFrame(nullptr, wxID_ANY, "ribbon");
        m_ribbon = LoadResRibbon(m_frame, m_frame, 544, 59398);
        m_frame->Show();
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_received.push_back(event.GetId()); });
    }
    void TearDown() override
    {
        if (m_frame) m_frame->Destroy();
    }
    // The frame enables every command but `disabled` and checks `checked`.
    void AnswerUpdates(std::set<int> disabled, std::set<int> checked)
    {
        m_frame->Bind(wxEVT_UPDATE_UI, [disabled, checked](wxUpdateUIEvent& event) {
            if (event.GetId() == 33249 || event.GetId() == 33253) {
                event.Skip();  // nobody handles these
                return;
            }
            event.Enable(!disabled.count(event.GetId()));
            event.Check(checked.count(event.GetId()) > 0);
        });
    }
    CRibbonCommandBar* BarOf(int command) const
    {
        for (CRibbonCommandBar* bar : m_ribbon->GetCommandBars())
            if (bar->FindCommand(command)) return bar;
        return nullptr;
    }

    wxFrame* m_frame = nullptr;
    CRibbonHost* m_ribbon = nullptr;
    std::vector<int> m_received;
};

struct PanelCase {
    const char* name;
    size_t buttons;
    int first;
    int last;
};

struct CategoryCase {
    const char* english;
    const char* german;
    std::vector<PanelCase> panels;
};

const std::vector<CategoryCase> kCategories = {
    {"Home", "Start",
     {{"Clipboard", 5, 57637, 57642}, {"", 2, 57643, 57644}, {"Archive", 3, 32977, 32986},
      {"File/Deposit", 4, 33100, 33250}, {"Transform", 5, 32815, 32814}, {"Display", 6, 32913, 32811},
      {"View", 6, 32803, 32788}, {"Animation", 5, 32926, 32812}}},
    {"Edit", "Bearbeiten", {{"Clipboard", 6, 57637, 57639}, {"Edit", 3, 57636, 33176}, {"Object", 3, 57857, 57888}}},
    {"View", "Ansicht",
     {{"Display", 6, 32913, 32811}, {"", 2, 32802, 33249}, {"View", 6, 32803, 32788}, {"Select", 3, 32804, 33253},
      {"Animation", 5, 32926, 32812}, {"Show/Hide", 15, 59393, 33174}}},
    {"Tool", "Extras",
     {{"Archive", 4, 32986, 32931}, {"File/Deposit", 3, 33100, 33101}, {"", 1, 32940, 32940},
      {"Transform", 5, 32815, 32814}, {"Canvas", 3, 32818, 32821}}},
    {"Image", "Bild",
     {{"Image", 4, 32834, 32838}, {"Luminance", 2, 32842, 32843}, {"Contrast", 2, 32844, 32845},
      {"Saturation", 3, 32846, 32848}, {"Bpp", 2, 32850, 32849}, {"Effect", 2, 32883, 32872},
      {"Statistics", 2, 32851, 32873}}},
    {"Window", "Fenster", {{"Window", 6, 57650, 32902}}},
    {"Help", "Hilfe", {{"Help", 3, 57666, 57664}}},
};

TEST_F(RibbonFixture, SevenCategoriesWithTheirPanelsAndButtonsInBothLanguages)
{
    for (const char* library : {"cofrixENU.dll", "cofrixDEU.dll"}) {
        SCOPED_TRACE(library);
        bool english = std::string(library) == "cofrixENU.dll";
        if (m_frame) m_frame->Destroy();
        Load(library);
        EXPECT_EQ(m_ribbon->GetRibbonBar()->GetId(), 59398);
        std::vector<BuiltCategory> built = Collect(m_ribbon->GetRibbonBar());
        ASSERT_EQ(built.size(), kCategories.size());
        for (size_t c = 0; c < kCategories.size(); ++c) {
            const CategoryCase& expected = kCategories[c];
            SCOPED_TRACE(expected.english);
            EXPECT_EQ(built[c].name, english ? expected.english : expected.german);
            ASSERT_EQ(built[c].panels.size(), expected.panels.size());
            for (size_t p = 0; p < expected.panels.size(); ++p) {
                const PanelCase& panel = expected.panels[p];
                const BuiltPanel& have = built[c].panels[p];
                SCOPED_TRACE(panel.name);
                if (english) {
                    EXPECT_EQ(have.name, panel.name);
                }
                ASSERT_EQ(have.buttons.size(), panel.buttons);
                EXPECT_EQ(have.buttons.front()->command, panel.first);
                EXPECT_EQ(have.buttons.back()->command, panel.last);
            }
        }
        // Large where the element has a large image or is always large; check buttons as toggles.
        EXPECT_TRUE(built[0].panels[0].buttons[0]->large);   // Home Paste
        EXPECT_FALSE(built[0].panels[0].buttons[1]->large);  // Home Cut
        EXPECT_TRUE(built[1].panels[0].buttons[0]->large);   // Edit Paste, always large
        EXPECT_TRUE(built[3].panels[2].buttons[0]->large);   // Tool Options
        for (const auto* button : built[2].panels[5].buttons) EXPECT_EQ(button->kind, RibbonElementKind::CheckButton);
        if (english) {
            EXPECT_EQ(built[0].panels[0].buttons[0]->label, "Paste");
            EXPECT_EQ(built[2].panels[5].buttons[9]->label, "Show Picture");
        } else {
            EXPECT_NE(built[0].panels[0].buttons[0]->label, "Paste");
        }
    }
}

// Named or not, every panel of a page starts its buttons at the same height below its label row.
TEST_F(RibbonFixture, PanelsOfAPageLineUp)
{
    Load("cofrixENU.dll");
    m_frame->SetSize(1600, 400);
    wxRibbonBar* bar = m_ribbon->GetRibbonBar();
    bar->Realize();
    wxYield();
    for (size_t i = 0; i < bar->GetPageCount(); ++i) {
        std::set<int> tops;
        for (wxWindow* child : bar->GetPage(int(i))->GetChildren()) {
            auto* panel = dynamic_cast<wxRibbonPanel*>(child);
            if (!panel || panel->IsMinimised()) continue;
            int top = INT_MAX;
            for (wxWindow* inner : panel->GetChildren())
                if (dynamic_cast<CRibbonCommandBar*>(inner)) top = std::min(top, inner->GetPosition().y);
            if (top != INT_MAX) tops.insert(top);
        }
        EXPECT_EQ(tops.size(), 1u) << "page " << i;
    }
}

// From 1400 pixels, a common laptop width, the Home page folds none of its panels into a single button, in
// German as in English: short of room, columns show their small buttons' pictures without labels first. From
// 1600 pixels every label shows, also when the window grows back from a narrower width. With
// COFRIX_RIBBON_SHOTS set to a folder, the pages are saved there.
TEST_F(RibbonFixture, HomePageShowsEveryPanelWholeFrom1400PixelsInBothLanguages)
{
    const char* shots = std::getenv("COFRIX_RIBBON_SHOTS");
    if (shots && !wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    for (const char* library : {"cofrixENU.dll", "cofrixDEU.dll"}) {
        SCOPED_TRACE(library);
        if (m_frame) m_frame->Destroy();
        Load(library);
        wxRibbonBar* bar = m_ribbon->GetRibbonBar();
        wxRibbonPage* home = bar->GetPage(0);
        // Narrowing, and growing back from the narrowest and from part way.
        for (const int width : {1400, 1500, 1600, 2400, 1400, 2400, 1500, 1600}) {
            m_frame->SetClientSize(width, 400);
            // The X server confirms each size asynchronously, and a late confirmation of an earlier one sizes
            // the frame back: the frame has its width once the server has it, and the ribbon and its page
            // follow.
            GdkWindow* window = gtk_widget_get_window(m_frame->GetHandle());
            for (const auto until = WaitDeadline();
                 (gdk_window_get_width(window) != m_frame->GetSize().GetWidth() ||
                  m_ribbon->GetSize().GetWidth() != width || home->GetSize().GetWidth() != width) &&
                 InTime(until);) {
                wxMilliSleep(10);
                wxYield();
            }
            ASSERT_EQ(gdk_window_get_width(window), m_frame->GetSize().GetWidth());
            ASSERT_EQ(m_ribbon->GetSize().GetWidth(), width);
            ASSERT_EQ(home->GetSize().GetWidth(), width);
            m_frame->Layout();
            bar->Realize();
            wxYield();
            ASSERT_EQ(home->GetSize().GetWidth(), width) << "the window changed its size while it was checked";
            int whole = 0;
            wxString folded, bare, dropped;
            for (wxWindow* child : home->GetChildren()) {
                auto* panel = dynamic_cast<wxRibbonPanel*>(child);
                if (!panel) continue;
                whole += panel->GetSize().GetWidth();
                if (panel->IsMinimised()) folded += " " + panel->GetLabel();
                for (wxWindow* column : panel->GetChildren()) {
                    auto* buttons = dynamic_cast<CRibbonCommandBar*>(column);
                    if (!buttons || !buttons->IsCompact()) continue;
                    dropped += wxString::Format(" %s (%zu)", panel->GetLabel(), buttons->CompactLevel());
                    if (buttons->CompactLevel() == buttons->CompactLevels()) bare += " " + panel->GetLabel();
                }
            }
            EXPECT_TRUE(folded.empty()) << width << " folded:" << folded << "; panels take " << whole;
            // Short of room a column gives up one label at a time; from 1600 pixels every label shows, also
            // after a narrower width.
            if (width >= 1600) {
                EXPECT_TRUE(bare.empty()) << width << " columns without any label:" << bare;
                EXPECT_TRUE(dropped.empty()) << width << " labels dropped:" << dropped << "; panels take " << whole;
            }
            if (!shots) continue;
            for (int i = 0; i < 10; ++i) {
                m_frame->Refresh();
                m_frame->Update();
                wxMilliSleep(30);
                wxYield();
            }
            wxClientDC screen(m_ribbon);
            const wxSize size = m_ribbon->GetClientSize();
            wxBitmap shot(size);
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
            memory.SelectObject(wxNullBitmap);
            shot.SaveFile(wxString::Format("%s/home-%s-%d.png", shots, wxString(library).Mid(6, 3), width),
                          wxBITMAP_TYPE_PNG);
        }
    }
}

TEST_F(RibbonFixture, CommandsFromEveryPartReachTheTargetsHandler)
{
    Load("cofrixENU.dll");
    AnswerUpdates({}, {});
    m_ribbon->SetRecentFiles({"/home/a/first.cxa", "/home/a/second.cxa"});
    m_ribbon->UpdateRibbonCommandUI();

    ASSERT_NE(BarOf(57637), nullptr);
    EXPECT_TRUE(BarOf(57637)->ClickCommand(57637));  // Home Paste, above 0x7FFF
    EXPECT_TRUE(BarOf(32815)->ClickCommand(32815));
    EXPECT_TRUE(m_ribbon->GetQuickAccessToolbar()->ClickCommand(57601));
    EXPECT_TRUE(m_ribbon->GetTabRowBar()->ClickCommand(57664));

    CRibbonApplicationButton* button = m_ribbon->GetApplicationButton();
    ASSERT_NE(button, nullptr);
    button->ShowMenu();
    ASSERT_NE(button->GetOpenMenu(), nullptr);
    EXPECT_TRUE(button->GetOpenMenu()->ClickCommand(32977));
    EXPECT_EQ(button->GetOpenMenu(), nullptr);  // choosing closes the menu
    button->ShowMenu();
    ASSERT_NE(button->GetOpenMenu(), nullptr);
    EXPECT_TRUE(button->GetOpenMenu()->ClickRecent(1));

    // A drop-down menu's items go to the target too, also from a submenu.
    const RibbonElement& style = m_ribbon->GetDefinition().tabElements[0].elements[0];
    std::unique_ptr<wxMenu> menu(BuildRibbonMenu(style.elements, m_frame));
    wxMenuItem* office2007 = menu->FindItemByPosition(1);
    ASSERT_TRUE(office2007->GetSubMenu());
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 33126);
    EXPECT_EQ(office2007->GetSubMenu()->FindItemByPosition(0)->GetId(), 33132);
    wxCommandEvent pick(wxEVT_MENU, 33132);
    office2007->GetSubMenu()->ProcessEvent(pick);

    EXPECT_EQ(m_received, (std::vector<int>{57637, 32815, 57601, 57664, 32977, kRecentFileCommandFirst + 1, 33132}));
}

TEST_F(RibbonFixture, UpdateHandlersEnableAndCheckButtons)
{
    Load("cofrixENU.dll");
    AnswerUpdates({57637, 32815}, {59393, 33169});
    m_ribbon->UpdateRibbonCommandUI();

    struct Case {
        int command;
        bool enabled;
        bool checked;
    } kCases[] = {
        {57637, false, false},  // disabled by its handler
        {57635, true, false},
        {33249, false, false},  // nobody handles it
        {33253, false, false},
        {59393, true, true},  // check buttons follow the handler
        {33122, true, false},
        {33169, true, true},
    };
    for (const Case& c : kCases) {
        CRibbonCommandBar* bar = BarOf(c.command);
        ASSERT_NE(bar, nullptr) << c.command;
        const CRibbonCommandBar::Button* button = bar->FindCommand(c.command);
        EXPECT_EQ(button->enabled, c.enabled) << c.command;
        EXPECT_EQ(button->checked, c.checked) << c.command;
    }
    // A disabled button sends nothing; the same command elsewhere follows the same handler.
    EXPECT_FALSE(BarOf(57637)->ClickCommand(57637));
    EXPECT_FALSE(m_ribbon->GetQuickAccessToolbar()->ClickCommand(32815));
    EXPECT_TRUE(m_received.empty());

    // A drop-down menu takes its items' state from the same handlers, also when it updates itself.
    const RibbonElement& style = m_ribbon->GetDefinition().tabElements[0].elements[0];
    AnswerUpdates({33124}, {33126});
    std::unique_ptr<wxMenu> menu(BuildRibbonMenu(style.elements, m_frame));
    EXPECT_TRUE(menu->IsChecked(33126));
    EXPECT_FALSE(menu->IsEnabled(33124));
    AnswerUpdates({}, {33127});
    menu->UpdateUI();
    EXPECT_FALSE(menu->IsChecked(33126));
    EXPECT_TRUE(menu->IsEnabled(33124));
    EXPECT_FALSE(menu->FindItem(33127)->IsCheckable());  // built unchecked: the handler cannot check it
    EXPECT_TRUE(menu->FindItemByPosition(1)->IsEnabled());  // the "Office 2007" submenu

    // Unchecking follows on the next pass, which also runs while the program is idle.
    AnswerUpdates({}, {});
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(BarOf(57637)->FindCommand(57637)->enabled);  // on the page shown
    m_ribbon->UpdateRibbonCommandUI();
    EXPECT_FALSE(BarOf(59393)->FindCommand(59393)->checked);
}

TEST_F(RibbonFixture, ApplicationMenuQuickAccessAndTabRow)
{
    Load("cofrixENU.dll");
    AnswerUpdates({57602}, {});
    std::vector<wxString> recent;
    for (int i = 0; i < 20; ++i) recent.push_back(wxString::Format("/archives/a&b %d.cxa", i));
    m_ribbon->SetRecentFiles(recent);

    CRibbonApplicationButton* button = m_ribbon->GetApplicationButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetRecentFiles().size(), kMaxRecentFiles);
    button->ShowMenu();
    CRibbonApplicationMenu* menu = button->GetOpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetCommandIds(),
              (std::vector<int>{32977, 32976, 33139, 0, 57601, 57602, 0, 57603, 57604, 32983, 0, 57607, 0, 32967}));
    EXPECT_EQ(menu->GetBottomCommandIds(), std::vector<int>{57665});
    EXPECT_FALSE(menu->ClickCommand(57602));  // disabled by its handler

    // The Print entry shows its submenu with descriptions in place of the recent list.
    std::vector<wxString> print = menu->GetSubmenuTexts(57607);
    ASSERT_EQ(print.size(), 7u);
    EXPECT_EQ(print[0], "Preview And Print File");
    EXPECT_EQ(print[1], "Quick Print");
    EXPECT_FALSE(print[2].empty());
    EXPECT_EQ(print[5], "Print Setup");
    EXPECT_FALSE(menu->IsSubmenuShown(57607));
    menu->HoverCommand(57607);
    EXPECT_TRUE(menu->IsSubmenuShown(57607));
    menu->HoverCommand(32977);
    EXPECT_FALSE(menu->IsSubmenuShown(57607));

    EXPECT_EQ(menu->GetRecentCaption(), "Recent Documents");
    std::vector<wxString> entries = menu->GetRecentEntries();
    ASSERT_EQ(entries.size(), kMaxRecentFiles);
    EXPECT_EQ(entries[0], "1 /archives/a&b 0.cxa");
    EXPECT_TRUE(entries[15].StartsWith("16 "));
    EXPECT_TRUE(menu->ClickRecent(15));
    EXPECT_EQ(m_received, std::vector<int>{kRecentFileCommandFirst + 15});

    // Access keys choose entries: of the left column and the bottom row, of the recent list, of the submenu
    // while it is shown; a disabled entry and a key that names none do nothing; Escape only closes.
    const struct {
        int key;
        bool hoverPrint;
        int sent;  // 0 for nothing
    } kKeys[] = {{'o', false, 32976}, {'X', false, 57665}, {'2', false, kRecentFileCommandFirst + 1},
                 {'L', false, 0},     {'Z', false, 0},     {'Q', true, 57608},
                 {'Q', false, 0},     {WXK_ESCAPE, false, 0}};
    for (const auto& k : kKeys) {
        m_received.clear();
        button->ShowMenu();
        ASSERT_NE(button->GetOpenMenu(), nullptr);
        if (k.hoverPrint) button->GetOpenMenu()->HoverCommand(57607);
        wxKeyEvent press(wxEVT_CHAR_HOOK);
        press.m_keyCode = k.key;
        button->GetOpenMenu()->ProcessWindowEvent(press);
        EXPECT_EQ(m_received, k.sent ? std::vector<int>{k.sent} : std::vector<int>{}) << k.key;
        EXPECT_EQ(button->GetOpenMenu() == nullptr, k.sent != 0 || k.key == WXK_ESCAPE) << k.key;
        button->CloseMenu();
    }

    EXPECT_EQ(m_ribbon->GetQuickAccessToolbar()->GetCommandIds(),
              (std::vector<int>{57600, 57601, 57606, 57608, 32815, 32816, 32817, 32813, 32814, 32913, 32911, 32809,
                                32803, 32805, 32786, 32787, 32910, 57650, 57651, 57652, 32902}));
    // Pictures come from the ribbon's own elements; New File and Open File, which no element carries, from
    // the library's strip of their own, never a letter drawn in their place.
    for (int command : m_ribbon->GetQuickAccessToolbar()->GetCommandIds())
        EXPECT_TRUE(m_ribbon->GetQuickAccessToolbar()->FindTool(command)->GetBitmapBundle().IsOk()) << command;
    const RibbonImageSet fileStrip = RibbonImageSet::Load({625, 0});
    for (int index : {0, 1}) {
        wxImage want = fileStrip.Small(index).ConvertToImage();
        wxImage shown = m_ribbon->GetQuickAccessToolbar()->FindTool(57600 + index)->GetBitmapBundle().GetBitmap(want.GetSize()).ConvertToImage();
        ASSERT_TRUE(want.IsOk() && shown.IsOk()) << index;
        ASSERT_EQ(shown.GetSize(), want.GetSize());
        EXPECT_EQ(memcmp(shown.GetData(), want.GetData(), size_t(want.GetWidth()) * want.GetHeight() * 3), 0)
            << 57600 + index;
    }
    EXPECT_TRUE(FindRibbonCommandBitmap(m_ribbon->GetDefinition(), 57608).IsOk());  // File strip
    EXPECT_TRUE(FindRibbonCommandBitmap(m_ribbon->GetDefinition(), 32815).IsOk());  // Home strip
    EXPECT_FALSE(FindRibbonCommandBitmap(m_ribbon->GetDefinition(), 57600).IsOk());

    EXPECT_EQ(m_ribbon->GetTabRowBar()->GetCommandIds(), (std::vector<int>{0, 57664}));
}

TEST_F(RibbonFixture, MissingDefinitionGivesAnEmptyRibbon)
{
    std::string error;
    ASSERT_TRUE(LoadLanguageLibraryFile(LAYER_FIXTURE_DIR, "layer.dll", error)) << error;
    m_frame = new wxFrame(nullptr, wxID_ANY, "ribbon");
    m_ribbon = LoadResRibbon(m_frame, m_frame);
    ASSERT_NE(m_ribbon, nullptr);
    EXPECT_TRUE(m_ribbon->IsEmpty());
    EXPECT_EQ(m_ribbon->GetRibbonBar()->GetPageCount(), 0u);
    EXPECT_EQ(m_ribbon->GetApplicationButton(), nullptr);
    EXPECT_EQ(m_ribbon->GetQuickAccessToolbar(), nullptr);
    m_ribbon->UpdateRibbonCommandUI();
}

}  // namespace
