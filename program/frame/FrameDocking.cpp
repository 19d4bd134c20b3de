/*
 * Finds the dock showing a pane in wxAuiManager's protected dock list, to read or set that dock's
 * size.
 */
#include "program/frame/FrameDocking.h"

wxAuiDockInfo* CFrameDocking::DockOf(wxWindow* pane)
{
    for (size_t i = 0; i < m_docks.GetCount(); ++i) {
        wxAuiDockInfo& dock = m_docks.Item(i);
        for (size_t j = 0; j < dock.panes.GetCount(); ++j)
            if (dock.panes.Item(j)->window == pane && dock.panes.Item(j)->IsShown()) return &dock;
    }
    return nullptr;
}

bool CFrameDocking::GetDockSize(wxWindow* pane, int& size, bool& isWidth)
{
    wxAuiDockInfo* dock = DockOf(pane);
    if (!dock || dock->fixed) return false;
    size = dock->size;
    isWidth = dock->IsVertical();
    return true;
}

void CFrameDocking::SetDockSize(wxWindow* pane, int size)
{
    // Only stored here: the caller's Update() lays the panes out with it.
    if (wxAuiDockInfo* dock = DockOf(pane)) dock->size = size;
}
