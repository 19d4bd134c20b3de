// The one-line text input (template 442): a prompt, an edit and OK/Cancel.
#pragma once

#include "platform/wx/ResourceDialog.h"

class CInputDlg : public CResourceDialog {
public:
    static constexpr uint16_t IDD = 442;

    // Caption string 126, prompt string 131, empty text, no length limit.
    explicit CInputDlg(wxWindow* parent = nullptr);

    wxString m_strText;
    int m_nMaxChars = 0;  // 0: no limit
    wxString m_strPrompt;
    wxString m_strTitle;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
};
