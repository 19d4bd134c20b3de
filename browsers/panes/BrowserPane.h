// A browser pane: its toolbar from the library above its view, with a one-pixel frame around the view. The
// toolbar's commands are the pane's own: they reach the pane, never the frame, and a button the pane has no
// rule for stays disabled.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include <wx/aui/auibar.h>
#include <wx/panel.h>

class CBrowserPane : public wxPanel {
public:
    CBrowserPane(wxWindow* parent, uint16_t toolbarId, uint16_t bitmapId);
    // The pane's view; created by the caller with the pane as parent.
    void SetView(wxWindow* view);
    wxWindow* GetView() const { return m_view; }
    wxAuiToolBar* GetToolBar() const { return m_toolbar; }

    // The pane handles `id`: `run` when clicked, `update` for its state.
    void HandleCommand(int id, std::function<void()> run, std::function<void(wxUpdateUIEvent&)> update);
    // A button that opens a menu of the library; its commands come back to the pane. A valid `image` replaces
    // the button's own.
    void SetMenuButton(int id, uint16_t menuId, const wxBitmap& image = wxBitmap());
    // Every button and menu entry without a rule of its own runs `view`'s command with the view's rule, or else
    // `fallback`'s (the application's commands, such as Add File).
    void RouteButtonsTo(wxWindow& view, wxEvtHandler& fallback);

private:
    // A button's or a menu entry's command and state: the pane's own rule, else the routed view's, else the
    // fallback's; a command nobody handles stays disabled.
    bool Run(int id);
    void Update(wxUpdateUIEvent& event);
    void OnPaint(wxPaintEvent& event);

    wxAuiToolBar* m_toolbar = nullptr;
    wxWindow* m_view = nullptr;
    std::map<int, std::function<void()>> m_commands;
    std::map<int, std::function<void(wxUpdateUIEvent&)>> m_updates;
    wxWindow* m_routeView = nullptr;
    wxEvtHandler* m_routeFallback = nullptr;
};
