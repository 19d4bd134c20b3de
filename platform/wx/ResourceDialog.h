// Dialogs whose window comes from a template of the language library: the base of every dialog class.
// A class gives the template number, lists its member/control pairs in DoDataExchange and overrides
// OnInitDialog, OnOK, OnCancel or OnCommand as it needs. Buttons 1 (OK), 2 (Cancel), 6 (Yes) and 7 (No)
// end a modal dialog with their own number; Enter runs the default button, Escape runs Cancel.
#pragma once

#include <cstdint>
#include <string>

#include <wx/dialog.h>
#include <wx/panel.h>

#include "platform/wx/DataExchange.h"
#include "platform/wx/DialogBuilder.h"
#include "platform/wx/ResourceText.h"

class CResourceDialog : public wxDialog {
public:
    explicit CResourceDialog(uint16_t templateId, wxWindow* parent = nullptr);

    // Builds the window and runs it modally; the result is the ending button's number, or -1 when the
    // library lacks the template (nothing is shown then).
    int DoModal();
    // Builds the window modeless under `parent`; it shows itself when the template is visible. False when
    // the template is missing.
    bool CreateModeless(wxWindow* parent = nullptr);

    // Ends the dialog: a modal one returns `result` from DoModal, a modeless one is hidden.
    void EndDialog(int result);
    // Loads the controls from the members (false) or reads and validates them (true).
    bool UpdateData(bool saveAndValidate = true);

    wxWindow* GetDlgItem(int controlId) const;
    void SetDlgItemText(int controlId, const wxString& text);
    wxString GetDlgItemText(int controlId) const;

    uint16_t GetTemplateId() const { return m_templateId; }
    const DialogResource& GetResource() const { return m_resource; }
    int GetDefaultId() const { return m_defaultId; }
    int GetResult() const { return m_result; }
    const std::string& GetLoadError() const { return m_loadError; }

protected:
    virtual void DoDataExchange(CDataExchange& dx) {}
    // After the controls exist; the default loads them from the members.
    virtual bool OnInitDialog();
    // OK: read the members back; ends with IDOK when that succeeds.
    virtual void OnOK();
    // Cancel, Escape and the close box: ends with IDCANCEL.
    virtual void OnCancel();
    // Every button click; the default runs OnOK, OnCancel, or ends with IDYES or IDNO.
    virtual void OnCommand(int controlId);

    bool BuildWindow(wxWindow* parent);

private:
    void OnButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    uint16_t m_templateId;
    wxWindow* m_parentWindow;
    DialogResource m_resource;
    std::string m_loadError;
    int m_defaultId = IDOK;
    int m_result = -1;
};

// A child template (an options page, a page inside a tab control) built into a panel.
class CResourcePage : public wxPanel {
public:
    explicit CResourcePage(uint16_t templateId) : m_templateId(templateId) {}

    // False when the library lacks the template.
    bool Create(wxWindow* parent);
    bool UpdateData(bool saveAndValidate = true);
    wxWindow* GetDlgItem(int controlId) const;
    uint16_t GetTemplateId() const { return m_templateId; }
    const DialogResource& GetResource() const { return m_resource; }

protected:
    virtual void DoDataExchange(CDataExchange& dx) {}
    virtual bool OnInitDialog();

private:
    uint16_t m_templateId;
    DialogResource m_resource;
};
