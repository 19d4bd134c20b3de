// The questions answered by the real dialogs.
#include "app/dialogs/ConfirmReplaceDlg.h"
#include "app/dialogs/CreatePasswordDlg.h"
#include "app/dialogs/FileNewDialog.h"
#include "app/dialogs/FolderDlg.h"
#include "app/dialogs/PasswordDlg.h"
#include "app/dialogs/SelectFileDialog.h"
#include "app/dialogs/UserPrompt.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/weakref.h>

#include "platform/wx/InputDlg.h"

// Formats the resource text and passes it to Message, so an implementation that overrides only
// Message answers resource messages too.
int IUserPrompt::ResMessage(uint32_t id, long style, const std::vector<MessageArg>& args)
{
    return Message(FormatResString(id, args), style);
}

// The version for prompts without a multiple chooser: it asks ChooseFolder once and gives at most
// one folder. The result is IDOK only when the list has an entry, so an accepted but empty path
// counts as a cancel.
int IUserPrompt::ChooseFolders(const wxString& title, std::vector<wxString>& folders)
{
    wxString folder;
    folders.clear();
    if (ChooseFolder(title, false, folder) == IDOK && !folder.empty()) folders.push_back(folder);
    return folders.empty() ? IDCANCEL : IDOK;
}

namespace {
constexpr uint32_t kNoPasswordQuestion = 667;


// Most questions follow one pattern: a dialog on the stack gets its inputs as members, DoModal
// blocks until the user answers, and the results are copied out before the dialog goes. The parent
// is held weakly and becomes null when its window is destroyed, so a later dialog gets no parent
// instead of a dangling one.
class CDialogUserPrompt : public IUserPrompt {
public:
    explicit CDialogUserPrompt(wxWindow* parent) : m_parent(parent) {}

    int Message(const wxString& text, long style) override { return ShowMessageText(text, style, m_parent); }

    int AskPassword(const wxString& title, wxString& password) override
    {
        CPasswordDlg dialog(m_parent);
        dialog.m_strTitle = title;
        int result = dialog.DoModal();
        // Any result but IDOK clears the caller's password, so text typed before a cancel is not
        // passed on.
        password = result == IDOK ? dialog.m_strPassword : wxString();
        return result;
    }

    int AskNewPassword(const wxString& title, int maxChars, wxString& password) override
    {
        CCreatePasswordDlg dialog(m_parent);
        dialog.m_strTitle = title;
        dialog.m_nMaxChars = maxChars;
        // Every new archive password may be left empty, but only as an answered choice.
        dialog.m_confirmNoPassword = [&dialog] {
            // The password dialog is the parent here, so the question belongs to it; any answer
            // but Yes returns to the two entries.
            return ShowResMessage(kNoPasswordQuestion, mb::kYesNo | mb::kIconQuestion, {}, &dialog) == IDYES;
        };
        int result = dialog.DoModal();
        // An empty password can come with IDOK as well as with a cancel, so callers have to tell
        // them apart by the result, not by the text.
        password = result == IDOK ? dialog.m_strPassword : wxString();
        return result;
    }

    int ConfirmDepositReplace(const DepositReplaceQuestion& question, bool& all) override
    {
        CConfirmDepositReplaceDlg dialog(m_parent);
        dialog.m_strPrompt = question.prompt;
        dialog.m_strOldSize = question.oldSize;
        dialog.m_strOldTime = question.oldTime;
        dialog.m_strNewSize = question.newSize;
        dialog.m_strNewTime = question.newTime;
        dialog.m_hOldIcon = question.oldIcon;
        dialog.m_hNewIcon = question.newIcon;
        int result = dialog.DoModal();
        // Yes gives IDYES with the flag false, while All gives IDOK with the flag true.
        all = dialog.m_bAll == 1;
        return result;
    }

    int ConfirmFolderReplace(const wxString& prompt, bool& all) override
    {
        CConfirmFolderReplaceDlg dialog(m_parent);
        dialog.m_strPrompt = prompt;
        int result = dialog.DoModal();
        // The flag starts at 0 in each new dialog, so an earlier All does not carry over;
        // remembering it is up to the caller.
        all = dialog.m_bAll == 1;
        return result;
    }

    int ChooseFolder(const wxString& title, bool noNewFolderButton, wxString& folder) override
    {
        CFolderDlg dialog;
        dialog.m_strTitle = title;
        dialog.m_bNoNewFolderButton = noNewFolderButton;
        int result = dialog.DoModal();
        // The dialog empties its folder on a cancel, so the caller's previous value is overwritten
        // in that case too.
        folder = dialog.m_strFolder;
        return result;
    }

    int ChooseFolders(const wxString& title, std::vector<wxString>& folders) override
    {
        // GTK's file chooser takes files or folders, never both: folders have their own chooser.
        folders.clear();
        // The empty third argument leaves the starting directory to the toolkit. With
        // wxDD_MULTIPLE the choice has to be read through GetPaths, not GetPath.
        wxDirDialog dialog(m_parent, title, wxString(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST | wxDD_MULTIPLE);
        if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
        wxArrayString paths;
        dialog.GetPaths(paths);
        for (const wxString& path : paths) folders.push_back(path);
        return folders.empty() ? IDCANCEL : IDOK;
    }

    int ChooseFiles(const FileQuestion& question, std::vector<wxString>& paths) override
    {
        paths.clear();
        // Opening uses the program's own dialog and can give several paths; saving uses the
        // toolkit's and gives one.
        if (!question.save) {
            CSelectFileDialog dialog(m_parent, question.title, question.filter, question.initialPath);
            int result = dialog.DoModal();
            paths = dialog.m_aSelectedPaths;
            return result;
        }
        // wxFileDialog takes folder and name apart: "/home/a/x.txt" is split into "/home/a" and
        // "x.txt".
        wxFileName initial(question.initialPath);
        wxFileDialog dialog(m_parent, question.title, initial.GetPath(), initial.GetFullName(), question.filter,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
        paths.push_back(dialog.GetPath());
        return IDOK;
    }

    int AskText(const wxString& title, const wxString& prompt, int maxChars, wxString& text) override
    {
        CInputDlg dialog(m_parent);
        // An empty title or prompt keeps the one the dialog already has.
        if (!title.empty()) dialog.m_strTitle = title;
        if (!prompt.empty()) dialog.m_strPrompt = prompt;
        dialog.m_nMaxChars = maxChars;
        dialog.m_strText = text;
        int result = dialog.DoModal();
        // The text goes in as the first entry and is replaced only on IDOK, so a cancel leaves the
        // caller's value as it was.
        if (result == IDOK) text = dialog.m_strText;
        return result;
    }

    int ChooseNewDocumentKind(int& kind) override
    {
        CFileNewDialog dialog(m_parent);
        dialog.m_nSelection = -1;
        int result = dialog.DoModal();
        // The kind is written after a cancel too, so the caller has to check the result before
        // using it.
        kind = dialog.m_nSelection;
        return result;
    }

private:
    // The questions of the exit may come after the window went; they then stand alone.
    wxWeakRef<wxWindow> m_parent;
};

}  // namespace

// The caller owns the prompt, which may outlive the parent window.
std::unique_ptr<IUserPrompt> MakeDialogUserPrompt(wxWindow* parent)
{
    return std::make_unique<CDialogUserPrompt>(parent);
}
