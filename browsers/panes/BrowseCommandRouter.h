// Commands from the ribbon and the keyboard reach the browser view the user worked in last (the deposit list
// until another was focused), before the frame's own handlers; their update-UI passes go the same way. A
// command the view does not handle goes on to the frame.
#pragma once

#include <vector>

#include <wx/clntdata.h>
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

// Kept as client data of a pane, so it lives as long as the frame's panes.
class CBrowseCommandRouter : public wxClientData {
public:
    // Binds on `frame` for every command; `views` are the browser views, the first one active at the start.
    CBrowseCommandRouter(wxWindow& frame, std::vector<wxWindow*> views);
    ~CBrowseCommandRouter() override;

    // A view made after the router (the tag and category panes).
    void AddView(wxWindow* view);
    wxWindow* Active() const { return m_active.get(); }
    void SetActive(wxWindow* view) { m_active = view; }

private:
    bool FromAView(const wxEvent& event) const;
    wxWindow* FocusedView() const;
    void OnMenu(wxCommandEvent& event) { Route(event); }
    void OnUpdateUi(wxUpdateUIEvent& event) { Route(event); }
    void Route(wxEvent& event);

    wxWindow& m_frame;

    std::vector<wxWeakRef<wxWindow>> m_views;
    wxWeakRef<wxWindow> m_active;
};
