#include "browsers/panes/BrowseCommandRouter.h"

CBrowseCommandRouter::CBrowseCommandRouter(wxWindow& frame, std::vector<wxWindow*> views) : m_frame(frame)
{
    for (wxWindow* view : views) AddView(view);
    if (!views.empty()) m_active = views.front();
    frame.Bind(wxEVT_MENU, &CBrowseCommandRouter::OnMenu, this);
    frame.Bind(wxEVT_UPDATE_UI, &CBrowseCommandRouter::OnUpdateUi, this);
}

CBrowseCommandRouter::~CBrowseCommandRouter()
{
    // The panes go before the frame's own event table: nothing may reach this object afterwards.
    m_frame.Unbind(wxEVT_MENU, &CBrowseCommandRouter::OnMenu, this);
    m_frame.Unbind(wxEVT_UPDATE_UI, &CBrowseCommandRouter::OnUpdateUi, this);
}

bool CBrowseCommandRouter::FromAView(const wxEvent& event) const
{
    // A view's own menus and buttons have been offered to that view already on their way up.
    for (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()); window; window = window->GetParent())
        for (const wxWeakRef<wxWindow>& view : m_views)
            if (view.get() == window) return true;
    return false;
}

wxWindow* CBrowseCommandRouter::FocusedView() const
{
    for (wxWindow* window = wxWindow::FindFocus(); window; window = window->GetParent())
        for (const wxWeakRef<wxWindow>& view : m_views)
            if (view.get() == window) return window;
    return nullptr;
}

void CBrowseCommandRouter::Route(wxEvent& event)
{
    // GTK does not tell every focus change inside a view to its parents: the focus itself decides while it is
    // in a view; on the ribbon or elsewhere the view worked in last stays active.
    if (wxWindow* focused = FocusedView()) m_active = focused;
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
