// Key tips and hover prompts of the real English and German ribbons: Alt and F10 show the tips, typing a
// tab's keys opens its page, a button's keys send its command, Escape steps back; the status bar shows a
// command's prompt while the pointer rests on its element.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "libraries/LibraryTestSupport.h"
#include "platform/wx/QuickAccessToolbar.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/RibbonApplicationButton.h"
#include "platform/wx/RibbonBuilder.h"
#include "platform/wx/RibbonKeyTips.h"

namespace {

using Level = CRibbonKeyTips::Level;

// A frame as the program has it: the ribbon above a focused client, a status bar, every command recorded.
class KeyTipFrame : public ::testing::Test {
protected:
    void Load(const char* code, bool statusBar = true)
    {
        if (m_frame) m_frame->Destroy();
        m_received.clear();
        ASSERT_TRUE(libtest::UseLibrary({code}));
        m_frame = new wxFrame(nullptr, wxID_ANY, "key tips", wxPoint(0, 0), wxSize(1500, 400));
        m_ribbon = LoadResRibbon(m_frame, m_frame, 544, 59398);
        m_client = new wxPanel(m_frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_ribbon, 0, wxEXPAND);
        sizer->Add(m_client, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        if (statusBar) m_frame->CreateStatusBar()->SetStatusText("Ready");
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_received.push_back(event.GetId()); });
        m_frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(event.GetId() != 57635); });  // Cut
        m_frame->Show();
        m_frame->Layout();
        m_client->SetFocus();
        wxTheApp->ProcessIdle();
        ASSERT_NE(Tips(), nullptr);
    }
    void TearDown() override
    {
        if (m_frame) m_frame->Destroy();
    }
    CRibbonKeyTips* Tips() const { return m_ribbon->GetKeyTips(); }
    // Types a key sequence as the keyboard would, one character a key. The toolkit takes a press just
    // like the one before (same time stamp) for that same event again: a Shift between keeps them apart.
    void Type(const wxString& keys)
    {
        for (wxUniChar c : keys.Lower()) {
            libtest::SendKey(m_frame, GDK_KEY_Shift_L);
            libtest::SendKey(m_frame, gdk_unicode_to_keyval(c));
        }
    }
    wxString KeysOf(int command) const
    {
        for (const auto& tip : Tips()->GetTips())
            if (tip.command == command) return tip.keys;
        return wxString();
    }
    wxString KeysOfLabel(const wxString& label) const
    {
        for (const auto& tip : Tips()->GetTips())
            if (tip.label == label) return tip.keys;
        return wxString();
    }

    wxFrame* m_frame = nullptr;
    CRibbonHost* m_ribbon = nullptr;
    wxPanel* m_client = nullptr;
    std::vector<int> m_received;
};

TEST(KeyTipAssignment, OwnTipsFirstThenFreeLettersOfTheLabelAndNoTipStartsAnother)
{
    struct Case {
        std::vector<KeyTipRequest> requests;
        std::vector<wxString> expected;
    } kCases[] = {
        {{{"f", "File"}, {"", "Home"}, {"", "Help"}, {"", "Hhh"}}, {"F", "H", "E", "A"}},
        {{{"", "Cut"}, {"C", "Copy"}, {"", "!!"}}, {"U", "C", "A"}},      // an own tip is kept first
        {{{"F", "a"}, {"F", "b"}, {"FX", "c"}}, {"F", "B", "C"}},         // taken or clashing own tips
        {{{"1", ""}, {"01", ""}, {"0", "zero"}}, {"1", "01", "Z"}},
    };
    for (const Case& c : kCases) EXPECT_EQ(AssignKeyTips(c.requests), c.expected);

    // More requests than free letters: every made tip has two characters, none begins another.
    std::vector<KeyTipRequest> many{{"V", "Paste"}};
    for (int i = 0; i < 40; ++i) many.push_back({"", wxString::Format("Button %d", i)});
    std::vector<wxString> tips = AssignKeyTips(many);
    EXPECT_EQ(tips[0], "V");
    EXPECT_EQ(tips[1], "BU");
    for (size_t i = 0; i < tips.size(); ++i) {
        EXPECT_EQ(tips[i].length(), i ? 2u : 1u) << i;
        for (size_t j = 0; j < tips.size(); ++j)
            if (i != j) {
                EXPECT_FALSE(tips[j].StartsWith(tips[i])) << tips[i] << " " << tips[j];
            }
    }
}

TEST_F(KeyTipFrame, KeysFromTheKeyboardWalkTheLevels)
{
    Load("ENU");
    const struct Case {
        const char* name;
        std::vector<guint> keys;
        Level level;
        int page;
        std::vector<int> sent;
        bool menuOpen;
    } kCases[] = {
        {"Alt shows the top tips", {GDK_KEY_Alt_L}, Level::Top, 0, {}, false},
        {"Alt again hides them", {GDK_KEY_Alt_L, GDK_KEY_Alt_L}, Level::Hidden, 0, {}, false},
        {"F10 shows them too", {GDK_KEY_F10}, Level::Top, 0, {}, false},
        {"a tab's keys open its page", {GDK_KEY_Alt_L, GDK_KEY_e}, Level::Page, 1, {}, false},
        {"a button's keys send its command", {GDK_KEY_Alt_L, GDK_KEY_h, GDK_KEY_v}, Level::Hidden, 0, {57637}, false},
        {"a disabled button does nothing", {GDK_KEY_Alt_L, GDK_KEY_h, GDK_KEY_x}, Level::Page, 0, {}, false},
        {"a key of no tip does nothing", {GDK_KEY_Alt_L, GDK_KEY_h, GDK_KEY_semicolon}, Level::Page, 0, {}, false},
        {"quick-access tools are numbered", {GDK_KEY_F10, GDK_KEY_2}, Level::Hidden, 0, {57601}, false},
        {"F opens the application menu", {GDK_KEY_Alt_L, GDK_KEY_f}, Level::Hidden, 0, {}, true},
        {"Escape steps back from a page", {GDK_KEY_Alt_L, GDK_KEY_e, GDK_KEY_Escape}, Level::Top, 1, {}, false},
        {"and then hides", {GDK_KEY_Alt_L, GDK_KEY_e, GDK_KEY_Escape, GDK_KEY_Shift_L, GDK_KEY_Escape}, Level::Hidden, 1,
         {}, false},  // Shift: see Type
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_received.clear();
        m_ribbon->GetRibbonBar()->SetActivePage(size_t(0));
        for (guint key : c.keys) libtest::SendKey(m_frame, key);
        EXPECT_EQ(Tips()->GetLevel(), c.level);
        EXPECT_EQ(m_ribbon->GetRibbonBar()->GetActivePage(), c.page);
        EXPECT_EQ(m_received, c.sent);
        EXPECT_EQ(m_ribbon->GetApplicationButton()->GetOpenMenu() != nullptr, c.menuOpen);
        m_ribbon->GetApplicationButton()->CloseMenu();
        Tips()->Hide();
    }

    // In the menu that F opens, the Print entry's drop-down tip shows its submenu.
    libtest::SendKey(m_frame, GDK_KEY_Alt_L);
    libtest::SendKey(m_frame, GDK_KEY_f);
    CRibbonApplicationMenu* menu = m_ribbon->GetApplicationButton()->GetOpenMenu();
    ASSERT_NE(menu, nullptr);
    wxKeyEvent w(wxEVT_CHAR_HOOK);
    w.m_keyCode = 'W';
    menu->ProcessWindowEvent(w);
    EXPECT_TRUE(menu->IsSubmenuShown(57607));
    m_ribbon->GetApplicationButton()->CloseMenu();

    // While tips show, keys are theirs: the letter of a tip that is not on show reaches nobody else.
    libtest::SendKey(m_frame, GDK_KEY_Alt_L);
    ASSERT_EQ(Tips()->GetShownKeys().front(), "F");
    EXPECT_EQ(Tips()->GetShownKeys()[1], "1");
    libtest::SendKey(m_frame, GDK_KEY_Delete);
    EXPECT_EQ(Tips()->GetLevel(), Level::Top);
    // A click elsewhere hides them.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(m_client);
    m_client->ProcessWindowEvent(click);
    EXPECT_EQ(Tips()->GetLevel(), Level::Hidden);
}

TEST_F(KeyTipFrame, EveryTabAndButtonHasItsOwnTipInBothLanguages)
{
    for (const char* code : {"ENU", "DEU"}) {
        SCOPED_TRACE(code);
        Load(code);
        CRibbonBar* bar = m_ribbon->GetRibbonBar();
        for (size_t page = 0; page < bar->GetPageCount(); ++page) {
            Tips()->ShowTop();
            wxString tab = KeysOfLabel(bar->GetPage(int(page))->GetLabel());
            ASSERT_FALSE(tab.empty()) << page;
            Type(tab);
            ASSERT_EQ(Tips()->GetLevel(), Level::Page);
            ASSERT_EQ(bar->GetActivePage(), int(page));
            std::vector<wxString> keys;
            for (const auto& tip : Tips()->GetTips()) {
                EXPECT_FALSE(tip.keys.empty()) << tip.label;
                for (const wxString& other : keys) EXPECT_FALSE(other.StartsWith(tip.keys) || tip.keys.StartsWith(other));
                keys.push_back(tip.keys);
            }
            EXPECT_GE(keys.size(), 2u);
            // The keys of an enabled command send it; two characters show only their tips after the first.
            for (size_t length : {1u, 2u}) {
                const CRibbonKeyTips::Tip* tip = nullptr;
                for (const auto& candidate : Tips()->GetTips())
                    if (!tip && candidate.command && candidate.enabled && candidate.keys.length() == length) tip = &candidate;
                if (!tip) continue;
                const int command = tip->command;
                const wxString keys = tip->keys;
                m_received.clear();
                Type(keys.Left(1));
                if (length > 1) {
                    EXPECT_FALSE(Tips()->GetShownKeys().empty());
                    for (const wxString& shown : Tips()->GetShownKeys()) EXPECT_TRUE(shown.StartsWith(keys.Left(1)));
                    Type(keys.Mid(1));
                }
                EXPECT_EQ(m_received, std::vector<int>{command}) << keys;
                EXPECT_EQ(Tips()->GetLevel(), Level::Hidden);
                Tips()->ShowTop();
                Type(tab);
            }
            Tips()->Hide();
        }
        // The definition's own tips where it has them, on the whole Home page in both languages. Narrowed,
        // the German ribbon folds panels: a folded panel's tip opens it, Escape closes it, its buttons' tips
        // click.
        Tips()->ShowTop();
        Type(KeysOfLabel(bar->GetPage(0)->GetLabel()));
        ASSERT_EQ(Tips()->GetLevel(), Level::Page);
        EXPECT_EQ(KeysOf(57637), "V");
        if (std::string(code) == "ENU") {
            EXPECT_EQ(KeysOf(57634), "C");
        } else {
            Tips()->Hide();
            m_frame->SetSize(400, 400);
            m_frame->Layout();
            wxRibbonPanel* folded = nullptr;
            size_t foldedPage = 0;
            for (size_t page = 0; page < bar->GetPageCount() && !folded; ++page) {
                bar->SetActivePage(page);
                bar->Realize();
                wxYield();
                for (wxWindow* child : bar->GetPage(int(page))->GetChildren())
                    if (auto* panel = dynamic_cast<wxRibbonPanel*>(child); panel && panel->IsMinimised() && !folded)
                        folded = panel, foldedPage = page;
            }
            ASSERT_NE(folded, nullptr);
            int command = 0;
            for (wxWindow* inner : folded->GetChildren())
                if (auto* buttons = dynamic_cast<CRibbonCommandBar*>(inner))
                    for (const auto& button : buttons->GetButtons())
                        if (!command && button.command && button.command != 57635) command = button.command;
            ASSERT_NE(command, 0) << folded->GetLabel();
            Tips()->ShowTop();
            Type(KeysOfLabel(bar->GetPage(int(foldedPage))->GetLabel()));
            ASSERT_EQ(Tips()->GetLevel(), Level::Page);
            EXPECT_EQ(KeysOf(command), "");
            const wxString panelKeys = KeysOfLabel(folded->GetLabel());
            ASSERT_FALSE(panelKeys.empty()) << folded->GetLabel();
            Type(panelKeys);
            EXPECT_EQ(Tips()->GetLevel(), Level::Panel);
            libtest::SendKey(m_frame, GDK_KEY_Escape);
            EXPECT_EQ(Tips()->GetLevel(), Level::Page);
            Type(panelKeys);
            ASSERT_EQ(Tips()->GetLevel(), Level::Panel);
            const wxString keys = KeysOf(command);
            ASSERT_FALSE(keys.empty()) << command;
            m_received.clear();
            Type(keys);
            EXPECT_EQ(m_received, std::vector<int>{command});
            EXPECT_EQ(Tips()->GetLevel(), Level::Hidden);
        }
        Tips()->Hide();
    }
}

TEST_F(KeyTipFrame, HoverShowsThePromptAndLeavingRestoresTheText)
{
    Load("ENU");
    wxStatusBar* status = m_frame->GetStatusBar();
    auto move = [](wxWindow* window, wxPoint at, wxEventType type = wxEVT_MOTION) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(window);
        window->ProcessWindowEvent(event);
    };

    CRibbonCommandBar* paste = nullptr;
    for (CRibbonCommandBar* bar : m_ribbon->GetCommandBars())
        if (!paste && bar->FindCommand(57637)) paste = bar;
    ASSERT_NE(paste, nullptr);
    CRibbonToolbar* quick = m_ribbon->GetQuickAccessToolbar();
    const struct {
        wxWindow* window;
        wxPoint at;
        int command;
    } kCases[] = {
        {paste, paste->GetItemRect(57637).GetPosition() + wxPoint(3, 3), 57637},
        {quick, quick->GetToolRectAt(1).GetPosition() + wxPoint(3, 3), 57601},
        {m_ribbon->GetTabRowBar(), m_ribbon->GetTabRowBar()->GetToolRectAt(1).GetPosition() + wxPoint(3, 3), 57664},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        ASSERT_FALSE(LoadPromptStatus(c.command).empty());
        move(c.window, c.at);
        EXPECT_EQ(status->GetStatusText(), LoadPromptStatus(c.command));
        move(c.window, c.at, wxEVT_LEAVE_WINDOW);
        EXPECT_EQ(status->GetStatusText(), "Ready");
    }

    // Moving from one button to the next changes the text; no prompt off the buttons.
    CRibbonCommandBar* small = nullptr;
    for (CRibbonCommandBar* bar : m_ribbon->GetCommandBars())
        if (!small && bar->FindCommand(57635)) small = bar;
    ASSERT_NE(small, nullptr);
    move(small, small->GetItemRect(57635).GetPosition() + wxPoint(3, 3));
    move(small, small->GetItemRect(57634).GetPosition() + wxPoint(3, 3));
    EXPECT_EQ(status->GetStatusText(), LoadPromptStatus(57634));
    move(small, wxPoint(-5, -5));
    EXPECT_EQ(status->GetStatusText(), "Ready");

    // The application menu's entries do the same; closing the menu under the pointer restores the text.
    CRibbonApplicationButton* button = m_ribbon->GetApplicationButton();
    button->ShowMenu();
    ASSERT_NE(button->GetOpenMenu(), nullptr);
    wxWindow* row = nullptr;
    for (wxWindow* child : button->GetOpenMenu()->GetChildren().front()->GetChildren())
        if (!row && wxString(child->GetClassInfo()->GetClassName()) != "wxStaticLine") row = child;
    ASSERT_NE(row, nullptr);
    move(row, wxPoint(2, 2), wxEVT_ENTER_WINDOW);
    EXPECT_EQ(status->GetStatusText(), LoadPromptStatus(32977));  // New Archive, the first entry
    button->CloseMenu();
    EXPECT_EQ(status->GetStatusText(), "Ready");

    // A frame without a status bar shows nothing and nothing breaks.
    Load("ENU", false);
    for (CRibbonCommandBar* bar : m_ribbon->GetCommandBars())
        if (bar->FindCommand(57637)) move(bar, bar->GetItemRect(57637).GetPosition() + wxPoint(3, 3));
    EXPECT_EQ(m_frame->GetStatusBar(), nullptr);
}

}  // namespace
