#pragma once
// A date field written in the user interface's language (ShortDatePattern), with a button that opens a
// calendar. GTK's own date picker takes its form from the C locale, which the program leaves alone.
#include <wx/datetime.h>
#include <wx/panel.h>

class wxButton;
class wxTextCtrl;

class CDateCtrl : public wxPanel {
public:
    CDateCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Invalid when the field holds no date.
    wxDateTime GetValue() const;
    void SetValue(const wxDateTime& date);
    wxTextCtrl* GetTextCtrl() const { return m_text; }

private:
    // Text that is not a date of the pattern goes back to the last date the field held.
    void CheckText();
    void ShowCalendar();

    wxTextCtrl* m_text = nullptr;
    wxButton* m_button = nullptr;
    wxDateTime m_value;
    wxDECLARE_CLASS(CDateCtrl);
};
