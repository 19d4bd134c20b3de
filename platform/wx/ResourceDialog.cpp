/*
 * Creates dialogs and pages from dialog templates and routes their input to overridable handlers.
 * DoModal and CreateModeless both build the window first, then call OnInitDialog, which moves data
 * into the controls, and only then show it. Buttons, Enter and Escape lead to OnCommand, and from
 * there to OnOK, OnCancel or EndDialog; closing the window goes straight to OnCancel. OnOK reads
 * the controls back and ends the dialog only if that succeeds. Pages share the template loading
 * and data exchange but have no closing logic.
 */
#include "platform/wx/ResourceDialog.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include "platform/wx/ResourceText.h"

namespace {

long FrameStyle(const DialogTemplate& t)
{
    long style = 0;
    // Compared with the whole mask, so a style holding only part of its bits gets no caption.
    if ((t.style & ws::kCaption) == ws::kCaption) style |= wxCAPTION;
    if (t.style & ws::kSysMenu) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
    return style;
}

// Looks at immediate children only, so a control with the same id inside a nested page is not
// found by mistake.
wxWindow* DirectChild(const wxWindow* host, int controlId)
{
    for (wxWindow* child : host->GetChildren())
        if (child->GetId() == controlId) return child;
    return nullptr;
}

}  // namespace

CResourceDialog::CResourceDialog(uint16_t templateId, wxWindow* parent)
    : m_templateId(templateId), m_parentWindow(parent)
{
}

bool CResourceDialog::BuildWindow(wxWindow* parent)
{
    // A second DoModal or CreateModeless reuses the window, and the handlers below are bound only
    // once. OnInitDialog still runs each time.
    if (GetHandle()) return true;
    if (!LoadDialogResource(m_templateId, m_resource, m_loadError)) return false;
    const DialogTemplate& t = m_resource.dialogTemplate;
    if (!wxDialog::Create(parent, wxID_ANY, ToWx(t.title), wxDefaultPosition, wxDefaultSize, FrameStyle(t)))
        return false;
    // Turns off the toolkit's own choice of buttons for Escape and OK, leaving both to OnCharHook
    // and OnButton.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    m_defaultId = BuildDialogControls(this, m_resource);
    Bind(wxEVT_BUTTON, &CResourceDialog::OnButton, this);
    Bind(wxEVT_CHAR_HOOK, &CResourceDialog::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CResourceDialog::OnClose, this);
    CentreOnParent();
    return true;
}

int CResourceDialog::DoModal()
{
    if (!BuildWindow(m_parentWindow)) return -1;
    m_result = -1;
    // Refusing here returns -1 with the window built but never shown, the same result as a
    // template that fails to load.
    if (!OnInitDialog()) return -1;
    // A question asked while the window manager still maps its parent (an archive named on the command line)
    // was stacked under the parent, out of sight, with the program waiting on it.
    CallAfter([this] { Raise(); });
    return ShowModal();
}

bool CResourceDialog::CreateModeless(wxWindow* parent)
{
    if (!BuildWindow(parent ? parent : m_parentWindow)) return false;
    // Unlike in DoModal, the result is ignored: a modeless box is created even when this returns
    // false.
    OnInitDialog();
    if (m_resource.dialogTemplate.style & ws::kVisible) Show();
    return true;
}

// A modeless dialog is only hidden, not destroyed; its owner still has to do that.
void CResourceDialog::EndDialog(int result)
{
    m_result = result;
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

// One DoDataExchange serves both directions: false fills the controls, true reads them back. False
// is returned when the exchange failed.
bool CResourceDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

wxWindow* CResourceDialog::GetDlgItem(int controlId) const { return DirectChild(this, controlId); }

void CResourceDialog::SetDlgItemText(int controlId, const wxString& text)
{
    wxWindow* control = GetDlgItem(controlId);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control))
        edit->ChangeValue(text);
    else if (control)
        control->SetLabel(text);
}

wxString CResourceDialog::GetDlgItemText(int controlId) const
{
    wxWindow* control = GetDlgItem(controlId);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) return edit->GetValue();
    return control ? control->GetLabel() : wxString();
}

bool CResourceDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CResourceDialog::OnOK()
{
    if (UpdateData(true)) EndDialog(IDOK);
}

void CResourceDialog::OnCancel() { EndDialog(IDCANCEL); }

void CResourceDialog::OnCommand(int controlId)
{
    switch (controlId) {
    case IDOK: OnOK(); break;
    case IDCANCEL: OnCancel(); break;
    case IDYES:
    case IDNO: EndDialog(controlId); break;
    default: break;
    }
}

void CResourceDialog::OnButton(wxCommandEvent& event)
{
    // Button events travel up from nested windows, and a page's button may carry an id such as
    // IDOK. Only the dialog's own buttons are acted on.
    if (event.GetEventObject() && DirectChild(this, event.GetId()) == event.GetEventObject())
        OnCommand(event.GetId());
    else
        event.Skip();
}

void CResourceDialog::OnCharHook(wxKeyEvent& event)
{
    int key = event.GetKeyCode();
    // Combinations such as Shift+Enter pass through, while Escape is handled with or without
    // modifiers.
    if (event.HasAnyModifiers() && key != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (key == WXK_ESCAPE) {
        // As on the platform: a disabled Cancel button swallows Escape.
        wxWindow* cancel = GetDlgItem(IDCANCEL);
        if (!cancel || cancel->IsEnabled()) OnCommand(IDCANCEL);
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        wxWindow* focus = FindFocus();
        auto* edit = dynamic_cast<wxTextCtrl*>(focus);
        if (edit && edit->IsMultiLine()) {
            event.Skip();  // a multiline edit keeps its line feed
            return;
        }
        if (dynamic_cast<wxButton*>(focus) && focus->GetParent() == this) {
            OnCommand(focus->GetId());  // Enter presses the focused button
            return;
        }
        wxWindow* button = GetDlgItem(m_defaultId);
        // A disabled default button swallows Enter, but a missing one does not: the command still
        // runs, so IDOK works without an OK button.
        if (!button || button->IsEnabled()) OnCommand(m_defaultId);
        return;
    }
    event.Skip();
}

void CResourceDialog::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        // Vetoed first because OnCancel decides what happens: the base ends the dialog, while an
        // override may keep it open. A close that cannot be vetoed goes on to the toolkit.
        event.Veto();
        wxWindow* cancel = GetDlgItem(IDCANCEL);
        if (!cancel || cancel->IsEnabled()) OnCancel();
        return;
    }
    event.Skip();
}

bool CResourcePage::Create(wxWindow* parent)
{
    std::string error;
    if (!LoadDialogResource(m_templateId, m_resource, error)) return false;
    if (!wxPanel::Create(parent, wxID_ANY)) return false;
    BuildDialogControls(this, m_resource);
    // A false from OnInitDialog makes Create fail although the panel and its controls already
    // exist.
    return OnInitDialog();
}

bool CResourcePage::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

wxWindow* CResourcePage::GetDlgItem(int controlId) const { return DirectChild(this, controlId); }

bool CResourcePage::OnInitDialog()
{
    UpdateData(false);
    return true;
}
