// The two replace confirmations: Yes, No, All (Yes for every following conflict) and Cancel.
#pragma once

#include <wx/icon.h>

#include "platform/wx/ResourceDialog.h"

// The buttons common to both: Yes ends with IDYES, No with IDNO, All sets m_bAll and ends with IDOK,
// Cancel and Escape end with IDCANCEL.
class CConfirmReplaceDlg : public CResourceDialog {
public:
    static constexpr int kAllButton = 33109;
    using CResourceDialog::CResourceDialog;

    wxString m_strPrompt;
    int m_bAll = 0;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    void OnCommand(int controlId) override;
};

// A stored deposit against an incoming file (template 428).
class CConfirmDepositReplaceDlg : public CConfirmReplaceDlg {
public:
    static constexpr uint16_t IDD = 428;
    explicit CConfirmDepositReplaceDlg(wxWindow* parent = nullptr) : CConfirmReplaceDlg(IDD, parent) {}

    wxString m_strOldSize, m_strOldTime, m_strNewSize, m_strNewTime;
    wxIcon m_hOldIcon, m_hNewIcon;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
};

// A folder that exists already (template 429; the category paste uses it too).
class CConfirmFolderReplaceDlg : public CConfirmReplaceDlg {
public:
    static constexpr uint16_t IDD = 429;
    explicit CConfirmFolderReplaceDlg(wxWindow* parent = nullptr) : CConfirmReplaceDlg(IDD, parent) {}
};
