// The main frame's docking manager, which also reaches the size of the dock a pane stands in.
#pragma once

#include <wx/aui/framemanager.h>

class CFrameDocking : public wxAuiManager {
public:
    // The dock that holds `pane`: its width for a left or right dock, its height for a top or bottom one.
    // False when the pane is not docked (floating, hidden or unknown).
    bool GetDockSize(wxWindow* pane, int& size, bool& isWidth);
    void SetDockSize(wxWindow* pane, int size);

private:
    wxAuiDockInfo* DockOf(wxWindow* pane);
};
