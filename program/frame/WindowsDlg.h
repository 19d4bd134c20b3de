// The Windows dialog: the open pictures of the frame, to bring one forward, save them or close them. It is
// what reaches every picture when the document tabs are hidden.
#pragma once

#include <vector>

#include <wx/weakref.h>

#include "platform/wx/ResourceDialog.h"

class wxAuiMDIParentFrame;
class wxAuiMDIChildFrame;
class wxListBox;

class CWindowsDlg : public CResourceDialog {
public:
    explicit CWindowsDlg(wxAuiMDIParentFrame& frame);

    // The pictures as listed, in the document area's order.
    const std::vector<wxWeakRef<wxAuiMDIChildFrame>>& Listed() const { return m_children; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int controlId) override;

private:
    void Fill(wxAuiMDIChildFrame* select);
    std::vector<wxAuiMDIChildFrame*> Selected() const;
    void EnableButtons();
    wxListBox* List() const;

    wxAuiMDIParentFrame& m_frame;
    std::vector<wxWeakRef<wxAuiMDIChildFrame>> m_children;
};
