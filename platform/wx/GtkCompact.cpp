#include "platform/wx/GtkCompact.h"

#include <algorithm>
#include <string>

#include <gtk/gtk.h>
#include <wx/window.h>

namespace {

const char kClass[] = "cofrix-template";

struct CompactRule {
    const char* outer;  // the node that carries the class
    const char* inner;  // a part inside it, or null
    const char* declarations;
};

// Later rules win over earlier ones of the same weight: a combo's own button and entry sit tighter than
// free-standing ones, so that the combo fits the 12-unit rows templates give it. Push buttons keep the
// narrow side padding the templates' widths were made for.
const CompactRule kRules[] = {
    {"entry", nullptr, "min-height: 0; padding-top: 1px; padding-bottom: 1px;"},
    {"button", nullptr, "min-height: 0; padding: 1px 4px;"},
    {"spinbutton", nullptr, "min-height: 0;"},
    {"checkbutton", nullptr, "min-height: 0; padding-top: 0; padding-bottom: 0;"},
    {"radiobutton", nullptr, "min-height: 0; padding-top: 0; padding-bottom: 0;"},
    {"combobox", "button", "min-height: 0; padding-top: 0; padding-bottom: 0;"},
    {"combobox", "entry", "min-height: 0; padding-top: 0; padding-bottom: 0;"},
};

// Scoped rules hold for widgets with the class (and the parts inside them), unscoped ones for all.
std::string CompactCss(bool scoped)
{
    std::string css;
    for (const CompactRule& rule : kRules) {
        std::string inner = rule.inner ? std::string(" ") + rule.inner : std::string();
        if (scoped)
            css += std::string(rule.outer) + "." + kClass + inner + ", ." + kClass + " " + rule.outer + inner;
        else
            css += rule.outer + inner;
        css += " { " + std::string(rule.declarations) + " }\n";
    }
    return css;
}

GtkCssProvider* NewProvider(bool scoped)
{
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, CompactCss(scoped).c_str(), -1, nullptr);
    return provider;
}

bool InstallScopedProvider()
{
    static bool installed = false;
    if (installed) return true;
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) return false;
    GtkCssProvider* provider = NewProvider(true);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    installed = true;
    return true;
}

}  // namespace

void ApplyCompactStyle(wxWindow* control)
{
    InstallScopedProvider();
    GtkWidget* widget = control ? control->GetHandle() : nullptr;
    if (!widget) return;
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), kClass);
    // The text cell of a drop-down list pads itself outside CSS's reach.
    if (GTK_IS_COMBO_BOX(widget) && !gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget))) {
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
        for (GList* cell = cells; cell; cell = cell->next)
            if (GTK_IS_CELL_RENDERER_TEXT(cell->data)) g_object_set(cell->data, "ypad", 0, nullptr);
        g_list_free(cells);
    }
}

CCompactStyleScope::CCompactStyleScope()
{
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen || !InstallScopedProvider()) return;
    GtkCssProvider* provider = NewProvider(false);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    m_provider = provider;
}

CCompactStyleScope::~CCompactStyleScope()
{
    if (!m_provider) return;
    auto* provider = static_cast<GtkCssProvider*>(m_provider);
    GdkScreen* screen = gdk_screen_get_default();
    if (screen) gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider));
    g_object_unref(provider);
}

wxSize CompactMinimumSize(wxWindow* control)
{
    GtkWidget* widget = control ? control->GetHandle() : nullptr;
    if (!widget) return wxSize();
    int requestWidth = -1, requestHeight = -1;
    gtk_widget_get_size_request(widget, &requestWidth, &requestHeight);
    gtk_widget_set_size_request(widget, -1, -1);
    // Height at the width the control has: a wrapping label is only as tall as its lines there.
    int minWidth = 0, naturalWidth = 0, minHeight = 0, naturalHeight = 0;
    gtk_widget_get_preferred_width(widget, &minWidth, &naturalWidth);
    int width = std::max(minWidth, control->GetSize().x);
    gtk_widget_get_preferred_height_for_width(widget, width, &minHeight, &naturalHeight);
    gtk_widget_set_size_request(widget, requestWidth, requestHeight);
    return wxSize(minWidth, minHeight);
}

void WrapToggleLabel(wxWindow* control)
{
    GtkWidget* widget = control ? control->GetHandle() : nullptr;
    if (!widget || !GTK_IS_BIN(widget)) return;
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
    if (!label || !GTK_IS_LABEL(label)) return;
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
}
