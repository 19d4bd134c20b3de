/*
 * Moves numbers between edits and dialog members through a variant of typed pointers, whose held
 * type selects the kind of number to parse. Validate and TransferFromWindow both rely on Check, so
 * they accept the same texts. The validator and its clones borrow the member and the message
 * callback, which must exist whenever they are used.
 */
#include "pictures/dialogswx/FieldValidator.h"

#include <cmath>

#include <wx/textctrl.h>

#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

void ShowDialogMessage(uint32_t stringId, const std::vector<MessageArg>& args, wxWindow* parent) {
  ShowResMessage(stringId, mb::kOk | mb::kIconExclamation, args, parent);
}

void ShowFieldMessage(const DialogMessage& message, const FieldCheck& check, wxWindow* parent) {
  if (!message) return;
  std::vector<MessageArg> args;
  // Of the messages shown here, the range message is the one given inserts, its lower and upper
  // limit.
  if (check.messageId == IDS_PARSE_INT_RANGE) args = {NumberArg(check.minValue), NumberArg(check.maxValue)};
  message(check.messageId, args, parent);
}

MessageArg NumberArg(int64_t value) {
  const std::string digits = std::to_string(value);
  // Digits and the minus sign are ASCII, so widening each char gives correct UTF-16.
  return MessageArg(std::u16string(digits.begin(), digits.end()));
}

CFieldValidator::CFieldValidator(Target target, const DialogMessage* message) : m_target(target), m_message(message) {
  // A byte member holds 0..255 whatever the caller asks.
  if (std::holds_alternative<uint8_t*>(m_target)) Range(0, 255);
}

CFieldValidator& CFieldValidator::Range(int64_t minValue, int64_t maxValue) {
  m_hasRange = true;
  m_min = minValue, m_max = maxValue;
  return *this;
}

FieldCheck CFieldValidator::Check() const {
  auto* edit = dynamic_cast<wxTextCtrl*>(GetWindow());
  const std::string text = edit != nullptr ? edit->GetValue().utf8_string() : std::string();
  const FieldKind kind = std::holds_alternative<float*>(m_target)      ? FieldKind::kFloat
                         : std::holds_alternative<uint32_t*>(m_target) ? FieldKind::kUnsigned
                                                                       : FieldKind::kInt;
  return CheckField(text, kind, m_hasRange, m_min, m_max);
}

bool CFieldValidator::TransferToWindow() {
  auto* edit = dynamic_cast<wxTextCtrl*>(GetWindow());
  if (edit == nullptr) return true;
  wxString text;
  std::visit(
      [&](auto* member) {
        using T = std::remove_pointer_t<decltype(member)>;
        // FromCDouble writes a decimal point whatever the locale.
        if constexpr (std::is_same_v<T, float>) text = wxString::FromCDouble(*member);
        else text = wxString::Format("%lld", static_cast<long long>(*member));
      },
      m_target);
  // ChangeValue sends no text event, so filling the edit does not start a dialog's change
  // handlers.
  edit->ChangeValue(text);
  return true;
}

bool CFieldValidator::TransferFromWindow() {
  const FieldCheck check = Check();
  // A refused text leaves the member as it was.
  if (!check.ok) return false;
  std::visit([&](auto* member) { *member = static_cast<std::remove_pointer_t<decltype(member)>>(check.value); }, m_target);
  return true;
}

bool CFieldValidator::Validate(wxWindow* parent) {
  const FieldCheck check = Check();
  if (check.ok) return true;
  if (m_message != nullptr) ShowFieldMessage(*m_message, check, parent);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetWindow())) {
    edit->SetFocus();
    // With the text selected, the next typing replaces it.
    edit->SelectAll();
  }
  return false;
}
