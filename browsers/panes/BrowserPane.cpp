#include "browsers/panes/BrowserPane.h"

#include <memory>

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "platform/wx/MenuBuilder.h"
#include "platform/wx/ToolbarBuilder.h"

CBrowserPane::CBrowserPane(wxWindow* parent, uint16_t toolbarId, uint16_t bitmapId)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    m_toolbar = new wxAuiToolBar(this, toolbarId, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    LoadResToolbar(m_toolbar, toolbarId, bitmapId);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_PAINT, &CBrowserPane::OnPaint, this);
    // Toolbar clicks and their update pass stop here; buttons nobody handles are disabled.
    m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { Run(event.GetId()); });
    m_toolbar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        // The toolbar window's own pass (its id is the layout's) is not a button's: disabling it would disable
        // every button.
        if (event.GetId() != m_toolbar->GetId() && m_toolbar->FindTool(event.GetId())) Update(event);
    });
}

void CBrowserPane::SetView(wxWindow* view)
{
    m_view = view;
    GetSizer()->Add(view, 1, wxEXPAND | wxALL, 1);
    Layout();
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) {
        if (m_view) m_view->SetFocus();
    });
    // The keys go where the user clicked: a press on the toolbar, its empty part too, or on the pane's edge
    // takes no focus of its own, and Ctrl+V would paste into the pane clicked before.
    const auto focusView = [this](wxMouseEvent& event) {
        if (m_view && !m_view->HasFocus()) m_view->SetFocus();
        event.Skip();
    };
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_toolbar)}) {
        window->Bind(wxEVT_LEFT_DOWN, focusView);
        window->Bind(wxEVT_RIGHT_DOWN, focusView);
    }
}

void CBrowserPane::HandleCommand(int id, std::function<void()> run, std::function<void(wxUpdateUIEvent&)> update)
{
    m_commands[id] = std::move(run);
    m_updates[id] = update ? std::move(update) : [](wxUpdateUIEvent& event) { event.Enable(true); };
}

bool CBrowserPane::Run(int id)
{
    auto found = m_commands.find(id);
    if (found != m_commands.end()) {
        found->second();
        return true;
    }
    if (!m_routeView) return false;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(m_routeView);
    return m_routeView->GetEventHandler()->ProcessEventLocally(event) || m_routeFallback->ProcessEventLocally(event);
}

void CBrowserPane::Update(wxUpdateUIEvent& event)
{
    auto found = m_updates.find(event.GetId());
    if (found != m_updates.end()) found->second(event);
    else if (!m_routeView || (!m_routeView->GetEventHandler()->ProcessEventLocally(event) &&
                              !m_routeFallback->ProcessEventLocally(event)))
        event.Enable(false);
}

void CBrowserPane::SetMenuButton(int id, uint16_t menuId, const wxBitmap& image)
{
    wxAuiToolBarItem* item = m_toolbar->FindTool(id);
    if (!item) return;
    item->SetHasDropDown(true);
    if (image.IsOk()) {
        item->SetBitmap(image);
        item->SetDisabledBitmap(image.ConvertToDisabled());
    }
    auto open = [this, id, menuId] {
        // The mark follows the view's state, so every entry can carry it.
        std::unique_ptr<wxMenu> menu(LoadResPopupMenu(menuId, true));
        if (!menu) return;
        // The menu's commands and their states are the pane's.
        menu->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { Run(event.GetId()); });
        for (wxMenuItem* entry : menu->GetMenuItems()) {
            if (entry->IsSeparator()) continue;
            wxUpdateUIEvent event(entry->GetId());
            Update(event);
            if (event.GetSetEnabled()) entry->Enable(event.GetEnabled());
            if (event.GetSetChecked() && entry->IsCheckable()) entry->Check(event.GetChecked());
        }
        wxRect box = m_toolbar->GetToolRect(id);
        m_toolbar->PopupMenu(menu.get(), box.GetBottomLeft());
    };
    m_commands[id] = open;
    m_updates[id] = [](wxUpdateUIEvent& event) { event.Enable(true); };
    m_toolbar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, [open](wxAuiToolBarEvent&) { open(); }, id);
    m_toolbar->Realize();
}

void CBrowserPane::RouteButtonsTo(wxWindow& view, wxEvtHandler& fallback)
{
    m_routeView = &view;
    m_routeFallback = &fallback;
}

void CBrowserPane::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!m_view) return;
    wxRect box = m_view->GetRect().Inflate(1);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(box);
}
