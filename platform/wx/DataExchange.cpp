/*
 * Copies values between a dialog's variables and its controls, in the direction the CDataExchange
 * object was made for. The numeric DDX_Text overloads go through the string one, which alone knows
 * how edits, combos and labels hold their text. When saving, a text that does not convert leaves
 * the variable as it was and calls Fail, whose mark stays for the rest of the exchange. Range
 * checks look at that mark, so they belong after the exchange of the same control.
 */
#include "platform/wx/DataExchange.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

void CDataExchange::Fail(int controlId)
{
    // The mark is set even when the control does not exist. With several failures in one exchange
    // the focus ends on the last control that failed and could be found.
    m_failed = true;
    if (wxWindow* control = Control(controlId)) control->SetFocus();
    wxBell();
}

wxWindow* CDataExchange::Control(int controlId) const
{
    if (!m_host) return nullptr;
    // Only direct children: nested pages have their own host.
    for (wxWindow* child : m_host->GetChildren())
        if (child->GetId() == controlId) return child;
    return nullptr;
}

void DDX_Text(CDataExchange& dx, int controlId, wxString& value)
{
    wxWindow* control = dx.Control(controlId);
    if (!control) return;
    auto* text = dynamic_cast<wxTextCtrl*>(control);
    auto* combo = dynamic_cast<wxComboBox*>(control);
    if (dx.IsSaving()) {
        // A control that is neither an edit nor a combo, such as a button, is read through its
        // label.
        value = text ? text->GetValue() : combo ? combo->GetValue() : control->GetLabel();
    } else if (text) {
        // ChangeValue sends no text event, unlike SetValue, so loading does not set off the
        // dialog's edit handlers.
        text->ChangeValue(value);
    } else if (combo) {
        combo->ChangeValue(value);
    } else {
        // Labels show their text as it stands, "&" included.
        control->SetLabel(value);
    }
}

void DDX_Text(CDataExchange& dx, int controlId, int& value)
{
    if (!dx.IsSaving()) {
        wxString text = wxString::Format("%d", value);
        DDX_Text(dx, controlId, text);
        return;
    }
    wxString text;
    // If the control is missing the text stays empty, so saving a number then fails instead of
    // keeping the old value silently.
    DDX_Text(dx, controlId, text);
    long parsed = 0;
    text.Trim(true).Trim(false);
    // A long is 64 bits wide on 64-bit Linux, so 3000000000 converts and has to be stopped by the
    // int limits before the cast.
    if (!text.ToLong(&parsed) || parsed < INT_MIN || parsed > INT_MAX) {
        dx.Fail(controlId);
        return;
    }
    value = int(parsed);
}

void DDX_Text(CDataExchange& dx, int controlId, unsigned& value)
{
    if (!dx.IsSaving()) {
        wxString text = wxString::Format("%u", value);
        DDX_Text(dx, controlId, text);
        return;
    }
    wxString text;
    DDX_Text(dx, controlId, text);
    unsigned long parsed = 0;
    text.Trim(true).Trim(false);
    // ToULong accepts a minus sign and wraps the number round, so the first character must be a
    // digit. That refuses "+5" as well.
    if (text.empty() || !wxIsdigit(text[0]) || !text.ToULong(&parsed) || parsed > UINT_MAX) {
        dx.Fail(controlId);
        return;
    }
    value = unsigned(parsed);
}

void DDX_Text(CDataExchange& dx, int controlId, float& value)
{
    if (!dx.IsSaving()) {
        // Written with a decimal point whatever the C locale is.
        wxString text = wxString::FromCDouble(value);
        DDX_Text(dx, controlId, text);
        return;
    }
    wxString text;
    DDX_Text(dx, controlId, text);
    double parsed = 0;
    text.Trim(true).Trim(false);
    // The form with a point is tried first, then that of the locale, so "2.5" always reads and
    // "2,5" reads where the locale uses a comma. The conversion also takes words such as "inf" and
    // "nan", hence the finite test; the last test stops 1e39, which a float cannot hold.
    if (!(text.ToCDouble(&parsed) || text.ToDouble(&parsed)) || !std::isfinite(parsed) || std::fabs(parsed) > FLT_MAX) {
        dx.Fail(controlId);
        return;
    }
    value = float(parsed);
}

void DDV_MinMaxInt(CDataExchange& dx, int controlId, int value, int minValue, int maxValue)
{
    // After a failed conversion the variable still holds its old value, so judging it here would
    // blame the user for a number not typed.
    if (dx.IsSaving() && !dx.Failed() && (value < minValue || value > maxValue)) dx.Fail(controlId);
}

void DDV_MinMaxUInt(CDataExchange& dx, int controlId, unsigned value, unsigned minValue, unsigned maxValue)
{
    if (dx.IsSaving() && !dx.Failed() && (value < minValue || value > maxValue)) dx.Fail(controlId);
}

void DDV_MinMaxFloat(CDataExchange& dx, int controlId, float value, float minValue, float maxValue)
{
    // Asked as "not inside the range" because a NaN compares false with both limits and so fails.
    if (dx.IsSaving() && !dx.Failed() && !(value >= minValue && value <= maxValue)) dx.Fail(controlId);
}

void DDX_Check(CDataExchange& dx, int controlId, int& value)
{
    auto* check = dynamic_cast<wxCheckBox*>(dx.Control(controlId));
    if (!check) return;
    if (dx.IsSaving()) {
        // The wxWidgets states count unchecked, checked and undetermined as 0, 1 and 2, so the
        // cast gives the variable's own numbering.
        value = check->Is3State() ? int(check->Get3StateValue()) : int(check->GetValue());
    } else if (check->Is3State()) {
        // A value other than 0 and 2 counts as checked.
        check->Set3StateValue(value == 2 ? wxCHK_UNDETERMINED : value ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    } else {
        check->SetValue(value != 0);
    }
}

void DDX_Radio(CDataExchange& dx, int firstControlId, int& index)
{
    wxWindow* first = dx.Control(firstControlId);
    if (!first) return;
    // The group runs from its first button to the next button that starts a group, in template order.
    wxWindowList& children = first->GetParent()->GetChildren();
    auto it = children.Find(first);
    int position = 0;
    // Set before the walk, so a group with no chosen button gives -1.
    if (dx.IsSaving()) index = -1;
    for (; it; it = it->GetNext()) {
        auto* radio = dynamic_cast<wxRadioButton*>(it->GetData());
        if (!radio) continue;
        // The first button normally carries the group flag itself, so the flag ends the walk from
        // the second button on. Controls other than radio buttons in between are passed over and
        // not counted.
        if (position > 0 && radio->HasFlag(wxRB_GROUP)) break;
        if (dx.IsSaving()) {
            if (radio->GetValue()) index = position;
        } else if (position == index) {
            // An index outside the group, -1 included, matches no position and leaves the buttons
            // as they are.
            radio->SetValue(true);
        }
        ++position;
    }
}

namespace {

wxItemContainer* ItemsOf(wxWindow* control)
{
    // A missing control arrives as null; each cast then gives null too and the result is null.
    if (auto* choice = dynamic_cast<wxChoice*>(control)) return choice;
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) return combo;
    if (auto* list = dynamic_cast<wxListBox*>(control)) return list;
    return nullptr;
}

void ExchangeIndex(CDataExchange& dx, int controlId, int& index)
{
    wxItemContainer* items = ItemsOf(dx.Control(controlId));
    if (!items) return;
    // Loading checks the index against the present number of items; with three items, 3 or -1
    // clears the selection instead of reaching past the end.
    if (dx.IsSaving())
        index = items->GetSelection();
    else if (index >= 0 && unsigned(index) < items->GetCount())
        items->SetSelection(index);
    else
        items->SetSelection(wxNOT_FOUND);
}

}  // namespace

void DDX_CBIndex(CDataExchange& dx, int controlId, int& index) { ExchangeIndex(dx, controlId, index); }

void DDX_LBIndex(CDataExchange& dx, int controlId, int& index) { ExchangeIndex(dx, controlId, index); }

void DDX_CBString(CDataExchange& dx, int controlId, wxString& value)
{
    wxWindow* control = dx.Control(controlId);
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
        if (dx.IsSaving())
            value = combo->GetValue();
        else
            combo->ChangeValue(value);
    } else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
        if (dx.IsSaving()) {
            value = choice->GetStringSelection();
        } else if (!choice->SetStringSelection(value)) {
            // Reached when no item equals the text: "com1" then picks "COM1: modem", the first
            // item that begins with it.
            const wxString prefix = value.Lower();
            // An empty text would match the first item, as each string begins with it, so it
            // selects nothing and the old selection stays.
            for (unsigned i = 0; i < choice->GetCount(); ++i)
                if (!prefix.empty() && choice->GetString(i).Lower().StartsWith(prefix)) {
                    choice->SetSelection(int(i));
                    break;
                }
        }
    }
}

void DDV_MaxChars(CDataExchange& dx, int controlId, const wxString& value, int maxChars)
{
    if (maxChars <= 0) return;
    auto* text = dynamic_cast<wxTextCtrl*>(dx.Control(controlId));
    if (!dx.IsSaving()) {
        // GTK would cut a longer text short; such a text is refused when saving instead.
        if (text && int(value.length()) <= maxChars) text->SetMaxLength(unsigned(maxChars));
        return;
    }
    // The check is on the variable, not on the control's text, so it has to follow the DDX_Text
    // that fills it.
    if (int(value.length()) > maxChars) dx.Fail(controlId);
}
