#include "browsers/panes/BrowseCommandRouter.h"

CBrowseCommandRouter::CBrowseCommandRouter(wxWindow& frame, std::vector<wxWindow*> views)
{
    for (wxWindow* view : views) AddView(view);
    if (!views.empty()) m_active = views.front();
    frame.Bind(wxEVT_MENU, [this](wxCommandEvent& event) { Route(event); });
    frame.Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { Route(event); });
}

bool CBrowseCommandRouter::FromAView(const wxEvent& event) const
{
    // A view's own menus and buttons have been offered to that view already on their way up.
    for (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()); window; window = window->GetParent())
        for (const wxWeakRef<wxWindow>& view : m_views)
            if (view.get() == window) return true;
    return false;
}

void CBrowseCommandRouter::Route(wxEvent& event)
{
    wxWindow* view = m_active.get();
    if (!view || FromAView(event) || !view->GetEventHandler()->ProcessEventLocally(event)) event.Skip();
}

void CBrowseCommandRouter::AddView(wxWindow* view)
{
    m_views.emplace_back(view);
    // Focus anywhere inside a view makes it the active one.
    view->Bind(wxEVT_CHILD_FOCUS, [this, view](wxChildFocusEvent& event) {
        m_active = view;
        event.Skip();
    });
    view->Bind(wxEVT_SET_FOCUS, [this, view](wxFocusEvent& event) {
        m_active = view;
        event.Skip();
    });
}
