#include "platform/wx/GtkCompact.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace {

const char kCompactCss[] =
    "entry.cofrix-template, .cofrix-template entry, button.cofrix-template, .cofrix-template button,"
    " combobox.cofrix-template, .cofrix-template combobox {"
    "  min-height: 0; padding-top: 1px; padding-bottom: 1px; }"
    "spinbutton.cofrix-template, .cofrix-template spinbutton { min-height: 0; }";

void InstallProvider()
{
    static bool installed = false;
    if (installed) return;
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kCompactCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    installed = true;
}

}  // namespace

void ApplyCompactStyle(wxWindow* control)
{
    InstallProvider();
    GtkWidget* widget = control ? control->GetHandle() : nullptr;
    if (widget) gtk_style_context_add_class(gtk_widget_get_style_context(widget), "cofrix-template");
}
