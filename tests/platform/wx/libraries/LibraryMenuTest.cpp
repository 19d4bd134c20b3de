// The menus and the keyboard table of both language libraries, built into a real frame: items and ids,
// the keys table 128 sends, and menu labels that install no keys of their own.
#include <map>
#include <memory>
#include <utility>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "LibraryTestSupport.h"
#include "platform/wx/AcceleratorBuilder.h"
#include "platform/wx/MenuBuilder.h"

namespace {

using namespace libtest;

// "label=id", "-" and "label[...]", with the shortcut text after a tab; `withLabels` false gives only
// the structure and ids (what every language shares). A checked item ends in "*".
std::string Render(const wxMenu* menu, bool withLabels)
{
    // Builds the text depth first: a submenu calls this function again and puts the result in
    // brackets. Without labels, the Tool menu of bar 128 comes out as
    // "33100;33101;32942;32931;-;32986;-;32940". A null menu is not handled, so callers check
    // their pointer first.
    std::string out;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        // Testing for empty output is enough to find the first item, because each kind of item
        // adds at least one character, even without labels.
        if (!out.empty()) out += ";";
        std::string label = withLabels ? std::string(item->GetItemLabel().utf8_str()) : std::string();
        if (item->IsSeparator()) {
            out += "-";
        } else if (item->IsSubMenu()) {
            out += label + "[" + Render(item->GetSubMenu(), withLabels) + "]";
        } else {
            // The shortcut comes from its own accessor because the label does not carry it. The
            // tab is put in here so that one string can show both, as in "&Copy\tCtrl+C=57634".
            wxString shortcut = GetMenuItemShortcutText(item);
            if (withLabels && !shortcut.empty()) label += "\t" + std::string(shortcut.utf8_str());
            // IsCheckable is asked first because a checked state has meaning only for items that
            // can be checked.
            out += label + (withLabels ? "=" : "") + std::to_string(item->GetId()) +
                   (item->IsCheckable() && item->IsChecked() ? "*" : "");
        }
    }
    return out;
}

// Gives one string per top-level menu, in the form a submenu has inside Render, so a comparison
// that fails points at a single menu. Without labels the Edit menu becomes
// "[57635;57634;57637;57632;57642]".
std::vector<std::string> Render(const wxMenuBar* bar, bool withLabels)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        out.push_back((withLabels ? std::string(bar->GetMenuLabel(i).utf8_str()) : std::string()) + "[" +
                      Render(bar->GetMenu(i), withLabels) + "]");
    return out;
}

TEST(LibraryMenus, MainMenuBarHasItsItemsAndIds)
{
    // Neighbouring literals join into one string and the commas separate the menus, so these are
    // five entries. A comma lost between two menus would merge them into one.
    const std::vector<std::string> english = {
        "&File[&New[New &Archive=32977];&Open[Open &Archive...=32976];-;&Close Archive=33139;-;"
        "&Print...\tCtrl+P=57607;Print Pre&view=57609;P&rint Setup...=57606;-;P&roperty=32967;-;"
        "Most Recent Archives=57616;-;E&xit=57665]",
        "&Edit[Cu&t\tCtrl+X=57635;&Copy\tCtrl+C=57634;&Paste\tCtrl+V=57637;Cle&ar=57632;Select A&ll=57642]",
        "&View[&Toolbar and Dock[<Placeholder>=59392];&Status=59393;&Application Appearance["
        "Windows 2000(&2)=33123;Office XP(&X)=33124;Windows XP(&W)=33125;Office 2003(&3)=33126;"
        "Visual Studio 200&5=33127;Visual Studio 200&8=33128;Office 2007(&7)[&Blue Style=33129;"
        "B&lack Style=33130;&Silver Style=33131;&Aqua Style=33132]];-;Open In &New Window=32975;"
        "&Max Frame=33115;&Full Screen=32811]",
        "&Tool[&Add File...=33100;&Extract Deposit...=33101;&Check Frag=32942;&Defrag=32931;-;"
        "Set/Change &Password...=32986;-;&Options...=32940]",
        "&Help[&Help Topics=57666;&Check Version...=32937;-;&About cofrix...=57664]",
    };
    const std::vector<std::string> germanTop = {"&Datei", "&Bearbeiten", "&Ansicht", "&Extras", "&Hilfe"};
    // Filled in the ENU pass and compared in the DEU pass, so ENU has to stay first in kLibraries.
    // If ENU does not load, this stays empty and the DEU comparison fails as well.
    std::vector<std::string> englishShape;
    for (const Library& library : kLibraries) {
        // UseLibrary has already recorded a failure when it returns false, so skipping here hides
        // nothing and the other library is still tested.
        if (!UseLibrary(library)) continue;
        // The bar is never given to a frame in this test, so the pointer keeps ownership. In
        // KeyFrame the frame takes it over instead.
        std::unique_ptr<wxMenuBar> bar(LoadResMenuBar(128));
        ASSERT_NE(bar, nullptr) << library.code;
        // The code is a char pointer; making one side a std::string compares the text and not the
        // addresses.
        if (library.code == std::string("ENU")) {
            EXPECT_EQ(Render(bar.get(), true), english);
            englishShape = Render(bar.get(), false);
        } else {
            EXPECT_EQ(Render(bar.get(), false), englishShape) << library.code;
            // Bounded by both counts, so a missing menu is reported by the shape comparison above
            // and not by reading past the end.
            for (size_t i = 0; i < germanTop.size() && i < bar->GetMenuCount(); ++i)
                EXPECT_EQ(std::string(bar->GetMenuLabel(i).utf8_str()), germanTop[i]) << library.code;
            // The German key names are shown as keys too, not as part of the label.
            const wxMenuItem* print = bar->GetMenu(0)->FindItem(57607);
            ASSERT_NE(print, nullptr);
            EXPECT_EQ(std::string(print->GetItemLabel().utf8_str()), "&Drucken...") << library.code;
            EXPECT_EQ(std::string(GetMenuItemShortcutText(print).utf8_str()), "Strg+P") << library.code;
        }
    }
}

// The picture menu of the German library names its keys in German whatever the desktop's language: the
// text beside the item is the library's own, and GTK is given no key it could spell in another language.
TEST(LibraryMenus, GermanShortcutTextsStayGerman)
{
    if (!UseLibrary(kLibraries[1])) return;
    std::unique_ptr<wxMenuBar> bar(LoadResMenuBar(129));
    ASSERT_NE(bar, nullptr);
    // The first pair spells out its type, from which the list's element type is deduced; the
    // second can then be bare braces.
    for (const auto& [id, text] : {std::pair<int, const char*>{57643, "Strg+Z"}, {32926, "Bild auf"}}) {
        const wxMenuItem* item = bar->FindItem(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(std::string(GetMenuItemShortcutText(item).utf8_str()), text) << id;
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(item->GetMenuItem()));
        ASSERT_TRUE(label && GTK_IS_ACCEL_LABEL(label)) << id;
        guint key = 0;
        GdkModifierType modifiers = GdkModifierType(0);
        // A key of 0 means that no key was set on the label. The label then has nothing from which
        // GTK could form a key name itself.
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
        EXPECT_EQ(key, 0u) << id;
    }
}

TEST(LibraryMenus, ContextMenusHaveTheirItemsAndIds)
{
    // Menus 201, 514 and 516 contain these two submenus. Menus 173 and 511 have the same ids at
    // their top level, but with the first item checked, so their rows are written out with the
    // "*".
    const std::string view = "[32773;32775;59410;59411]", sort = "[33000;33002;33001;33003]";
    const std::map<uint16_t, std::string> expected = {
        {119, "57635;57634;57637"},
        {174, "57635;57634;57637;-;[33102];57632;33161;-;33104"},
        {201, view + ";-;" + sort + ";32987;-;33101;-;57635;57634;57637;57632;-;[33102;-];-;33104"},
        {513, "57637;-;[33140];57632;33161;-;33104"},
        {514, view + ";-;" + sort + ";32987;-;33101;-;57635;57634;57637;57632;-;33104"},
        {515, "57635;57634;57637;-;[33151];57632;33161;-;33104"},
        {516, view + ";-;" + sort + ";32987;-;33152;-;57635;57634;57637;57632;-;33104"},
        {512, "57635;57634;57637;-;57696;32778;32781;-;57860;57888"},
        {142, "57643;57644;-;57634;57637;-;[32834;32835;-;32837;32838;-;32842;32843;32844;32845;-;32846;32847;"
              "32848;-;32849;32850;32851;-;32872;32873;32883];-;32813;32814;32815;32816;32817;32818;32819;-;"
              "32821;32822;-;32833"},
        {173, "32773*;32775;59410;59411"},
        {511, "33000*;33002;33001;33003"},
        {560, "57634;57632;57633;-;57642;33165;-;33167;-;33163"},
    };
    // Both libraries are held to the same table, which works because the shapes leave out the
    // labels and contain only ids, separators, nesting and check marks.
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        for (const auto& [id, shape] : expected) {
            std::unique_ptr<wxMenu> menu(LoadResPopupMenu(id));
            ASSERT_NE(menu, nullptr) << library.code << " menu " << id;
            EXPECT_EQ(Render(menu.get(), false), shape) << library.code << " menu " << id;
        }
    }
}

// One key press and the command expected from it. The name appears only in failure messages;
// keyval and modifiers go to SendKey unchanged.
struct Key {
    const char* name;
    guint keyval;
    unsigned modifiers;
    int command;  // 0: the key sends nothing
};

constexpr unsigned kCtrl = GDK_CONTROL_MASK, kShift = GDK_SHIFT_MASK, kAlt = GDK_MOD1_MASK;

// Every key of table 128, and keys that only look like them.
const Key kKeys[] = {
    {"Ctrl+C", GDK_KEY_c, kCtrl, 57634},           {"Ctrl+Insert", GDK_KEY_Insert, kCtrl, 57634},
    {"Shift+Delete", GDK_KEY_Delete, kShift, 57635}, {"Ctrl+X", GDK_KEY_x, kCtrl, 57635},
    {"Ctrl+V", GDK_KEY_v, kCtrl, 57637},           {"Shift+Insert", GDK_KEY_Insert, kShift, 57637},
    {"Alt+Backspace", GDK_KEY_BackSpace, kAlt, 57643}, {"Ctrl+Z", GDK_KEY_z, kCtrl, 57643},
    {"Ctrl+N", GDK_KEY_n, kCtrl, 57600},           {"Ctrl+O", GDK_KEY_o, kCtrl, 57601},
    {"Ctrl+P", GDK_KEY_p, kCtrl, 57607},           {"Ctrl+S", GDK_KEY_s, kCtrl, 57603},
    {"F1", GDK_KEY_F1, 0, 57670},                  {"Page Down", GDK_KEY_Page_Down, 0, 32915},
    {"F6", GDK_KEY_F6, 0, 57680},                  {"Shift+F6", GDK_KEY_F6, kShift, 57681},
    {"Page Up", GDK_KEY_Page_Up, 0, 32926},        {"Ctrl+Right", GDK_KEY_Right, kCtrl, 33030},
    {"keypad /", GDK_KEY_KP_Divide, 0, 32788},     {"Ctrl+Left", GDK_KEY_Left, kCtrl, 33029},
    {"keypad +", GDK_KEY_KP_Add, 0, 32786},        {"keypad -", GDK_KEY_KP_Subtract, 0, 32787},
    {"Ctrl+D", GDK_KEY_d, kCtrl, 33031},
    {"C", GDK_KEY_c, 0, 0},                        {"Delete", GDK_KEY_Delete, 0, 0},
    {"Ctrl+Shift+O", GDK_KEY_O, kCtrl | kShift, 0}, {"Ctrl+A", GDK_KEY_a, kCtrl, 0},
    {"-", GDK_KEY_minus, 0, 0},                    {"F3", GDK_KEY_F3, 0, 0},
};

// A frame as the program has it, with a focused client and every command it receives recorded.
class KeyFrame {
public:
    KeyFrame(wxMenuBar* bar, bool withTable)
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "keys");
        m_client = new wxPanel(m_frame, wxID_ANY);
        // The frame owns the bar from here on and deletes it with itself, so callers pass a
        // freshly loaded bar and keep no owning pointer to it.
        if (bar) m_frame->SetMenuBar(bar);
        // Without the table, a command that arrives can only come from the menus. The tests that
        // pass false depend on this.
        if (withTable) m_frame->SetAcceleratorTable(LoadResAcceleratorTable(128));
        // Menu choices and accelerator keys both arrive as wxEVT_MENU, so one handler records
        // either source. It captures this, so a KeyFrame must stay where it was built.
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_commands.push_back(event.GetId()); });
        // The frame must be shown before any key is sent: SendKey puts the frame's GdkWindow into
        // the event, and that exists only once the widget is realized.
        m_frame->Show();
        m_client->SetFocus();
    }
    // wxWidgets top-level windows are removed with Destroy, not delete. The panel and the menu bar
    // go with the frame.
    ~KeyFrame() { m_frame->Destroy(); }

    wxFrame* Frame() const { return m_frame; }
    // Hands over the record and leaves it empty, so the commands of one item are not counted again
    // for the next.
    std::vector<int> TakeCommands() { return std::exchange(m_commands, {}); }

    // The commands one key press sends.
    std::vector<int> Press(const Key& key)
    {
        // Drops what earlier actions left behind. SendKey delivers both the press and the release
        // before the record is read, so a key that fires twice shows up as two entries.
        m_commands.clear();
        SendKey(m_frame, key.keyval, key.modifiers);
        return m_commands;
    }

private:
    wxFrame* m_frame = nullptr;
    wxPanel* m_client = nullptr;
    std::vector<int> m_commands;
};

TEST(LibraryKeys, MainTableSendsEachCommandOnceBesideTheMenus)
{
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        // The picture frames' menu names the most keys; the table is the only thing that may act on them.
        KeyFrame frame(LoadResMenuBar(129), true);
        for (const Key& key : kKeys) {
            // Stays empty for command 0, so one comparison covers both cases: Ctrl+Z must give
            // exactly {57643}, and plain C must give nothing. A key handled by both table and menu
            // would give two entries and fail.
            std::vector<int> expected;
            if (key.command) expected.push_back(key.command);
            EXPECT_EQ(frame.Press(key), expected) << library.code << " " << key.name;
        }
    }
}

void CollectCommandItems(const wxMenu* menu, std::vector<const wxMenuItem*>& out)
{
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        // An item that opens a submenu is replaced by that submenu's items, since it is not a
        // command itself.
        if (item->IsSubMenu()) CollectCommandItems(item->GetSubMenu(), out);
        else if (!item->IsSeparator()) out.push_back(item);
    }
}

// Every command item of the frame's menu bar.
std::vector<const wxMenuItem*> CommandItems(KeyFrame& frame)
{
    // The pointers belong to the frame's menu bar and are valid only as long as the KeyFrame
    // lives.
    std::vector<const wxMenuItem*> items;
    wxMenuBar* bar = frame.Frame()->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) CollectCommandItems(bar->GetMenu(i), items);
    return items;
}

TEST(LibraryMenus, EveryFrameMenuItemSendsItsCommandNumber)
{
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        for (uint16_t menuId : {128, 129}) {
            KeyFrame frame(LoadResMenuBar(menuId), false);
            std::vector<const wxMenuItem*> items = CommandItems(frame);
            // A lower bound keeps the loop below from passing on an empty or cut-off menu. Bar 128
            // has 9 File, 5 Edit, 15 View, 6 Tool and 3 Help commands, which makes 38.
            EXPECT_GE(items.size(), menuId == 128 ? 38u : 97u) << library.code;
            for (const wxMenuItem* item : items) {
                // Activates the GTK widget itself, so the whole way from the widget through
                // wxWidgets to the frame's handler is tested, without opening the menu.
                gtk_menu_item_activate(GTK_MENU_ITEM(item->GetMenuItem()));
                EXPECT_EQ(frame.TakeCommands(), std::vector<int>{item->GetId()})
                    << library.code << " menu " << menuId << " \"" << item->GetItemLabel().utf8_str() << "\"";
            }
        }
    }
}

TEST(LibraryKeys, MenuShortcutTextsInstallNoKeys)
{
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        for (uint16_t menuId : {128, 129}) {
            KeyFrame frame(LoadResMenuBar(menuId), false);
            std::vector<const wxMenuItem*> items = CommandItems(frame);
            // Items without a shortcut text would pass the checks below trivially, so they are
            // removed before counting.
            std::erase_if(items, [](const wxMenuItem* item) { return GetMenuItemShortcutText(item).empty(); });
            // In bar 128 the four are Ctrl+P, Ctrl+X, Ctrl+C and Ctrl+V.
            EXPECT_GE(items.size(), menuId == 128 ? 4u : 11u) << library.code << " menu " << menuId;
            for (const wxMenuItem* item : items) {
                std::string where = std::string(library.code) + " menu " + std::to_string(menuId) + " item " +
                                    std::to_string(item->GetId());
                EXPECT_FALSE(item->GetItemLabel().Contains("\t")) << where;
                // GetAccel returns a new object that the caller must delete, hence the smart
                // pointer even though null is expected.
                std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
                EXPECT_EQ(accel, nullptr) << where;
                GList* closures = gtk_widget_list_accel_closures(item->GetMenuItem());
                EXPECT_EQ(g_list_length(closures), 0u) << where;
                // Only the list is the caller's to free; the closures in it belong to GTK. An
                // empty list is a null pointer, which both list calls accept.
                g_list_free(closures);
                // Shown beside the item all the same, in the library's words: GTK gets no key to spell in
                // the desktop's language, and the label keeps room for the text.
                GtkWidget* label = gtk_bin_get_child(GTK_BIN(item->GetMenuItem()));
                guint shownKey = 0;
                GdkModifierType shownModifiers = GdkModifierType(0);
                ASSERT_TRUE(label && GTK_IS_ACCEL_LABEL(label)) << where;
                gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &shownKey, &shownModifiers);
                EXPECT_EQ(shownKey, 0u) << where;
                // GTK reports -1 when no width was requested, so a value above 0 shows that room
                // was reserved explicitly.
                int requested = 0, natural = 0;
                gtk_widget_get_size_request(label, &requested, nullptr);
                gtk_widget_get_preferred_width(label, nullptr, &natural);
                EXPECT_GT(requested, 0) << where;
                EXPECT_GE(natural, requested) << where;
            }
            // Includes keys that the menus name, such as Ctrl+P. With no table installed, even
            // those must send nothing.
            for (const Key& key : kKeys)
                EXPECT_TRUE(frame.Press(key).empty()) << library.code << " menu " << menuId << " " << key.name;
        }
    }
}

}  // namespace

namespace {

// The access key of a label ("&x", "(&x)"), lower case; 0 for none.
wxChar AccessKey(const wxString& label)
{
    // The bound leaves room for the character after "&", so an empty label or a final "&" yields 0
    // without reading past the end. "Visual Studio 200&5" yields '5'.
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            // Together with the loop's own step this passes both characters of "&&", a literal
            // ampersand. In "A&&B &C" the search goes on at "B" and finds 'c'.
            ++i;
            continue;
        }
        return wxChar(wxTolower(label[i + 1]));
    }
    return 0;
}

// "menu/item" of every pair of items in one menu level that share an access key, its submenus included.
void SharedAccessKeys(const wxMenu* menu, const std::string& where, std::vector<std::string>& out)
{
    // Created anew for each call, so a submenu may reuse a key of its parent; only items open side
    // by side can clash.
    std::map<wxChar, wxString> seen;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        const wxString label = item->GetItemLabel().BeforeFirst('\t');
        // Items without an access key give 0 and are left out, or they would count as sharing one.
        if (const wxChar key = AccessKey(label)) {
            // emplace keeps the first label for a key, and later items are reported against it.
            // Three items on one key therefore give two lines, not three.
            auto [at, fresh] = seen.emplace(key, label);
            if (!fresh) out.push_back(where + ": " + std::string(at->second.utf8_str()) + " / " + std::string(label.utf8_str()));
        }
        if (item->IsSubMenu()) SharedAccessKeys(item->GetSubMenu(), where + "/" + std::string(label.utf8_str()), out);
    }
}

}  // namespace

// A key typed in an open menu picks one item: no two items of a menu share their access key.
TEST(LibraryMenus, ViewMenusGiveEachItemItsOwnAccessKey)
{
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        for (uint16_t id : {173, 201, 514, 516}) {
            std::unique_ptr<wxMenu> menu(LoadResPopupMenu(id));
            ASSERT_NE(menu, nullptr) << library.code << " menu " << id;
            std::vector<std::string> shared;
            SharedAccessKeys(menu.get(), std::string(library.code) + " menu " + std::to_string(id), shared);
            // Clashes are collected first and printed together, so one run shows them all for a
            // menu.
            EXPECT_TRUE(shared.empty()) << testing::PrintToString(shared);
        }
    }
}
