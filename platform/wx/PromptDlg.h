// The modeless please-wait box (template 348): a prompt text and a Cancel button that answers only when
// the owner allows it. The owner creates it, keeps it and destroys it.
#pragma once

#include "platform/wx/ResourceDialog.h"

class CPromptDlg : public CResourceDialog {
public:
    static constexpr uint16_t IDD = 348;

    // Loads the prompt text from string `promptId`.
    explicit CPromptDlg(uint32_t promptId, wxWindow* parent = nullptr);

    int m_bCancelled = 0;
    wxString m_strTitle;       // empty keeps the template's caption
    wxString m_strPrompt;
    int* m_pCancelFlag = nullptr;
    int m_bAllowCancel = 0;

protected:
    bool OnInitDialog() override;
    // Never closes the box: it records the request when cancelling is allowed.
    void OnCancel() override;
};
