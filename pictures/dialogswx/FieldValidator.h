#pragma once
// A wx validator for a number field of the picture dialogs: moves a member into its edit and back, and on OK
// refuses a text that is not a number of its kind, or outside its range, with the library's standard message.
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include <wx/validate.h>

#include "pictures/dialogs/ImageDialogRules.h"
#include "platform/MessageFormat.h"

// Shows a library message with its inserts; the dialogs' default is the message box.
using DialogMessage = std::function<void(uint32_t stringId, const std::vector<MessageArg>& args, wxWindow* parent)>;
void ShowDialogMessage(uint32_t stringId, const std::vector<MessageArg>& args, wxWindow* parent);
void ShowFieldMessage(const DialogMessage& message, const FieldCheck& check, wxWindow* parent);
// A number for a "%1" insert, which takes text.
MessageArg NumberArg(int64_t value);

class CFieldValidator : public wxValidator {
 public:
  using Target = std::variant<int32_t*, uint32_t*, uint8_t*, float*>;
  CFieldValidator(Target target, const DialogMessage* message);
  CFieldValidator& Range(int64_t minValue, int64_t maxValue);

  wxObject* Clone() const override { return new CFieldValidator(*this); }
  bool TransferToWindow() override;
  bool TransferFromWindow() override;
  bool Validate(wxWindow* parent) override;

  // The field's text checked as this validator checks it, without a message.
  FieldCheck Check() const;

 private:
  Target m_target;
  const DialogMessage* m_message;
  bool m_hasRange = false;
  int64_t m_min = 0, m_max = 0;
};
