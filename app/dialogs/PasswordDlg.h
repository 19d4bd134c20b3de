// The password of an existing archive (template 311).
#pragma once

#include "platform/wx/ResourceDialog.h"

class CPasswordDlg : public CResourceDialog {
public:
    static constexpr uint16_t IDD = 311;
    explicit CPasswordDlg(wxWindow* parent = nullptr) : CResourceDialog(IDD, parent) {}

    wxString m_strTitle;  // empty keeps the template's caption
    wxString m_strPassword;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
};
