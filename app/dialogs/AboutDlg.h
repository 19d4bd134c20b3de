// The About box (template 100): the program's version, the acknowledgements and the user agreement.
#pragma once

#include <functional>

#include "platform/wx/ResourceDialog.h"

// The acknowledgements text of the current library (UTF-8, resource TEXT 768); empty when it has none.
wxString LoadAcknowledgementsText();

class CAboutDlg : public CResourceDialog {
public:
    static constexpr uint16_t IDD = 100;
    explicit CAboutDlg(wxWindow* parent = nullptr);

    wxString m_strVersion;           // "2.0.0.131"
    wxString m_strAcknowledgements;  // one list entry per line
    // The User Agreement button; it shows help context 1.
    std::function<void()> m_showAgreement;

protected:
    bool OnInitDialog() override;
    void OnCommand(int controlId) override;
};

// "%d.%d.%d.%d" of the version the program was built with.
wxString ProgramVersionText();
