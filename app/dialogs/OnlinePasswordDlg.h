// The open password and check code of an archive protected by the online-lock service (template 441), with the
// service's captcha picture; "Change Code" fetches another one.
#pragma once

#include <functional>
#include <map>

#include "platform/wx/ResourceDialog.h"

class OnlineLockClient;

class COnlinePasswordDlg : public CResourceDialog {
public:
    static constexpr uint16_t IDD = 441;
    // Shows a message with the platform's style bits (the program passes its user prompt).
    using Message = std::function<int(const wxString& text, long style)>;
    COnlinePasswordDlg(OnlineLockClient& client, Message message, wxWindow* parent = nullptr);

    wxString m_strTitle;  // empty keeps the template's caption
    wxString m_strPassword;
    wxString m_strCheckCode;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    // False, after telling the user, when no captcha came: the dialog then does not run.
    bool OnInitDialog() override;
    void OnCommand(int controlId) override;

private:
    bool ShowNewCaptcha();
    // Places "Change Code" beside the picture and the OK row below both, the dialog around them.
    void LayOutAround(const wxSize& picture);
    void KeepTemplateRects();

    OnlineLockClient& m_client;
    Message m_message;
    std::map<int, wxRect> m_templateRects;  // the controls as the template placed them
    wxSize m_templateClient;
    wxSize m_pictureSize;
    bool m_fetchCancelled = false;
};
