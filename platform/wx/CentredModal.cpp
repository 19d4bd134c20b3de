#include "platform/wx/CentredModal.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

int ShowModalCentred(wxMessageDialog& box)
{
    // A box asked without a window stands over the program's main one, as the toolkit then makes it its parent.
    wxWindow* owner = box.GetParent() ? box.GetParent() : wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    auto* parent = owner ? wxDynamicCast(wxGetTopLevelParent(owner), wxTopLevelWindow) : nullptr;
    // The toolkit makes the box's window only inside ShowModal: it is moved from the modal loop.
    if (parent) {
        wxWeakRef<wxTopLevelWindow> over(parent);
        box.CallAfter([&box, over] {
            GtkWidget* widget = box.GetHandle();
            if (!over || !widget || !GTK_IS_WINDOW(widget) || over->IsIconized()) return;
            int width = 0, height = 0;
            gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
            const wxRect rect = over->GetScreenRect();
            gtk_window_move(GTK_WINDOW(widget), rect.x + (rect.width - width) / 2, rect.y + (rect.height - height) / 2);
        });
    }
    return box.ShowModal();
}
