// Every question the shell asks the user, behind one interface so that commands can be tested with a
// scripted answerer. Results are the dialogs' own: IDOK, IDCANCEL, IDYES, IDNO.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/icon.h>
#include <wx/string.h>

#include "platform/MessageFormat.h"

class wxWindow;

struct DepositReplaceQuestion {
    wxString prompt;
    wxString oldSize, oldTime, newSize, newTime;
    wxIcon oldIcon, newIcon;
};

struct FileQuestion {
    wxString title;
    wxString filter;       // "desc|pattern|desc|pattern"
    wxString initialPath;  // folder and file name to start with
    bool save = false;     // a save dialog (one path) rather than an open dialog (several)
};

class IUserPrompt {
public:
    virtual ~IUserPrompt() = default;

    // A message box with the platform's style bits (mb::...); returns IDOK, IDYES, ...
    virtual int Message(const wxString& text, long style) = 0;
    // The password of an existing archive; `title` empty keeps the dialog's own caption.
    virtual int AskPassword(const wxString& title, wxString& password) = 0;
    // A new password typed twice; `maxChars` 0 is no limit.
    virtual int AskNewPassword(const wxString& title, int maxChars, wxString& password) = 0;
    // IDYES, IDNO, IDOK with `all` set (yes to every following conflict), or IDCANCEL.
    virtual int ConfirmDepositReplace(const DepositReplaceQuestion& question, bool& all) = 0;
    virtual int ConfirmFolderReplace(const wxString& prompt, bool& all) = 0;
    // A folder on disk; IDCANCEL leaves `folder` empty.
    virtual int ChooseFolder(const wxString& title, bool noNewFolderButton, wxString& folder) = 0;
    // Files on disk as full paths.
    virtual int ChooseFiles(const FileQuestion& question, std::vector<wxString>& paths) = 0;
    // Folders on disk as full paths, several at once where the desktop allows; IDCANCEL leaves none.
    // The default asks ChooseFolder once.
    virtual int ChooseFolders(const wxString& title, std::vector<wxString>& folders);
    // One line of text (the rename box); `maxChars` 0 is no limit.
    virtual int AskText(const wxString& title, const wxString& prompt, int maxChars, wxString& text) = 0;
    // The new-document kind, 0 to 3.
    virtual int ChooseNewDocumentKind(int& kind) = 0;

    // Formats string `id` of the library and shows it.
    int ResMessage(uint32_t id, long style, const std::vector<MessageArg>& args = {});
};

// The real dialogs of the language library, owned by `parent`.
std::unique_ptr<IUserPrompt> MakeDialogUserPrompt(wxWindow* parent);
