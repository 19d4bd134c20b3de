// The "General" property page: eight texts and an icon that its creator sets before the page is shown. It
// only shows them; nothing is written back.
#pragma once

#include <wx/bitmap.h>

#include "platform/wx/ResourceDialog.h"

class CDepositPropGenDlg : public CResourcePage {
public:
    CDepositPropGenDlg();

    wxString m_strName, m_strType, m_strLocation, m_strSize, m_strCreated, m_strModified, m_strAccessed,
        m_strAttributes;
    wxBitmap m_icon;  // none by default

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
};
