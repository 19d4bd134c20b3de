// Texts of the language library for the user interface: strings by number, the message formatter on
// wxString, and the message box that takes a string number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/MessageFormat.h"
#include "resources/dialog_results.h"

class wxWindow;

wxString ToWx(const std::u16string& text);
std::u16string FromWx(const wxString& text);

// The string with this number from the current library; empty when it has none.
wxString LoadResString(uint32_t stringId);
// The prompt's status part (before "\n") and tooltip part (after it).
wxString LoadPromptStatus(uint32_t commandId);
wxString LoadPromptTooltip(uint32_t commandId);

// The one message formatter (see MessageFormat.h) on library strings and on given patterns.
wxString FormatResString(uint32_t stringId, const std::vector<MessageArg>& args);
wxString FormatText(const wxString& pattern, const std::vector<MessageArg>& args);
MessageArg WxArg(const wxString& text);

// Message box styles and results with the platform's numbers, as the callers give and expect them.
namespace mb {
inline constexpr long kOk = 0x0, kOkCancel = 0x1, kAbortRetryIgnore = 0x2, kYesNoCancel = 0x3, kYesNo = 0x4,
                      kRetryCancel = 0x5, kIconError = 0x10, kIconQuestion = 0x20, kIconExclamation = 0x30,
                      kIconInformation = 0x40, kDefButton2 = 0x100, kDefButton3 = 0x200;
}

// Shows `text` with the style bits above; the caption is the application title (string 57344).
// Returns IDOK, IDCANCEL, IDYES, ...
int ShowMessageText(const wxString& text, long style, wxWindow* parent = nullptr);
// The same for a library string, formatted with `args`.
int ShowResMessage(uint32_t stringId, long style, const std::vector<MessageArg>& args = {},
                   wxWindow* parent = nullptr);
