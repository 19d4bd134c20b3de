// A new archive password typed twice (template 312); OK refuses differing entries, and empty ones unless the
// owner lets the user choose no password.
#pragma once

#include <functional>

#include "platform/wx/ResourceDialog.h"

class CCreatePasswordDlg : public CResourceDialog {
public:
    static constexpr uint16_t IDD = 312;
    explicit CCreatePasswordDlg(wxWindow* parent = nullptr) : CResourceDialog(IDD, parent) {}

    wxString m_strPassword;
    int m_nMaxChars = 0;  // 0: no limit
    wxString m_strConfirm;
    wxString m_strTitle;
    // Shows the refusal of OK (message 476 or 475); tests record it instead.
    std::function<void(uint32_t messageId)> m_showRefusal = [this](uint32_t id) {
        ShowResMessage(id, mb::kIconExclamation, {}, this);
    };
    // When set, two empty entries ask it instead of being refused: true takes the empty password.
    std::function<bool()> m_confirmNoPassword;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
};
