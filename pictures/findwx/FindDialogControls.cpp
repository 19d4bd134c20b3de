/*
 * Moves the match options and the date period from the dialog's controls to the values a FindQuery
 * takes. The check boxes arrive through Exchange, which must run before Options or Read, while the
 * dates are read straight from the pickers.
 */
#include "pictures/findwx/FindDialogControls.h"

#include <wx/checkbox.h>
#include "platform/wx/DateCtrl.h"
#include "platform/wx/ResourceDialog.h"
#include "resources/resource.h"

void FindOptionFlags::Exchange(CDataExchange& dx) {
  DDX_Check(dx, IDC_FIND_CASE, caseSensitive);
  DDX_Check(dx, IDC_FIND_WHOLE_WORD, wholeWord);
  DDX_Check(dx, IDC_FIND_REGEX, useRegex);
  DDX_Check(dx, IDC_FIND_WILDCARD, dosWildcard);
}

MatchOptions FindOptionFlags::Options() const {
  MatchOptions options;
  options.regularExpression = useRegex != 0;
  options.caseSensitive = caseSensitive != 0;
  options.wholeWord = wholeWord != 0;
  options.dosWildcard = dosWildcard != 0;
  return options;
}

namespace {

CDateCtrl* Picker(const CResourceDialog& dialog, int id) { return dynamic_cast<CDateCtrl*>(dialog.GetDlgItem(id)); }

LocalDate DateOf(const CDateCtrl* picker) {
  // A default wxDateTime is invalid, so a missing picker and one without a date both give an empty
  // LocalDate. wxDateTime counts months from 0: January, 0, becomes 1.
  const wxDateTime value = picker ? picker->GetValue() : wxDateTime();
  if (!value.IsValid()) return {};
  return {value.GetYear(), int(value.GetMonth()) + 1, value.GetDay()};
}

}  // namespace

void FindPeriodControls::Init(CResourceDialog& dialog) {
  for (int id : {IDC_FIND_FROM, IDC_FIND_TO})
    if (CDateCtrl* picker = Picker(dialog, id)) picker->SetValue(wxDateTime(time_t(0)));
  // No click has come yet, so the pickers' first state is set by a direct call.
  OnUseDatePeriod(dialog);
  // The handler keeps this and the dialog by reference, so these controls must live as long as the
  // dialog can send the event, as they do when they are its member.
  dialog.Bind(wxEVT_CHECKBOX, [this, &dialog](wxCommandEvent&) { OnUseDatePeriod(dialog); }, IDC_FIND_USE_PERIOD);
}

void FindPeriodControls::OnUseDatePeriod(CResourceDialog& dialog) {
  auto* box = dynamic_cast<wxCheckBox*>(dialog.GetDlgItem(IDC_FIND_USE_PERIOD));
  const bool use = box && box->GetValue();
  for (int id : {IDC_FIND_FROM, IDC_FIND_TO})
    if (wxWindow* picker = dialog.GetDlgItem(id)) picker->Enable(use);
}

FindPeriod FindPeriodControls::Read(const CResourceDialog& dialog) const {
  // Tests the exchanged value, not the box itself, so a click counts here only after the next
  // exchange.
  if (!usePeriod) return {};
  return WholeLocalDays(DateOf(Picker(dialog, IDC_FIND_FROM)), DateOf(Picker(dialog, IDC_FIND_TO)));
}
