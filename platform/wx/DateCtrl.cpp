/*
 * Combines an edit field and a button that opens a calendar into one date control. The text is the
 * current value: GetValue parses it afresh by the language's pattern. The member beside it keeps
 * the last date set, to fall back on when the text cannot be read. Leaving the field or opening
 * the calendar settles the text first, and both calendar events write back through SetValue.
 */
#include "platform/wx/DateCtrl.h"

#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/ShortDate.h"
#include "platform/wx/ResourceText.h"

wxIMPLEMENT_CLASS(CDateCtrl, wxPanel);

CDateCtrl::CDateCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER)
{
    m_text = new wxTextCtrl(this, wxID_ANY);
    m_button = new wxButton(this, wxID_ANY, wxString::FromUTF8("\xE2\x96\xBE"), wxDefaultPosition, wxDefaultSize,
                            wxBU_EXACTFIT);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_text, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(m_button, 0, wxEXPAND | wxLEFT, 2);
    SetSizer(row);
    // Needs the edit field, which must already exist here.
    SetValue(wxDateTime::Today());
    m_text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        CheckText();
        // Without Skip the edit would not get its own handling of the lost focus.
        event.Skip();
    });
    m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowCalendar(); });
    // Just the width given by the caller counts; the height is the one the edit and the button
    // need.
    if (size.GetWidth() > 0) SetSize(size.GetWidth(), GetBestSize().GetHeight());
}

wxDateTime CDateCtrl::GetValue() const
{
    CalendarDate date;
    const wxString text = m_text->GetValue();
    if (!ParseShortDate(FromWx(text), ShortDatePattern(), date)) return wxDateTime();
    // wxDateTime counts months from 0, so December goes in as 11.
    return wxDateTime(wxDateTime::wxDateTime_t(date.day), wxDateTime::Month(date.month - 1), date.year);
}

void CDateCtrl::SetValue(const wxDateTime& date)
{
    // An invalid date is kept as well: unreadable text typed later then goes back to an empty
    // field.
    m_value = date;
    if (!date.IsValid()) {
        m_text->ChangeValue(wxString());
        return;
    }
    const CalendarDate parts{date.GetYear(), int(date.GetMonth()) + 1, int(date.GetDay())};
    m_text->ChangeValue(ToWx(FormatShortDate(parts, ShortDatePattern())));
}

void CDateCtrl::CheckText()
{
    const wxDateTime typed = GetValue();
    // A readable text is rewritten in full form, "1.2.2026" under "%d.%m.%Y" becoming
    // "01.02.2026".
    SetValue(typed.IsValid() ? typed : m_value);
}

void CDateCtrl::ShowCalendar()
{
    // Settles what was typed, so the calendar opens on that date.
    CheckText();
    auto* popup = new wxPopupTransientWindow(this, wxBORDER_SIMPLE);
    auto* calendar = new wxCalendarCtrl(popup, wxID_ANY, m_value.IsValid() ? m_value : wxDateTime::Today());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(calendar);
    popup->SetSizerAndFit(sizer);
    // A double click takes the date and closes the calendar; a mere change of selection takes it
    // and leaves the calendar open.
    calendar->Bind(wxEVT_CALENDAR_DOUBLECLICKED, [this, popup, calendar](wxCalendarEvent&) {
        SetValue(calendar->GetDate());
        popup->Dismiss();
    });
    calendar->Bind(wxEVT_CALENDAR_SEL_CHANGED, [this, calendar](wxCalendarEvent&) { SetValue(calendar->GetDate()); });
    // The height of the edit is passed along so that the calendar opens beside the field, not over
    // it.
    popup->Position(m_text->GetScreenPosition(), wxSize(0, m_text->GetSize().GetHeight()));
    popup->Popup(calendar);
}
