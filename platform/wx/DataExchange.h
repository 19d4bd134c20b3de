// Moving values between a dialog's members and its controls by control id: the counterpart of the
// class library's data exchange. A dialog class lists its pairs in DoDataExchange; the same list loads
// the controls (saving false) and reads them back with validation (saving true).
#pragma once

#include <wx/string.h>

class wxWindow;

class CDataExchange {
public:
    CDataExchange(wxWindow* host, bool saveAndValidate) : m_host(host), m_bSaveAndValidate(saveAndValidate) {}

    bool IsSaving() const { return m_bSaveAndValidate; }
    bool Failed() const { return m_failed; }
    // Marks the exchange failed and puts the focus on the offending control; the dialog stays open.
    void Fail(int controlId);
    // The control with this id under the host; null when the template has none.
    wxWindow* Control(int controlId) const;

private:
    wxWindow* m_host;
    bool m_bSaveAndValidate;
    bool m_failed = false;
};

// Edit, label, combo or button text.
void DDX_Text(CDataExchange& dx, int controlId, wxString& value);
// A whole number in an edit; a text that is not one fails the exchange.
void DDX_Text(CDataExchange& dx, int controlId, int& value);
// A number in an edit (unsigned: no sign); a text that is not one fails the exchange.
void DDX_Text(CDataExchange& dx, int controlId, unsigned& value);
void DDX_Text(CDataExchange& dx, int controlId, float& value);
// Range checks after the exchange of the same control: a value outside [minValue, maxValue] fails it.
void DDV_MinMaxInt(CDataExchange& dx, int controlId, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange& dx, int controlId, unsigned value, unsigned minValue, unsigned maxValue);
void DDV_MinMaxFloat(CDataExchange& dx, int controlId, float value, float minValue, float maxValue);
// Check box: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange& dx, int controlId, int& value);
// Radio group that starts at `firstControlId`: the index of the chosen button, counted from 0 in
// template order, -1 for none.
void DDX_Radio(CDataExchange& dx, int firstControlId, int& index);
// Selected index of a combo, drop-down list or list box (-1 for none).
void DDX_CBIndex(CDataExchange& dx, int controlId, int& index);
void DDX_LBIndex(CDataExchange& dx, int controlId, int& index);
// Text of a combo or drop-down list: loading selects the matching item, else the first that begins with the
// text, both without case (or sets an editable combo's text).
void DDX_CBString(CDataExchange& dx, int controlId, wxString& value);
// Limits the edit to `maxChars` characters (0 or less: no limit); a longer text fails when saving.
void DDV_MaxChars(CDataExchange& dx, int controlId, const wxString& value, int maxChars);
