#include "platform/wx/MenuBuilder.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <wx/menu.h>

#include "platform/LanguageLibrary.h"
#include "platform/wx/ResourceText.h"

namespace {

constexpr int kPlaceholderId = 1;

// "Ctrl+Shift+O", "Del", "Page Down", "Alt+Enter", "F3", "+" -> GDK key and modifiers; false when the
// text names no key GTK can show (the text is then shown as it stands). The German library spells the
// modifiers and keys in German ("Strg+P", "Bild ab").
bool ParseShortcutText(const wxString& text, guint& key, GdkModifierType& mods)
{
    static const struct {
        const char* prefix;
        unsigned mask;
    } kModifiers[] = {{"ctrl+", GDK_CONTROL_MASK}, {"strg+", GDK_CONTROL_MASK}, {"shift+", GDK_SHIFT_MASK},
                      {"umschalt+", GDK_SHIFT_MASK}, {"alt+", GDK_MOD1_MASK}};
    wxString rest = text;
    unsigned m = 0;
    for (;;) {
        wxString lower = rest.Lower();
        const auto* found = std::find_if(std::begin(kModifiers), std::end(kModifiers), [&](const auto& modifier) {
            return lower.StartsWith(modifier.prefix) && rest.length() > strlen(modifier.prefix);
        });
        if (found == std::end(kModifiers)) break;
        m |= found->mask;
        rest = rest.Mid(strlen(found->prefix));
    }
    wxString name = rest.Lower();
    static const struct {
        const char* name;
        guint key;
    } kNamed[] = {{"del", GDK_KEY_Delete},          {"delete", GDK_KEY_Delete},   {"ins", GDK_KEY_Insert},
                  {"insert", GDK_KEY_Insert},       {"enter", GDK_KEY_Return},    {"esc", GDK_KEY_Escape},
                  {"tab", GDK_KEY_Tab},             {"space", GDK_KEY_space},     {"backspace", GDK_KEY_BackSpace},
                  {"page down", GDK_KEY_Page_Down}, {"page up", GDK_KEY_Page_Up}, {"pgdn", GDK_KEY_Page_Down},
                  {"pgup", GDK_KEY_Page_Up},        {"home", GDK_KEY_Home},       {"end", GDK_KEY_End},
                  {"left", GDK_KEY_Left},           {"right", GDK_KEY_Right},     {"up", GDK_KEY_Up},
                  {"down", GDK_KEY_Down},
                  {"entf", GDK_KEY_Delete},         {"einfg", GDK_KEY_Insert},    {"eingabe", GDK_KEY_Return},
                  {"bild ab", GDK_KEY_Page_Down},   {"bild auf", GDK_KEY_Page_Up}, {"pos1", GDK_KEY_Home},
                  {"ende", GDK_KEY_End}};
    key = 0;
    for (const auto& n : kNamed)
        if (name == n.name) key = n.key;
    if (!key && name.length() >= 2 && name[0] == 'f') {
        long f = 0;
        if (name.Mid(1).ToLong(&f) && f >= 1 && f <= 24) key = GDK_KEY_F1 + guint(f - 1);
    }
    if (!key && rest.length() == 1) key = gdk_unicode_to_keyval(guint32(wxTolower(rest[0])));
    mods = GdkModifierType(m);
    return key != 0;
}

wxString ShortcutOf(const MenuTemplateItem& item)
{
    size_t tab = item.text.find(u'\t');
    return tab == std::u16string::npos ? wxString() : ToWx(item.text.substr(tab + 1));
}

wxString LabelOf(const MenuTemplateItem& item)
{
    size_t tab = item.text.find(u'\t');
    return ToWx(tab == std::u16string::npos ? item.text : item.text.substr(0, tab));
}

// Shows the shortcut in the item's accelerator label, without adding the key to any accelerator group.
void ShowShortcut(wxMenuItem* menuItem, const wxString& shortcut)
{
    guint key = 0;
    GdkModifierType mods = GdkModifierType(0);
    GtkWidget* widget = menuItem->GetMenuItem();
    GtkWidget* child = widget && GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    if (child && GTK_IS_ACCEL_LABEL(child) && ParseShortcutText(shortcut, key, mods)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, mods);
        return;
    }
    // Not a key GTK can show: keep it readable in the label itself.
    menuItem->SetItemLabel(menuItem->GetItemLabel() + "    " + shortcut);
}

void AppendItems(wxMenu* menu, const std::vector<MenuTemplateItem>& items)
{
    for (const auto& item : items) {
        if (item.IsPopup()) {
            menu->AppendSubMenu(BuildMenu(item.items), LabelOf(item));
        } else if (item.IsSeparator()) {
            menu->AppendSeparator();
        } else {
            // wxWidgets refuses ids above 0x7FFF at construction (a limit of another platform's menus);
            // the command numbers of the library go up to 61445, so the id is set after construction.
            auto* created = new wxMenuItem(menu, kPlaceholderId, LabelOf(item), wxEmptyString,
                                           item.IsChecked() ? wxITEM_CHECK : wxITEM_NORMAL);
            created->SetId(int(item.id));
            wxMenuItem* added = menu->Append(created);
            if (item.IsChecked()) added->Check(true);
            if (item.flags & (kMenuGrayed | kMenuDisabled)) added->Enable(false);
            wxString shortcut = ShortcutOf(item);
            if (!shortcut.empty()) {
                added->SetHelp(wxString());
                ShowShortcut(added, shortcut);
                g_object_set_data_full(G_OBJECT(added->GetMenuItem()), "cofrix-shortcut",
                                       g_strdup(shortcut.utf8_str().data()), g_free);
            }
        }
    }
}

bool LoadTemplate(uint16_t menuId, std::vector<MenuTemplateItem>& items)
{
    std::vector<uint8_t> bytes;
    std::string error;
    return LoadResourceData(kResourceMenu, menuId, bytes) && ParseMenuTemplate(bytes, items, error);
}

}  // namespace

wxMenu* BuildMenu(const std::vector<MenuTemplateItem>& items)
{
    auto* menu = new wxMenu;
    AppendItems(menu, items);
    return menu;
}

wxMenuBar* BuildMenuBar(const std::vector<MenuTemplateItem>& items)
{
    auto* bar = new wxMenuBar;
    for (const auto& item : items) {
        if (item.IsPopup()) bar->Append(BuildMenu(item.items), LabelOf(item));
    }
    return bar;
}

wxMenuBar* LoadResMenuBar(uint16_t menuId)
{
    std::vector<MenuTemplateItem> items;
    return LoadTemplate(menuId, items) ? BuildMenuBar(items) : nullptr;
}

wxMenu* LoadResPopupMenu(uint16_t menuId)
{
    std::vector<MenuTemplateItem> items;
    if (!LoadTemplate(menuId, items) || items.empty() || !items[0].IsPopup()) return nullptr;
    return BuildMenu(items[0].items);
}

wxString GetMenuItemShortcutText(const wxMenuItem* item)
{
    GtkWidget* widget = item ? item->GetMenuItem() : nullptr;
    const char* text = widget ? static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "cofrix-shortcut")) : nullptr;
    return text ? wxString::FromUTF8(text) : wxString();
}
