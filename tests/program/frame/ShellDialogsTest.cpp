// The shell's small dialogs over the real templates, driven through their buttons.
#include "AppTestEnvironment.h"

#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "app/dialogs/ConfirmReplaceDlg.h"
#include "app/dialogs/CreatePasswordDlg.h"
#include "app/dialogs/FileNewDialog.h"
#include "app/dialogs/PasswordDlg.h"
#include "app/dialogs/SelectFileDialog.h"
#include "resources/resource.h"

namespace {

// Each test gets a started program, so dialogs have a real frame as parent. A failed assertion in
// SetUp makes the test framework skip the test body, so Frame() is not used after a failed start.
class DialogFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }
};

// Shows the dialog modally and runs the action from inside its event loop, returning what DoModal
// returns. The action may hold references to the caller's locals because this call blocks until
// the dialog ends.
int RunModal(CResourceDialog& dialog, std::function<void()> action)
{
    // Queued before DoModal, which does not return until the dialog ends; the queued call is
    // handled once the modal loop turns, when the controls can be driven.
    dialog.CallAfter(action);
    wxTimer guard;
    // Ends a dialog that nothing closed, after five seconds. Its -99 differs from kStillOpen
    // (-98), so a hang is not mistaken for a refusal. The IsModal test matters because EndModal is
    // only valid while the modal loop runs.
    guard.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
        if (dialog.IsModal()) dialog.EndModal(-99);
    });
    guard.StartOnce(5000);
    return dialog.DoModal();
}

// A dialog that refused to close is ended with this result.
constexpr int kStillOpen = -98;
// Call this last in an action, after the click on OK. An accepted OK has already ended the modal
// state, so its own result stands; only a dialog that refused gets kStillOpen.
void EndIfStillOpen(CResourceDialog& dialog)
{
    if (dialog.IsModal()) dialog.EndModal(kStillOpen);
}

// Types as the keyboard does, so the edit's length limit applies.
void Type(CResourceDialog& dialog, int id, const wxString& text)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.GetDlgItem(id));
    // A failed assertion leaves Type alone, not the action that called it, so the steps after it
    // still run.
    ASSERT_NE(edit, nullptr) << id;
    edit->SetFocus();
    edit->Clear();
    for (wxUniChar c : text) edit->WriteText(wxString(c));
}

// Two empty fields give message 476 and any mismatch gives 475, with the dialog left open each
// time. "abc" against "abC" shows that the comparison minds case.
TEST_F(DialogFixture, CreatePasswordRefusesEmptyAndDifferingEntries)
{
    struct Case {
        const char *password, *confirm;
        std::vector<uint32_t> refusals;  // messages shown on the first OK
        int result;
    } cases[] = {
        {"", "", {476}, kStillOpen},
        {"", "abc", {475}, kStillOpen},
        {"abc", "", {475}, kStillOpen},
        {"abc", "abC", {475}, kStillOpen},
        {"secret", "secret", {}, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + "/" + c.confirm);
        CCreatePasswordDlg dialog(&Frame());
        std::vector<uint32_t> shown;
        // Records the ids in order. Comparing the whole list later also catches a message shown
        // twice or one shown before an accepted OK.
        dialog.m_showRefusal = [&shown](uint32_t id) { shown.push_back(id); };
        int result = RunModal(dialog, [&] {
            Type(dialog, 1000, c.password);
            Type(dialog, 1002, c.confirm);
            Click(dialog, IDOK);
            EndIfStillOpen(dialog);
        });
        EXPECT_EQ(shown, c.refusals);
        EXPECT_EQ(result, c.result);
        if (result == IDOK) {
            EXPECT_EQ(dialog.m_strPassword, c.password);
        }
    }
}

// With m_confirmNoPassword set, two empty fields lead to a question instead of message 476. A no
// keeps the dialog open, a yes closes it with IDOK and an empty password.
TEST_F(DialogFixture, CreatePasswordTakesNoPasswordOnlyWhenTheUserSaysSo)
{
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        CCreatePasswordDlg dialog(&Frame());
        std::vector<uint32_t> shown;
        int asked = 0;
        dialog.m_showRefusal = [&shown](uint32_t id) { shown.push_back(id); };
        // The comma expression counts the call first, then returns the answer, so a question asked
        // twice fails the test.
        dialog.m_confirmNoPassword = [&] { return ++asked, answer; };
        int result = RunModal(dialog, [&] {
            // Nothing is typed, so both fields are still empty at this click.
            Click(dialog, IDOK);
            EndIfStillOpen(dialog);
        });
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(result, answer ? IDOK : kStillOpen);
        EXPECT_TRUE(dialog.m_strPassword.empty());
    }
}

// With a limit of 8, the nine letters of "ninechars" are cut to "ninechar" in the confirmation
// only. The two fields then differ, so OK is refused with 475 although the same text was typed in
// both.
TEST_F(DialogFixture, CreatePasswordLimitLandsOnTheConfirmation)
{
    CCreatePasswordDlg dialog(&Frame());
    dialog.m_nMaxChars = 8;
    std::vector<uint32_t> shown;
    dialog.m_showRefusal = [&shown](uint32_t id) { shown.push_back(id); };
    wxString confirmation;
    int result = RunModal(dialog, [&] {
        Type(dialog, 1000, "ninechars");
        Type(dialog, 1002, "ninechars");
        // Read before the click, while the dialog is still up and its field holds what was typed.
        confirmation = dialog.GetDlgItemText(1002);
        Click(dialog, IDOK);
        EndIfStillOpen(dialog);
    });
    EXPECT_EQ(confirmation, "ninechar");
    EXPECT_EQ(shown, std::vector<uint32_t>{475});
    EXPECT_EQ(result, kStillOpen);
}

// The space in "pa ss" must come back unchanged. No EndIfStillOpen is needed: a refused OK would
// run into the guard and fail with -99.
TEST_F(DialogFixture, PasswordDialogReturnsWhatWasTyped)
{
    CPasswordDlg dialog(&Frame());
    dialog.m_strTitle = "Archive";
    int result = RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetTitle(), "Archive");
        Type(dialog, 1000, "pa ss");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strPassword, "pa ss");
}

TEST_F(DialogFixture, ReplaceConfirmationsAnswerYesNoAllAndCancel)
{
    struct Case {
        int button;
        int result;
        // Expected m_bAll. Only the All button sets it, and that button also ends with IDOK rather
        // than IDYES, so callers must handle both results as consent.
        int all;
    } cases[] = {{IDYES, IDYES, 0}, {IDNO, IDNO, 0}, {CConfirmReplaceDlg::kAllButton, IDOK, 1}, {IDCANCEL, IDCANCEL, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CConfirmDepositReplaceDlg deposit(&Frame());
        deposit.m_strPrompt = "Replace a.jpg?";
        deposit.m_strOldSize = "1 KB";
        deposit.m_strNewTime = "2024-01-02 03:04:05";
        wxString prompt, newTime;
        EXPECT_EQ(RunModal(deposit, [&] {
                      EXPECT_EQ(deposit.GetDefaultItem(), deposit.GetDlgItem(IDYES));
                      // The texts are copied out while the dialog runs and compared after it has
                      // closed.
                      prompt = deposit.GetDlgItemText(1001);
                      newTime = deposit.GetDlgItemText(1074);
                      Click(deposit, c.button);
                  }),
                  c.result);
        EXPECT_EQ(deposit.m_bAll, c.all);
        EXPECT_EQ(prompt, "Replace a.jpg?");
        EXPECT_EQ(newTime, "2024-01-02 03:04:05");

        // The folder variant must give the same result and flag for the same button, so it shares
        // the case table.
        CConfirmFolderReplaceDlg folder(&Frame());
        folder.m_strPrompt = "Replace folder?";
        EXPECT_EQ(RunModal(folder, [&] {
                      // Of the three default buttons the first, Yes, takes Enter.
                      EXPECT_EQ(folder.GetDefaultItem(), folder.GetDlgItem(IDYES));
                      Click(folder, c.button);
                  }),
                  c.result);
        EXPECT_EQ(folder.m_bAll, c.all);
    }
}

// The window manager cuts a title that does not fit its bar in the middle; the German titles are the longest.
TEST_F(DialogFixture, PasswordDialogsAreWideEnoughForTheirTitles)
{
    for (const char* language : {"English", "Germany"}) {
        SCOPED_TRACE(language);
        // SetUp has already started the program in its default configuration. The language is
        // taken from the settings file at start, so the order is stop, write, start.
        Stop();
        WriteConfig(std::string("[Options]\nUILanguage=") + language + "\n");
        ASSERT_TRUE(Start());
        auto check = [](CResourceDialog& dialog, const wxString& title) {
            EXPECT_EQ(dialog.GetTitle(), title);
            wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
            font.MakeBold();
            int width = 0, height = 0;
            dialog.GetTextExtent(title, &width, &height, nullptr, nullptr, &font);
            // The title is measured in bold and the dialog must exceed it by 100 DIP: at normal
            // scale, a title 200 pixels wide needs a dialog of at least 300.
            EXPECT_GE(dialog.GetSize().x, width + dialog.FromDIP(100)) << title << " " << width;
            Click(dialog, IDCANCEL);
        };
        for (uint32_t id : {IDS_INPUT_OPEN_PASSWORD, IDS_NEW_ARCHIVE_PASSWORD}) {
            CCreatePasswordDlg create(&Frame());
            create.m_strTitle = LoadResString(id);
            RunModal(create, [&] { check(create, create.m_strTitle); });
        }
        CPasswordDlg entry(&Frame());
        entry.m_strTitle = LoadResString(IDS_OLD_ARCHIVE_PASSWORD);
        RunModal(entry, [&] { check(entry, entry.m_strTitle); });
    }
}

// The import's chooser accepts with the library's "Select", not the toolkit's "Open".
TEST_F(DialogFixture, TheFileChoosersAcceptButtonReadsSelect)
{
    wxFileDialog chooser(&Frame(), "Add", wxString(), wxString(), "*.*",
                         wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    // The chooser is never shown; its GTK widgets exist once it is constructed, so the label can
    // be changed and read at once.
    CSelectFileDialog::NameAcceptButton(chooser);
    // Found by its response id, not by its text, so the lookup works whatever the label or
    // language.
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser.GetHandle()), GTK_RESPONSE_ACCEPT);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(wxString::FromUTF8(gtk_button_get_label(GTK_BUTTON(accept))), LoadResString(528));
}

TEST_F(DialogFixture, NewDocumentChooserStartsAtTheFirstKind)
{
    CFileNewDialog dialog(&Frame());
    std::vector<wxString> kinds;
    int result = RunModal(dialog, [&] {
        auto* list = dynamic_cast<wxListBox*>(dialog.GetDlgItem(1018));
        // Failing here leaves only the lambda, with OK not clicked; the guard then ends the dialog
        // with -99.
        ASSERT_NE(list, nullptr);
        for (unsigned i = 0; i < list->GetCount(); ++i) kinds.push_back(list->GetString(i));
        EXPECT_EQ(list->GetSelection(), 0);
        // SetSelection sends no selection event, so the dialog has to read the list itself for
        // m_nSelection to be right.
        list->SetSelection(CFileNewDialog::kPictureFiles);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_nSelection, CFileNewDialog::kPictureFiles);
    // The order counts as well as the texts, because kPictureFiles is used above as a row number
    // in this list.
    EXPECT_EQ(kinds, (std::vector<wxString>{LoadResString(291), LoadResString(275), LoadResString(282),
                                            LoadResString(397)}));
}

}  // namespace
