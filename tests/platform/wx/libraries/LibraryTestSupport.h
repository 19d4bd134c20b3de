// The built language libraries for the builder tests: which ones there are, making one current, and the
// templates each one carries.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "WxTestSupport.h"
#include "platform/LanguageLibrary.h"
#include "platform/wx/DialogBuilder.h"

namespace libtest {

struct Library {
    const char* code;  // "ENU", "DEU"
};
inline const Library kLibraries[] = {{"ENU"}, {"DEU"}};

inline bool UseLibrary(const Library& library)
{
    std::string error;
    bool loaded = LoadLanguageLibraryFile(COFRIX_DATA_DIR, std::string("cofrix") + library.code + ".dll", error);
    EXPECT_TRUE(loaded) << library.code << ": " << error;
    return loaded;
}

// Every numbered dialog template of the current library, parsed.
inline std::vector<DialogResource> AllDialogs(const Library& library)
{
    std::vector<DialogResource> out;
    for (const ResourceId& name : GetResourceLibrary()->Names(kResourceDialog)) {
        if (name.IsNamed()) continue;
        DialogResource resource;
        std::string error;
        if (LoadDialogResource(name.number, resource, error))
            out.push_back(std::move(resource));
        else
            ADD_FAILURE() << library.code << " dialog " << name.number << ": " << error;
    }
    EXPECT_GE(out.size(), 30u) << library.code;
    return out;
}

inline bool IsPage(const DialogResource& resource) { return resource.dialogTemplate.style & ws::kChild; }

inline std::string Where(const Library& library, const DialogResource& resource, int controlId = 0)
{
    std::string text = std::string(library.code) + " dialog " + std::to_string(resource.id);
    if (controlId) text += " control " + std::to_string(controlId);
    return text;
}

// Presses and releases a key on `toplevel` through GTK's own handling of the window, as a key from the
// keyboard arrives: the focused control, the window's key hooks, accelerators and menus all see it.
inline void SendKey(wxWindow* toplevel, guint keyval, unsigned modifiers = 0)
{
    GdkDisplay* display = gdk_display_get_default();
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel->GetHandle())));
        event->key.time = GDK_CURRENT_TIME;
        event->key.state = modifiers;
        event->key.keyval = keyval;
        GdkKeymapKey* entries = nullptr;
        gint count = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &entries, &count) &&
            count > 0) {
            event->key.hardware_keycode = guint16(entries[0].keycode);
            event->key.group = guint8(entries[0].group);
        }
        g_free(entries);
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

}  // namespace libtest
