// Every button of every ribbon panel, in English and in German, as a user meets it under a window manager: its
// tab clicked, the button drawn whole inside its panel on the screen, and a real click at its place issuing the
// command the ribbon definition gives it. The frame's handlers never run: the commands are caught where the frame
// would dispatch them (the handlers have tests of their own, and the real run of the prompts goes through them).
#include "DesktopPanesFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/dcclient.h>
#include <wx/docview.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/page.h>
#include <wx/tooltip.h>

#include "app/settings/AppSettings.h"
#include "imaging/Picture.h"
#include "platform/RibbonDefinition.h"
#include "platform/wx/RibbonApplicationButton.h"
#include "platform/wx/RibbonBuilder.h"
#include "platform/wx/RibbonCommandBar.h"
#include "platform/wx/QuickAccessToolbar.h"
#include "platform/wx/RibbonPanel.h"
#include "browsers/views/ThumbnailList.h"
#include "program/pictures/PelioDocument.h"
#include "resources/resource.h"

namespace {

// The definition as the source tree holds it, not as the program loaded it.
RibbonDefinition SourceDefinition(const std::string& library)
{
    std::ifstream in(std::string(COFRIX_SOURCE_DIR) + "/resources/" + library + "/ribbon.xml", std::ios::binary);
    const std::string xml{std::istreambuf_iterator<char>(in), {}};
    RibbonDefinition definition;
    std::string error;
    EXPECT_TRUE(ParseRibbonDefinition({reinterpret_cast<const uint8_t*>(xml.data()), xml.size()}, definition, error))
        << library << ": " << error;
    return definition;
}

// A panel's buttons in the order the definition lists them, its groups opened.
void AddButtons(const std::vector<RibbonElement>& elements, std::vector<const RibbonElement*>& into)
{
    for (const RibbonElement& element : elements) {
        if (element.kind == RibbonElementKind::Group) AddButtons(element.elements, into);
        if (element.kind == RibbonElementKind::Button || element.kind == RibbonElementKind::CheckButton)
            into.push_back(&element);
    }
}

// Takes the menu commands sent to the frame before its own handlers see them.
class CommandCatcher : public wxEvtHandler {
public:
    std::vector<int> caught;
    CommandCatcher() { Bind(wxEVT_MENU, [this](wxCommandEvent& event) { caught.push_back(event.GetId()); }); }
};

std::string Describe(const wxRect& r)
{
    std::ostringstream out;
    out << r.x << "," << r.y << " " << r.width << "x" << r.height;
    return out.str();
}

// The rectangle of the panel where its columns are drawn, in the panel's coordinates.
wxRect PanelContent(wxRibbonPanel& panel)
{
    wxClientDC dc(&panel);
    wxPoint origin;
    const wxSize client = panel.GetArtProvider()->GetPanelClientSize(dc, &panel, panel.GetSize(), &origin);
    return wxRect(origin, client);
}

// Whether the button is drawn whole where the user sees it: inside its column, the column inside its panel's
// content (a panel narrower than its columns shows a sliver of them), the panel inside its page. The places are
// those the windows were given (the display learns of them later).
::testing::AssertionResult ShownWhole(CRibbonCommandBar& column, const CRibbonCommandBar::Button& button,
                                      wxRibbonPanel& panel)
{
    const wxRect item = column.GetItemRect(button.buttonId);
    if (item.IsEmpty()) return ::testing::AssertionFailure() << "has no place";
    if (!wxRect(column.GetClientSize()).Contains(item))
        return ::testing::AssertionFailure() << "at " << Describe(item) << " in a column of "
                                             << column.GetClientSize().x << "x" << column.GetClientSize().y;
    const wxRect inPanel(item.GetPosition() + column.GetPosition(), item.GetSize());
    const wxRect content = PanelContent(panel);
    if (!content.Contains(inPanel))
        return ::testing::AssertionFailure() << "at " << Describe(inPanel) << " outside its panel's content at "
                                             << Describe(content);
    const wxRect page(panel.GetParent()->GetClientSize());
    if (!page.Contains(panel.GetRect()))
        return ::testing::AssertionFailure() << "its panel at " << Describe(panel.GetRect()) << " outside its page of "
                                             << page.width << "x" << page.height;
    return ::testing::AssertionSuccess();
}

// Sees the drop-down menus the program opens and where the keyboard moves in them.
class MenuWatch : public wxEventFilter {
public:
    std::atomic<int> opened{0}, highlights{0};
    // The items of the menu opened first (id and label), read on the program's thread while it is open.
    std::vector<std::pair<int, wxString>> items;

    MenuWatch() { wxEvtHandler::AddFilter(this); }
    ~MenuWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU_OPEN) {
            wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
            if (menu && opened == 0)
                for (wxMenuItem* item : menu->GetMenuItems())
                    if (!item->IsSeparator()) items.emplace_back(item->GetSubMenu() ? 0 : item->GetId(),
                                       wxStripMenuCodes(item->GetItemLabel(), wxStrip_Mnemonics));
            ++opened;
        }
        if (event.GetEventType() == wxEVT_MENU_HIGHLIGHT) ++highlights;
        return Event_Skip;
    }
};

struct Language {
    const char* setting;
    const char* library;
};

void PrintTo(const Language& language, std::ostream* out) { *out << language.setting; }

class RibbonButtonsClick : public DesktopPanesFixture, public ::testing::WithParamInterface<Language> {
protected:
    CommandCatcher m_catcher;
    bool m_pushed = false;

    void TearDown() override
    {
        StopClicks();
        DesktopPanesFixture::TearDown();
    }
    // The frame's own handlers back, and the program ended.
    void StopClicks()
    {
        if (App().GetMainFrame()) Catch(false);
        Stop();
    }

    CRibbonBar& Tabs() { return *Frame().GetRibbon()->GetRibbonBar(); }

    static bool ClickAt(const wxPoint& screen)
    {
        return XdotoolSteps({"mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y), "click 1"});
    }

    // A real press and release of the left button at `screen` on `column`; true once the column has had the
    // release: its click, when it sends one, is sent by then (the column's own handler runs right after this one).
    static bool ClickColumn(wxWindow& column, const wxPoint& screen)
    {
        bool released = false;
        const auto seen = [&released](wxMouseEvent& event) {
            released = true;
            event.Skip();
        };
        column.Bind(wxEVT_LEFT_UP, seen);
        std::atomic<int> result{-1};
        std::thread input([&] {
            result = std::system(
                ("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " click 1").c_str());
        });
        const bool done = PumpUntil([&] { return result >= 0 && released; });
        input.join();
        EXPECT_TRUE(column.Unbind(wxEVT_LEFT_UP, seen));
        EXPECT_TRUE(done) << "no release reached the column";
        return done && result == 0;
    }

    // A real click on the page's tab; true once the page is the one shown.
    bool ClickTab(size_t index)
    {
        const wxRect tab = Tabs().GetTabRect(index);
        EXPECT_FALSE(tab.IsEmpty()) << "page " << index << " has no tab";
        if (tab.IsEmpty()) return false;
        wxRibbonPage* page = Tabs().GetPage(int(index));
        if (!ClickAt(Tabs().ClientToScreen(tab.GetPosition() + wxPoint(tab.width / 2, tab.height / 2)))) return false;
        return PumpUntil([&] { return Tabs().GetActivePage() == int(index) && page->IsShownOnScreen(); });
    }

    // The panel's button columns, left to right.
    static std::vector<CRibbonCommandBar*> Columns(wxRibbonPanel& panel)
    {
        std::vector<CRibbonCommandBar*> columns;
        for (wxWindow* child : panel.GetChildren())
            if (auto* column = dynamic_cast<CRibbonCommandBar*>(child)) columns.push_back(column);
        return columns;
    }

    static std::vector<CRibbonPanel*> Panels(wxRibbonPage& page)
    {
        std::vector<CRibbonPanel*> panels;
        for (wxWindow* child : page.GetChildren())
            if (auto* panel = dynamic_cast<CRibbonPanel*>(child)) panels.push_back(panel);
        return panels;
    }

    // The program with an archive, a photo selected in the deposit list and a deposit copied, so that the
    // commands that need them are enabled; the frame filling the screen's width, holding the focus.
    void StartForClicks()
    {
        ASSERT_NO_FATAL_FAILURE(StartWithArchive(GetParam().setting));
        // Two frames, between the photos: the animation's commands, and the steps to the deposits before and
        // after it.
        const std::string gif = (ExternalBase() / "anim.gif").string();
        ASSERT_EQ(std::system(("convert -size 240x160 xc:red xc:blue -loop 0 '" + gif + "'").c_str()), 0);
        AddDeposit(u"\\Holiday\\photo1-anim.gif", ReadFile(gif), {});
        App().BroadcastUpdate(nullptr, kHintArchiveChanged);
        Frame().SetSize(wxRect(0, 0, 1600, 1000));
        ASSERT_TRUE(ActivateWindow(Frame()));
        // A tooltip stands below the pointer, where the button under the one clicked lies.
        wxToolTip::Enable(false);
        Deposits().ActivateRow(0);  // Holiday
        Pump();
        ASSERT_TRUE(PumpUntil([&] { return Deposits().Model().Find(u"photo1.png") >= 0; }));
        Deposits().SelectRow(Deposits().Model().Find(u"photo1.png"));
        Deposits().ThumbnailList()->SetFocus();
        Pump();
        ASSERT_TRUE(Command(ID_EDIT_COPY));
        ASSERT_TRUE(PumpUntil([&] { return QueryRibbonCommandState(&Frame(), ID_EDIT_PASTE).enabled; }));
        Catch(true);
    }

    void Catch(bool on)
    {
        if (on && !m_pushed) Frame().PushEventHandler(&m_catcher);
        if (!on && m_pushed) Frame().RemoveEventHandler(&m_catcher);
        m_pushed = on;
    }

    // The animation opened from the deposit list into a tab of the frame, in front, two changes made and one
    // undone, and a selection: the picture commands are enabled, Undo and Redo too.
    void OpenAnimation()
    {
        Catch(false);
        App().Settings().m_bOpenInNewWnd = 0;
        Deposits().ActivateRow(Deposits().Model().Find(u"photo1-anim.gif"));
        ASSERT_TRUE(PumpUntil([] { return App().GetDocManager()->GetCurrentDocument() != nullptr; }));
        auto* document = wxDynamicCast(App().GetDocManager()->GetCurrentDocument(), CPelioDocument);
        ASSERT_NE(document, nullptr);
        for (int id : {ID_CXIMAGE_MIRROR, ID_CXIMAGE_FLIP, ID_EDIT_UNDO}) {
            ASSERT_TRUE(PumpUntil([&] { return QueryRibbonCommandState(&Frame(), id).enabled; })) << id;
            ASSERT_TRUE(Command(id)) << id;
            WaitForWorker();
        }
        CPicture& picture = *document->Model().GetPicture();
        ASSERT_TRUE(picture.SelectionCreate());
        picture.SetSelectionBox({2, 2, 10, 10});
        Catch(true);
    }

    // Every tab clicked, every panel and button checked against the definition; the buttons named in `only`
    // clicked (all when null). Gives the buttons the click left alone as disabled.
    std::vector<std::string> ClickEveryTab(const RibbonDefinition& definition, const std::vector<std::string>* only,
                                           const std::string& state)
    {
        std::vector<std::string> disabled;
        EXPECT_EQ(Tabs().GetPageCount(), definition.categories.size());
        if (Tabs().GetPageCount() != definition.categories.size()) return disabled;
        int clicked = 0;
        for (size_t c = 0; c < definition.categories.size(); ++c) {
            const RibbonCategory& category = definition.categories[c];
            SCOPED_TRACE(RibbonLabel(category.name).utf8_string());
            wxRibbonPage& page = *Tabs().GetPage(int(c));
            EXPECT_EQ(page.GetLabel(), RibbonLabel(category.name));
            if (!ClickTab(c)) {
                ADD_FAILURE() << "the tab's click did not show its page";
                continue;
            }
            Screenshot(std::string("ribbon-") + GetParam().library + "-" + state + "-" + std::to_string(c));
            const wxRect pageRect =
                page.GetScreenRect().Intersect(Frame().GetScreenRect()).Intersect(wxGetClientDisplayRect());
            const std::vector<CRibbonPanel*> panels = Panels(page);
            EXPECT_EQ(panels.size(), category.panels.size());
            for (size_t p = 0; p < std::min(panels.size(), category.panels.size()); ++p)
                CheckPanel(category.panels[p], *panels[p], pageRect, only, clicked, disabled);
        }
        std::string list;
        for (const std::string& each : disabled) list += "\n  " + each;
        std::cout << GetParam().library << ", " << state << ": " << clicked << " buttons clicked, "
                  << disabled.size() << " disabled:" << list << std::endl;
        return disabled;
    }

    // A real click at `screen` that opens a drop-down menu, then `keys` pressed one at a time, each once the menu
    // has opened, or moved its highlight for the key before (a submenu opened by Right highlights its first
    // item). Escape closes the menu when it never opened or stopped following. True when every step came.
    static bool ChooseFromMenu(MenuWatch& watch, const wxPoint& screen, const std::vector<std::string>& keys)
    {
        std::atomic<bool> ended{false}, followed{true};
        const auto waitFor = [](const std::function<bool()>& done) {
            for (const auto until = WaitDeadline(); !done(); std::this_thread::sleep_for(std::chrono::milliseconds(10)))
                if (!InTime(until)) return false;
            return true;
        };
        std::thread input([&] {
            const auto xdotool = [](const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; };
            followed = xdotool("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " click 1") &&
                       waitFor([&] { return watch.opened > 0; });
            for (const std::string& key : keys) {
                if (!followed) break;
                const int highlights = watch.highlights;
                followed = xdotool("key " + key) &&
                           (key == "Return" || waitFor([&] { return watch.highlights > highlights; }));
            }
            if (!followed) xdotool("key Escape");
            ended = true;
        });
        const bool done = PumpUntil([&] { return ended.load(); });
        input.join();
        return done && followed;
    }

    // The application menu opened by a real click on its button; null when it did not open.
    CRibbonApplicationMenu* OpenApplicationMenu()
    {
        CRibbonApplicationButton& button = *Frame().GetRibbon()->GetApplicationButton();
        const wxPoint at = button.ClientToScreen(wxPoint(button.GetClientSize().x / 2, button.GetClientSize().y / 2));
        EXPECT_TRUE(ClickAt(at));
        EXPECT_TRUE(PumpUntil([&] { return button.GetOpenMenu() && button.GetOpenMenu()->IsShownOnScreen(); }))
            << "the application button's click opened no menu";
        return button.GetOpenMenu();
    }

    // Each entry of the application menu, its submenu's too, as a user chooses it: the menu opened, the submenu
    // shown by the pointer on its entry, the entry drawn whole inside the menu, and its click sending its own
    // command and closing the menu. A disabled entry's click sends nothing.
    void ClickApplicationMenu(const RibbonDefinition& definition)
    {
        struct Entry {
            const RibbonElement* element;
            int submenuOf;
        };
        std::vector<Entry> entries;
        const RibbonApplicationMenu& menu = definition.applicationMenu;
        for (const auto* list : {&menu.elements, &menu.bottomElements})
            for (const RibbonElement& element : *list) {
                if (element.kind != RibbonElementKind::Button && element.kind != RibbonElementKind::CheckButton) continue;
                entries.push_back({&element, 0});
                for (const RibbonElement& inner : element.elements)
                    if (inner.kind == RibbonElementKind::Button || inner.kind == RibbonElementKind::CheckButton)
                        entries.push_back({&inner, element.id});
            }
        ASSERT_GT(entries.size(), 5u);
        CRibbonApplicationButton& button = *Frame().GetRibbon()->GetApplicationButton();
        int clicked = 0;
        std::string disabled;
        for (const Entry& entry : entries) {
            const RibbonElement& element = *entry.element;
            SCOPED_TRACE(RibbonLabel(element.text).utf8_string());
            CRibbonApplicationMenu* open = OpenApplicationMenu();
            ASSERT_NE(open, nullptr);
            if (entry.submenuOf) {
                wxWindow* parent = open->GetEntryWindow(entry.submenuOf);
                ASSERT_NE(parent, nullptr);
                const wxPoint over = parent->ClientToScreen(wxPoint(parent->GetClientSize().x / 2, parent->GetClientSize().y / 2));
                ASSERT_TRUE(XdotoolSteps({"mousemove " + std::to_string(over.x) + " " + std::to_string(over.y)}));
                ASSERT_TRUE(PumpUntil([&] { return open->IsSubmenuShown(entry.submenuOf); }));
            }
            wxWindow* row = open->GetEntryWindow(element.id);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(open->GetEntryLabel(element.id), RibbonLabel(element.text));
            ASSERT_TRUE(PumpUntil([&] { return row->IsShownOnScreen(); }));
            // Inside the menu, as the windows were placed in it, and the menu on the display.
            wxRect inMenu = row->GetRect();
            for (wxWindow* up = row->GetParent(); up && up != open; up = up->GetParent()) inMenu.Offset(up->GetPosition());
            EXPECT_TRUE(wxRect(open->GetClientSize()).Contains(inMenu))
                << "at " << Describe(inMenu) << " in a menu of " << open->GetClientSize().x << "x" << open->GetClientSize().y;
            EXPECT_TRUE(wxGetClientDisplayRect().Contains(open->GetScreenRect())) << Describe(open->GetScreenRect());
            EXPECT_GE(row->GetSize().x, row->GetBestSize().x);

            const bool enabled = QueryRibbonCommandState(&Frame(), element.id).enabled;
            m_catcher.caught.clear();
            ASSERT_TRUE(ClickColumn(*row, row->ClientToScreen(wxPoint(row->GetClientSize().x / 2, row->GetClientSize().y / 2))));
            EXPECT_EQ(m_catcher.caught, enabled ? std::vector<int>{element.id} : std::vector<int>{});
            m_catcher.caught.clear();
            if (enabled) {
                ++clicked;
                EXPECT_EQ(button.GetOpenMenu(), nullptr) << "the menu stayed open";
            } else {
                disabled += "\n  " + RibbonLabel(element.text).utf8_string();
            }
            button.CloseMenu();
            ASSERT_TRUE(PumpUntil([&] { return button.GetOpenMenu() == nullptr; }));
        }
        std::cout << GetParam().library << ", application menu: " << clicked << " entries clicked, disabled:" << disabled
                  << std::endl;
    }

    // Checks one panel's buttons against its definition and clicks each; counts the buttons clicked and those
    // a click leaves alone as disabled.
    void CheckPanel(const RibbonPanel& definition, CRibbonPanel& panel, const wxRect& page,
                    const std::vector<std::string>* only, int& clicked, std::vector<std::string>& disabled)
    {
        const wxString name = definition.name.empty() ? wxString(" ") : RibbonLabel(definition.name);
        EXPECT_EQ(panel.GetLabel(), name);
        const std::string where = panel.GetLabel().utf8_string();
        ASSERT_FALSE(panel.IsMinimised()) << where << " is folded";

        std::vector<const RibbonElement*> expected;
        AddButtons(definition.elements, expected);
        std::vector<std::pair<CRibbonCommandBar*, const CRibbonCommandBar::Button*>> shown;
        for (CRibbonCommandBar* column : Columns(panel))
            for (const CRibbonCommandBar::Button& button : column->GetButtons()) shown.emplace_back(column, &button);
        ASSERT_EQ(shown.size(), expected.size()) << where;

        for (size_t i = 0; i < expected.size(); ++i) {
            const RibbonElement& element = *expected[i];
            auto [column, button] = shown[i];
            const std::string label = RibbonLabel(element.text).utf8_string();
            SCOPED_TRACE(where + ": " + label);
            EXPECT_EQ(button->label, RibbonLabel(element.text));
            EXPECT_EQ(button->command, element.id);
            // At this width every label shows.
            EXPECT_EQ(column->CompactLevel(), 0u);
            const ::testing::AssertionResult whole = ShownWhole(*column, *button, panel);
            EXPECT_TRUE(whole);
            const wxRect item = column->GetItemRect(button->buttonId);
            const wxRect onScreen(column->ClientToScreen(item.GetPosition()), item.GetSize());
            EXPECT_TRUE(page.Contains(onScreen))
                << "at " << Describe(onScreen) << " outside the page's part of the screen at " << Describe(page);
            // A button the user cannot see gets no click: nothing would receive it.
            if (!whole || !page.Contains(onScreen)) continue;

            const std::string key = where + ": " + label;
            if (only && std::find(only->begin(), only->end(), key) == only->end()) continue;
            column->UpdateCommandUI();
            const bool enabled = button->enabled;
            m_catcher.caught.clear();
            ASSERT_TRUE(ClickColumn(*column, onScreen.GetPosition() + wxPoint(onScreen.width / 2, onScreen.height / 2)));
            if (enabled) ++clicked;
            else disabled.push_back(key);
            EXPECT_EQ(m_catcher.caught, enabled ? std::vector<int>{element.id} : std::vector<int>{});
            m_catcher.caught.clear();
        }
    }
};

}  // namespace

// First with the deposit list in front, then with a picture in front for the buttons that were disabled: the
// buttons disabled in both are those that need what neither gives (a selection, a picture with frames, an
// object), and a click on them sends nothing.
TEST_P(RibbonButtonsClick, EveryPanelShowsItsButtonsAndEachClickSendsItsOwnCommand)
{
    ASSERT_NO_FATAL_FAILURE(StartForClicks());
    const RibbonDefinition definition = SourceDefinition(GetParam().library);
    const std::vector<std::string> disabled = ClickEveryTab(definition, nullptr, "deposits");
    ASSERT_NO_FATAL_FAILURE(OpenAnimation());
    ClickEveryTab(definition, &disabled, "picture");
    ClickApplicationMenu(definition);
    StopClicks();
}

// The frame narrowed step by step and widened again, as a user drags its edge: at every width each panel of each
// page either shows all its buttons whole or folds into a button of its own, never a sliver between the two, and
// no panel covers its neighbour.
TEST_P(RibbonButtonsClick, EveryPanelFitsOrFoldsAtEveryFrameWidth)
{
    ASSERT_NO_FATAL_FAILURE(StartWithArchive(GetParam().setting));
    ASSERT_TRUE(ActivateWindow(Frame()));
    std::vector<int> widths;
    for (int width = 1600; width >= 600; width -= 50) widths.push_back(width);
    for (int width = 650; width <= 1600; width += 50) widths.push_back(width);
    size_t folded = 0;
    for (int width : widths) {
        SCOPED_TRACE(width);
        Frame().SetSize(wxRect(0, 0, width, 900));
        ASSERT_TRUE(PumpUntil([&] {
            return Frame().GetSize().x == width && Tabs().GetSize().x == Frame().GetClientSize().x;
        })) << "the frame is " << Frame().GetSize().x << " wide";
        for (size_t c = 0; c < Tabs().GetPageCount(); ++c) {
            Tabs().SetActivePage(c);
            wxRibbonPage& page = *Tabs().GetPage(int(c));
            ASSERT_TRUE(PumpUntil([&] { return page.IsShownOnScreen(); }));
            Pump();
            SCOPED_TRACE(page.GetLabel().utf8_string());
            const wxRect onBar(Tabs().GetClientSize());
            EXPECT_TRUE(onBar.Contains(page.GetRect())) << "the page at " << Describe(page.GetRect()) << " on a bar of "
                                                        << onBar.width << "x" << onBar.height;
            const wxRect pageRect(page.GetClientSize());
            int right = 0;
            for (CRibbonPanel* panel : Panels(page)) {
                const std::string where = panel->GetLabel().utf8_string();
                const wxRect box = panel->GetRect();
                EXPECT_GE(box.x, right) << where << " covers the panel on its left";
                right = box.GetRight() + 1;
                if (panel->IsMinimised()) {
                    ++folded;
                    wxClientDC dc(panel);
                    const wxSize least =
                        panel->GetArtProvider()->GetMinimisedPanelMinimumSize(dc, panel, nullptr, nullptr);
                    EXPECT_GE(box.width, least.x) << where << " folded into a sliver";
                    EXPECT_TRUE(pageRect.Contains(box)) << where << " at " << Describe(box) << " off its page";
                    continue;
                }
                for (CRibbonCommandBar* column : Columns(*panel))
                    for (const CRibbonCommandBar::Button& button : column->GetButtons())
                        EXPECT_TRUE(ShownWhole(*column, button, *panel)) << where << ": " << button.label;
            }
        }
    }
    // The narrow widths fold some panels: the fold is part of what was checked.
    EXPECT_GT(folded, 0u);
}

// The quick-access toolbar above the ribbon and the tools at its tab row's right end, each clicked for real: the
// quick-access tools send the commands the definition lists for them, in its order, About sends its own, and each
// entry of the Style drop-down, its submenu's too, chosen with the keyboard in the menu its click opened, sends
// its own.
TEST_P(RibbonButtonsClick, EveryToolBesideTheTabsSendsItsOwnCommand)
{
    ASSERT_NO_FATAL_FAILURE(StartForClicks());
    ASSERT_NO_FATAL_FAILURE(OpenAnimation());
    const RibbonDefinition definition = SourceDefinition(GetParam().library);
    CRibbonHost& ribbon = *Frame().GetRibbon();

    std::vector<int> quickAccess;
    for (const RibbonQatItem& item : definition.quickAccessItems)
        if (item.visible) quickAccess.push_back(item.id);
    CRibbonToolbar& tools = *ribbon.GetQuickAccessToolbar();
    ASSERT_EQ(tools.GetCommandIds(), quickAccess);
    size_t clicked = 0;
    for (size_t i = 0; i < tools.GetToolCount(); ++i) {
        SCOPED_TRACE(tools.GetToolLabel(i).utf8_string());
        const wxRect tool = tools.GetToolRectAt(i);
        ASSERT_TRUE(wxRect(tools.GetClientSize()).Contains(tool)) << Describe(tool);
        ASSERT_TRUE(wxRect(ribbon.GetClientSize()).Contains(tools.GetRect())) << Describe(tools.GetRect());
        tools.UpdateCommandUI();
        const bool enabled = tools.IsToolEnabledAt(i);
        m_catcher.caught.clear();
        ASSERT_TRUE(ClickColumn(tools, tools.ClientToScreen(tool.GetPosition() + wxPoint(tool.width / 2, tool.height / 2))));
        EXPECT_EQ(m_catcher.caught, enabled ? std::vector<int>{quickAccess[i]} : std::vector<int>{});
        clicked += enabled;
    }

    // The tab row: Style, then About.
    CRibbonToolbar& row = *ribbon.GetTabRowBar();
    std::vector<const RibbonElement*> rowElements;
    AddButtons(definition.tabElements, rowElements);
    ASSERT_EQ(row.GetToolCount(), rowElements.size());
    for (size_t i = 0; i < rowElements.size(); ++i) {
        const RibbonElement& element = *rowElements[i];
        SCOPED_TRACE(RibbonLabel(element.text).utf8_string());
        const wxRect tool = row.GetToolRectAt(i);
        ASSERT_TRUE(wxRect(row.GetClientSize()).Contains(tool)) << Describe(tool);
        ASSERT_TRUE(wxRect(ribbon.GetClientSize()).Contains(row.GetRect())) << Describe(row.GetRect());
        const wxPoint middle = row.ClientToScreen(tool.GetPosition() + wxPoint(tool.width / 2, tool.height / 2));
        if (element.elements.empty()) {
            m_catcher.caught.clear();
            ASSERT_TRUE(ClickColumn(row, middle));
            EXPECT_EQ(m_catcher.caught, std::vector<int>{element.id});
            continue;
        }
        // Each entry by its place: Down to it, Right into a submenu and Down within it.
        std::vector<const RibbonElement*> top;
        AddButtons(element.elements, top);
        for (size_t t = 0; t < top.size(); ++t) {
            std::vector<const RibbonElement*> inner;
            AddButtons(top[t]->elements, inner);
            for (size_t n = 0; n < std::max<size_t>(inner.size(), 1); ++n) {
                const RibbonElement& chosen = inner.empty() ? *top[t] : *inner[n];
                SCOPED_TRACE(RibbonLabel(chosen.text).utf8_string());
                std::vector<std::string> keys(t + 1, "Down");
                if (!inner.empty()) {
                    keys.push_back("Right");
                    keys.insert(keys.end(), n, "Down");
                }
                keys.push_back("Return");
                MenuWatch watch;
                m_catcher.caught.clear();
                ASSERT_TRUE(ChooseFromMenu(watch, middle, keys)) << "the menu did not open or follow the keys";
                EXPECT_TRUE(PumpUntil([&] { return !m_catcher.caught.empty(); }));
                EXPECT_EQ(m_catcher.caught, std::vector<int>{chosen.id});
                // The menu lists the definition's entries.
                ASSERT_EQ(watch.items.size(), top.size());
                for (size_t k = 0; k < top.size(); ++k) {
                    EXPECT_EQ(watch.items[k].first, top[k]->elements.empty() ? top[k]->id : 0);
                    EXPECT_EQ(watch.items[k].second, RibbonLabel(top[k]->text));
                }
                ++clicked;
            }
        }
    }
    std::cout << GetParam().library << ": " << clicked << " tools and entries beside the tabs clicked" << std::endl;
}

// A frame too narrow for every panel: a real click on each folded panel opens it, its buttons show whole in what
// opens, and a click on each sends its command.
TEST_P(RibbonButtonsClick, AFoldedPanelOpensAtItsClickAndItsButtonsSendTheirCommands)
{
    ASSERT_NO_FATAL_FAILURE(StartForClicks());
    const int width = 600;
    Frame().SetSize(wxRect(0, 0, width, 900));
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetSize().x == width && Tabs().GetSize().x == Frame().GetClientSize().x; }));
    size_t folded = 0, clicked = 0;
    for (size_t c = 0; c < Tabs().GetPageCount(); ++c) {
        wxRibbonPage& page = *Tabs().GetPage(int(c));
        SCOPED_TRACE(page.GetLabel().utf8_string());
        ASSERT_TRUE(ClickTab(c));
        Screenshot(std::string("ribbon-") + GetParam().library + "-narrow-" + std::to_string(c));
        for (CRibbonPanel* panel : Panels(page)) {
            if (!panel->IsMinimised()) continue;
            ++folded;
            const std::string where = panel->GetLabel().utf8_string();
            const std::vector<CRibbonCommandBar*> columns = Columns(*panel);
            for (CRibbonCommandBar* column : columns)
                for (const CRibbonCommandBar::Button& button : column->GetButtons()) {
                    SCOPED_TRACE(where + ": " + button.label.utf8_string());
                    // The display has the page's places once its tab's click has been handled and drawn.
                    const wxRect box = panel->GetScreenRect();
                    ASSERT_TRUE(ClickAt(box.GetPosition() + wxPoint(box.width / 2, box.height / 2)));
                    ASSERT_TRUE(PumpUntil([&] {
                        wxRibbonPanel* open = panel->GetExpandedPanel();
                        return open && open->IsShownOnScreen() && column->GetParent() == open;
                    })) << "the click on the folded panel opened nothing";
                    wxRibbonPanel& open = *panel->GetExpandedPanel();
                    EXPECT_TRUE(ShownWhole(*column, button, open));
                    EXPECT_EQ(column->CompactLevel(), 0u);
                    EXPECT_TRUE(wxGetClientDisplayRect().Contains(open.GetScreenRect())) << Describe(open.GetScreenRect());
                    column->UpdateCommandUI();
                    const bool enabled = button.enabled;
                    const wxRect item = column->GetItemRect(button.buttonId);
                    m_catcher.caught.clear();
                    ASSERT_TRUE(ClickColumn(*column, column->ClientToScreen(item.GetPosition() +
                                                                             wxPoint(item.width / 2, item.height / 2))));
                    EXPECT_EQ(m_catcher.caught, enabled ? std::vector<int>{button.command} : std::vector<int>{});
                    m_catcher.caught.clear();
                    if (enabled) ++clicked;
                    if (panel->GetExpandedPanel()) panel->HideExpanded();
                    ASSERT_TRUE(PumpUntil([&] { return !panel->GetExpandedPanel() && column->GetParent() == panel; }));
                }
        }
    }
    std::cout << GetParam().library << ", " << width << " wide: " << folded << " folded panels, " << clicked
              << " buttons clicked in them" << std::endl;
    EXPECT_GT(folded, 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, RibbonButtonsClick,
                         ::testing::Values(Language{"English", "cofrixENU"}, Language{"Germany", "cofrixDEU"}),
                         [](const auto& info) { return std::string(info.param.setting); });
