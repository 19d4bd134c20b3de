/*
 * Turns numbered strings of the language library into wxString and shows them in message boxes.
 * The loaders pass library text through ToWx; the formatters work in UTF-16 and convert only the
 * finished result. A message box request ends in ShowMessageText, which maps the platform's style
 * bits to toolkit flags, shows the box and maps the toolkit's answer back to an ID number. The two
 * mappings mirror each other, so a change to one needs the matching change in the other.
 */
#include "platform/wx/ResourceText.h"

#include <wx/msgdlg.h>

#include "platform/LanguageLibrary.h"
#include "platform/wx/CentredModal.h"
#include "platform/wx/LongMessageBox.h"
#include "platform/wx/ModalLoops.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kAppTitleString = 57344;

}  // namespace

wxString ToWx(const std::u16string& text)
{
    // wxString is UTF-32 on GTK; go through UTF-8 so surrogate pairs become one character.
    std::string utf8 = ResourceTextToUtf8(text);
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

std::u16string FromWx(const wxString& text)
{
    std::u16string out;
    for (wxUniChar c : text) {
        uint32_t v = c.GetValue();
        if (v >= 0x10000) {
            // U+1F600 leaves 0xF600 here: its upper bits 0x3D give the unit 0xD83D, its lower ten
            // bits 0x200 give 0xDE00.
            v -= 0x10000;
            out.push_back(char16_t(0xD800 + (v >> 10)));
            out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(char16_t(v));
        }
    }
    return out;
}

wxString LoadResString(uint32_t stringId) { return ToWx(LoadResourceText(stringId)); }

wxString LoadPromptStatus(uint32_t commandId) { return LoadResString(commandId).BeforeFirst('\n'); }

// For a string without a line break this is empty, while LoadPromptStatus returns the whole
// string.
wxString LoadPromptTooltip(uint32_t commandId) { return LoadResString(commandId).AfterFirst('\n'); }

wxString FormatResString(uint32_t stringId, const std::vector<MessageArg>& args)
{
    return ToWx(FormatMessageText(LoadResourceText(stringId), args));
}

wxString FormatText(const wxString& pattern, const std::vector<MessageArg>& args)
{
    return ToWx(FormatMessageText(FromWx(pattern), args));
}

MessageArg WxArg(const wxString& text) { return MessageArg(FromWx(text)); }

int ShowMessageText(const wxString& text, long style, wxWindow* parent)
{
    // The low four bits pick the buttons, the next four the icon. Style 0x124 is Yes/No (0x4) with
    // the question icon (0x20) and the second button as default (0x100), so it becomes wxYES_NO,
    // wxICON_QUESTION and wxNO_DEFAULT.
    long buttons = style & 0x0F;
    long wxStyle = 0;
    switch (buttons) {
    case mb::kOkCancel: wxStyle = wxOK | wxCANCEL; break;
    case mb::kYesNoCancel: wxStyle = wxYES_NO | wxCANCEL; break;
    case mb::kYesNo: wxStyle = wxYES_NO; break;
    case mb::kAbortRetryIgnore:  // three answers: Yes/No/Cancel relabelled below
        wxStyle = wxYES_NO | wxCANCEL;
        break;
    case mb::kRetryCancel: wxStyle = wxOK | wxCANCEL; break;
    default: wxStyle = wxOK; break;
    }
    switch (style & 0xF0) {
    case mb::kIconError: wxStyle |= wxICON_ERROR; break;
    case mb::kIconQuestion: wxStyle |= wxICON_QUESTION; break;
    case mb::kIconExclamation: wxStyle |= wxICON_EXCLAMATION; break;
    case mb::kIconInformation: wxStyle |= wxICON_INFORMATION; break;
    default: wxStyle |= wxICON_NONE; break;
    }
    // The second button is No in a Yes/No box, which reads Retry in an Abort/Retry/Ignore box; in
    // the two-button boxes below it is Cancel.
    if ((style & mb::kDefButton2) && (wxStyle & wxYES_NO)) wxStyle |= wxNO_DEFAULT;
    if ((style & mb::kDefButton2) && !(wxStyle & wxYES_NO) && (wxStyle & wxCANCEL)) wxStyle |= wxCANCEL_DEFAULT;

    // A box the program's end closed, or never showed, answers as its Escape would; Abort ends an
    // Abort/Retry/Ignore question.
    const auto unanswered = [buttons] {
        switch (buttons) {
        case mb::kOk: return IDOK;
        case mb::kYesNo: return IDNO;
        case mb::kAbortRetryIgnore: return IDABORT;
        default: return IDCANCEL;
        }
    };
    if (ModalLoopsEnding()) return unanswered();
    // A message box grows with its text past the screen's edge, its button out of reach.
    if (buttons == mb::kOk && MessageTooTall(text, parent)) {
        ShowLongMessage(text, LoadResString(kAppTitleString), wxStyle, parent);
        return IDOK;
    }
    wxMessageDialog dialog(parent, text, LoadResString(kAppTitleString), wxStyle);
    // The toolkit has no stock Abort, Retry or Ignore: the library's words, which its messages name.
    const auto label = [](uint32_t id, const char* english) {
        // An empty library string falls back to the English word, so no button is left blank.
        const wxString text = LoadResString(id);
        return text.empty() ? wxString(english) : text;
    };
    if (buttons == mb::kAbortRetryIgnore)
        dialog.SetYesNoCancelLabels(label(IDS_BUTTON_ABORT, "&Abort"), label(IDS_BUTTON_RETRY, "&Retry"),
                                    label(IDS_BUTTON_IGNORE, "&Ignore"));
    if (buttons == mb::kRetryCancel)
        dialog.SetOKCancelLabels(label(IDS_BUTTON_RETRY, "&Retry"), wxMessageDialog::ButtonLabel(wxID_CANCEL));
    int answer = ShowModalCentred(dialog);
    // The program's end may have begun while the box was open; the toolkit's answer is then no
    // choice of the user's and is dropped.
    if (ModalLoopsEnding()) return unanswered();
    switch (answer) {
    // Undoes the relabelling above: with Abort/Retry/Ignore, Yes stands for Abort, No for Retry
    // and Cancel for Ignore.
    case wxID_YES: return buttons == mb::kAbortRetryIgnore ? IDABORT : IDYES;
    case wxID_NO: return buttons == mb::kAbortRetryIgnore ? IDRETRY : IDNO;
    case wxID_CANCEL: return buttons == mb::kAbortRetryIgnore ? IDIGNORE : IDCANCEL;
    case wxID_OK: return buttons == mb::kRetryCancel ? IDRETRY : IDOK;
    default: return IDCANCEL;
    }
}

int ShowResMessage(uint32_t stringId, long style, const std::vector<MessageArg>& args, wxWindow* parent)
{
    return ShowMessageText(FormatResString(stringId, args), style, parent);
}
