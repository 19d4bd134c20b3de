// What a drag inside this program has reached, read from GTK. GTK drops only where the target last heard of
// the pointer, and only with the target's answer to that point in hand: a release sent before both have come
// round through the X server cancels the drag or drops it short of the node, which a busy machine makes likely.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include <wx/gdicmn.h>
#include <wx/treectrl.h>

class DragWatch {
public:
    // Watches drags over `target` (a tree with a drop target) toward `node`.
    DragWatch(wxTreeCtrl& target, const wxTreeItemId& node) : m_widget(target.GetConnectWidget())
    {
        wxRect box;
        if (target.GetBoundingRect(node, box, true)) m_node = wxRect(target.ClientToScreen(box.GetPosition()), box.GetSize());
        m_motion = g_signal_lookup("drag-motion", GTK_TYPE_WIDGET);
        m_motionHook = g_signal_add_emission_hook(m_motion, 0, &DragWatch::OnMotion, this, nullptr);
        m_begin = g_signal_lookup("drag-begin", GTK_TYPE_WIDGET);
        m_beginHook = g_signal_add_emission_hook(m_begin, 0, &DragWatch::OnBegin, this, nullptr);
    }
    ~DragWatch()
    {
        g_signal_remove_emission_hook(m_motion, m_motionHook);
        g_signal_remove_emission_hook(m_begin, m_beginHook);
    }
    DragWatch(const DragWatch&) = delete;
    DragWatch& operator=(const DragWatch&) = delete;

    // On the program's thread, asked again and again until it holds: the target has heard of a point on the
    // node, and the source has its answer to that point (the answer is sent at once, so one round trip to the
    // X server brings it in, and the display's events run before the next call).
    bool ReadyToRelease()
    {
        if (!m_node.Contains(m_lastSeen)) return false;
        if (m_synced) return true;
        gdk_display_sync(gdk_display_get_default());
        m_synced = true;
        return false;
    }

    std::string Describe() const
    {
        if (!m_began) return "no drag began";
        return "the tree last heard of the drag at " + std::to_string(m_lastSeen.x) + "," + std::to_string(m_lastSeen.y) +
               ", the node lies at " + std::to_string(m_node.x) + "," + std::to_string(m_node.y) + " " +
               std::to_string(m_node.width) + "x" + std::to_string(m_node.height);
    }

private:
    static gboolean OnBegin(GSignalInvocationHint*, guint, const GValue*, gpointer data)
    {
        static_cast<DragWatch*>(data)->m_began = true;
        return TRUE;
    }
    static gboolean OnMotion(GSignalInvocationHint*, guint count, const GValue* values, gpointer data)
    {
        auto* self = static_cast<DragWatch*>(data);
        if (count < 4 || g_value_get_object(&values[0]) != self->m_widget) return TRUE;
        // The point is the widget's own; a point heard later may leave the node again.
        GtkWidget* widget = self->m_widget;
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
        if (!gtk_widget_get_has_window(widget)) {
            GtkAllocation area;
            gtk_widget_get_allocation(widget, &area);
            x += area.x;
            y += area.y;
        }
        self->m_lastSeen = wxPoint(x + g_value_get_int(&values[2]), y + g_value_get_int(&values[3]));
        self->m_synced = false;
        return TRUE;
    }

    GtkWidget* m_widget;
    wxRect m_node;
    wxPoint m_lastSeen{-1, -1};
    bool m_synced = false;
    bool m_began = false;
    guint m_motion = 0, m_begin = 0;
    gulong m_motionHook = 0, m_beginHook = 0;
};
