#include "platform/wx/MenuBuilder.h"

#include <gtk/gtk.h>


#include <wx/menu.h>

#include "platform/LanguageLibrary.h"
#include "platform/wx/ResourceText.h"

namespace {

constexpr int kPlaceholderId = 1;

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

constexpr const char* kShortcutKey = "cofrix-shortcut";
constexpr const char* kDrawnKey = "cofrix-shortcut-drawn";  // set once DrawShortcut is connected
constexpr int kShortcutGap = 24;  // pixels between the label and its shortcut text

// Draws the library's own shortcut text at the right of the accelerator label. GTK would spell a key it
// shows itself in the desktop's language ("Ctrl+Z" under a German library), so no key is given to GTK.
gboolean DrawShortcut(GtkWidget* label, cairo_t* cr, gpointer)
{
    const char* text = static_cast<const char*>(g_object_get_data(G_OBJECT(label), kShortcutKey));
    if (!text) return FALSE;
    PangoLayout* layout = gtk_widget_create_pango_layout(label, text);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    GtkStyleContext* style = gtk_widget_get_style_context(label);
    GdkRGBA colour;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha * 0.6);
    cairo_move_to(cr, gtk_widget_get_allocated_width(label) - width, (gtk_widget_get_allocated_height(label) - height) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return FALSE;
}

// Sets the shortcut text shown beside the item, or takes it away when empty; called again whenever the label
// changes, since the room left for the shortcut follows the label's width.
void ShowShortcut(wxMenuItem* menuItem, const wxString& shortcut)
{
    GtkWidget* widget = menuItem->GetMenuItem();
    GtkWidget* label = widget && GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    if (!label || !GTK_IS_LABEL(label)) return;
    gtk_widget_set_size_request(label, -1, -1);
    if (shortcut.empty()) {
        g_object_set_data(G_OBJECT(label), kShortcutKey, nullptr);
        gtk_widget_queue_draw(label);
        return;
    }
    const wxScopedCharBuffer utf8 = shortcut.utf8_str();
    g_object_set_data_full(G_OBJECT(label), kShortcutKey, g_strdup(utf8.data()), g_free);
    PangoLayout* layout = gtk_widget_create_pango_layout(label, utf8.data());
    int shortcutWidth = 0;
    pango_layout_get_pixel_size(layout, &shortcutWidth, nullptr);
    g_object_unref(layout);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(label, &minimum, &natural);
    gtk_widget_set_size_request(label, natural + kShortcutGap + shortcutWidth, -1);
    if (!g_object_get_data(G_OBJECT(label), kDrawnKey)) {
        g_signal_connect_after(label, "draw", G_CALLBACK(DrawShortcut), nullptr);
        g_object_set_data(G_OBJECT(label), kDrawnKey, label);
    }
    gtk_widget_queue_draw(label);
}

// An item whose label a command's update may set with its shortcut after "\t" (as "Undo (3)\tCtrl+Z"), or
// without one: the label goes to the toolkit and the shortcut is drawn beside it here, so the toolkit neither
// draws it a second time nor installs a key of its own for it.
class LibraryMenuItem final : public wxMenuItem {
public:
    using wxMenuItem::wxMenuItem;

    void SetItemLabel(const wxString& text) override
    {
        const wxString label = text.BeforeFirst('\t');
        const wxString shortcut = text.AfterFirst('\t');
        if (label == m_text && shortcut == GetMenuItemShortcutText(this)) return;
        wxMenuItem::SetItemLabel(label);
        ShowShortcut(this, shortcut);
    }
};

void AppendItems(wxMenu* menu, const std::vector<MenuTemplateItem>& items, bool everyItemCheckable)
{
    for (const auto& item : items) {
        if (item.IsPopup()) {
            menu->AppendSubMenu(BuildMenu(item.items, everyItemCheckable), LabelOf(item));
        } else if (item.IsSeparator()) {
            menu->AppendSeparator();
        } else {
            // wxWidgets refuses ids above 0x7FFF at construction (a limit of another platform's menus);
            // the command numbers of the library go up to 61445, so the id is set after construction.
            auto* created = new LibraryMenuItem(menu, kPlaceholderId, LabelOf(item), wxEmptyString,
                                               everyItemCheckable || item.IsChecked() ? wxITEM_CHECK : wxITEM_NORMAL);
            created->SetId(int(item.id));
            wxMenuItem* added = menu->Append(created);
            if (item.IsChecked()) added->Check(true);
            if (item.flags & (kMenuGrayed | kMenuDisabled)) added->Enable(false);
            wxString shortcut = ShortcutOf(item);
            if (!shortcut.empty()) {
                added->SetHelp(wxString());
                ShowShortcut(added, shortcut);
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

wxMenu* BuildMenu(const std::vector<MenuTemplateItem>& items, bool everyItemCheckable)
{
    auto* menu = new wxMenu;
    AppendItems(menu, items, everyItemCheckable);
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

wxMenu* LoadResPopupMenu(uint16_t menuId, bool everyItemCheckable)
{
    std::vector<MenuTemplateItem> items;
    if (!LoadTemplate(menuId, items) || items.empty() || !items[0].IsPopup()) return nullptr;
    return BuildMenu(items[0].items, everyItemCheckable);
}

wxString GetMenuItemShortcutText(const wxMenuItem* item)
{
    GtkWidget* widget = item ? item->GetMenuItem() : nullptr;
    GtkWidget* label = widget && GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    const char* text = label ? static_cast<const char*>(g_object_get_data(G_OBJECT(label), kShortcutKey)) : nullptr;
    return text ? wxString::FromUTF8(text) : wxString();
}
