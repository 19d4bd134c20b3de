// The frame's commands driven as the ribbon sends them: pane toggles, the maximum frame, full screen,
// About, help, the find dialogs' singletons, and the state of commands nobody handles yet.
#include "AppTestEnvironment.h"

#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/listbox.h>

#include "app/dialogs/AboutDlg.h"
#include "program/frame/HelpKit.h"
#include "program/frame/ProgressStatusBar.h"
#include "app/settings/AppSettings.h"
#include "platform/wx/PromptDlg.h"
#include "platform/wx/RibbonBuilder.h"
#include "platform/wx/RibbonCommandBar.h"
#include "resources/resource.h"

namespace {

// Each test starts the whole program through the base fixture, acts on its main frame and checks
// the outcome in the panes, the ribbon, the settings or the dialogs that open. Most tests send a
// command id with Command and read the ribbon's view of it through State; the find dialog and
// prompt box tests call the frame's own methods instead. SetUp runs the base fixture's part before
// Start, and a failed start ends the test before its body runs.
class FrameFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }
    bool Shown(FramePane pane) { return Frame().IsPaneShown(pane); }
    // The state the ribbon shows for a command.
    RibbonCommandState State(int id) { return QueryRibbonCommandState(&Frame(), id); }
};

TEST_F(FrameFixture, PaneTogglesHideAndShowTheirPane)
{
    // The loop index serves both as the row in kFramePanes and as the FramePane value, so table
    // and enum must keep the same order. Each pane must start shown; the second command puts it
    // back, so the next one is tested from the full layout.
    for (int i = 0; i < kFramePaneCount; ++i) {
        int id = kFramePanes[i].id;
        SCOPED_TRACE(id);
        EXPECT_TRUE(State(id).enabled);
        EXPECT_TRUE(State(id).checked);
        ASSERT_TRUE(Command(id));
        EXPECT_FALSE(Shown(FramePane(i)));
        EXPECT_FALSE(State(id).checked);
        ASSERT_TRUE(Command(id));
        EXPECT_TRUE(Shown(FramePane(i)));
    }
}

TEST_F(FrameFixture, MaximumFrameHidesTheBrowserPanesPropertiesAndStatusBarOnly)
{
    ASSERT_TRUE(Command(ID_VIEW_MAXFRAME));
    EXPECT_TRUE(State(ID_VIEW_MAXFRAME).checked);
    // The comparison is the expected visibility: true for the output pane alone, false for every
    // other index.
    for (int i = 0; i < kFramePaneCount; ++i) EXPECT_EQ(Shown(FramePane(i)), i == kPaneOutput) << i;
    EXPECT_FALSE(Frame().GetProgressStatusBar()->IsShown());
    EXPECT_TRUE(Frame().GetRibbon()->IsShown());
    ASSERT_TRUE(Command(ID_VIEW_MAXFRAME));
    EXPECT_FALSE(State(ID_VIEW_MAXFRAME).checked);
    for (int i = 0; i < kFramePaneCount; ++i) EXPECT_TRUE(Shown(FramePane(i))) << i;
    EXPECT_TRUE(Frame().GetProgressStatusBar()->IsShown());
}

TEST_F(FrameFixture, FullScreenFollowsItsCommand)
{
    ASSERT_TRUE(Command(ID_VIEW_FULLSCREEN));
    EXPECT_TRUE(Frame().IsFullScreen());
    EXPECT_TRUE(State(ID_VIEW_FULLSCREEN).checked);
    ASSERT_TRUE(Command(ID_VIEW_FULLSCREEN));
    EXPECT_FALSE(Frame().IsFullScreen());
}

// The ribbon shows a command disabled when nothing answers its update: the archive commands until their
// issue lands, New File and Open File while no archive is open.
TEST_F(FrameFixture, CommandsWithoutAHandlerOrTheirConditionShowDisabled)
{
    struct Case {
        int id;
        bool enabled;
    } cases[] = {
        {ID_ARCHIVE_NEW, true},  {ID_ARCHIVE_OPEN, true},  {ID_ARCHIVE_CLOSE, false}, {ID_FILE_NEW, false},
        {ID_FILE_OPEN, false},   {ID_EDIT_FIND, false},    {ID_APP_ABOUT, true},     {ID_CHECK_VERSION, true},
        {ID_WINDOW_CLOSEALL, true}, {ID_FILE_SAVE_ALL, true}, {ID_OPEN_IN_NEW_WINDOW, true}, {ID_HELP_FINDER, true},
    };
    // State asks the frame directly, while a button holds its own enabled flag. This pass
    // refreshes those flags first, so that both can be compared with the same expectation.
    Frame().GetRibbon()->UpdateRibbonCommandUI();
    for (const Case& c : cases) {
        EXPECT_EQ(State(c.id).enabled, c.enabled) << c.id;
        for (CRibbonCommandBar* bar : Frame().GetRibbon()->GetCommandBars()) {
            // A bar without the command is skipped, so a command that sits on no bar is checked
            // through State alone.
            if (const CRibbonCommandBar::Button* button = bar->FindCommand(c.id)) {
                EXPECT_EQ(button->enabled, c.enabled) << c.id;
            }
        }
    }
}

TEST_F(FrameFixture, AboutListsTheAcknowledgementsLineByLine)
{
    struct Case {
        wxString text;
        // The text mixes three line ends: a lone CR, a lone LF and a CR LF pair. The pair counts
        // as one break, and the break at the end adds no empty fourth line.
        std::vector<wxString> lines;
    } cases[] = {
        {"first\rsecond\nthird\r\n", {"first", "second", "third"}},
        {LoadAcknowledgementsText(), {}},  // the library's own text: at least one line
    };
    for (const Case& c : cases) {
        App().SetAboutHook([&c](CAboutDlg& dialog) { dialog.m_strAcknowledgements = c.text; });
        std::vector<wxString> shown;
        wxString version;
        // The callback runs while the dialog is open, so the list and version are copied out
        // before EndDialog and compared once the command has returned.
        CommandWithModal(ID_APP_ABOUT, [&] {
            CAboutDlg* dialog = FindModalDialog<CAboutDlg>();
            ASSERT_NE(dialog, nullptr);
            auto* list = dynamic_cast<wxListBox*>(dialog->GetDlgItem(1154));
            ASSERT_NE(list, nullptr);
            for (unsigned i = 0; i < list->GetCount(); ++i) shown.push_back(list->GetString(i));
            version = dialog->GetDlgItemText(1083);
            dialog->EndDialog(IDOK);
        });
        if (c.lines.empty())
            EXPECT_FALSE(shown.empty());
        else
            EXPECT_EQ(shown, c.lines);
        EXPECT_EQ(version, COFRIX_VERSION_STRING);
    }
    // The hook refers to an element of the local cases array, so it must be gone before the test
    // returns.
    App().SetAboutHook({});
}

TEST_F(FrameFixture, HelpCommandsOpenTheBuiltBookOnItsFirstPage)
{
    ASSERT_TRUE(wxFileName::FileExists(GetHelpFilePath()));
    for (int id : {ID_HELP_FINDER, ID_HELP, ID_HELP_INDEX}) {
        ASSERT_TRUE(Command(id));
        // The message operands are evaluated only when the check fails, that is when there is a
        // message, so front() is not called on an empty list.
        EXPECT_TRUE(m_prompt->Messages().empty()) << id << ": " << m_prompt->Messages().front();
        wxTopLevelWindow* viewer = nullptr;
        // The title carries the name of the first page, so a match shows that the viewer opened
        // and on which page.
        for (wxWindow* window : wxTopLevelWindows)
            if (window->GetLabel() == "Help: Welcome to cofrix") viewer = static_cast<wxTopLevelWindow*>(window);
        ASSERT_NE(viewer, nullptr) << id;
        // The forced close and the yield clear this viewer away before the next command; otherwise
        // the next search could find the old window and pass wrongly.
        viewer->Close(true);
        wxYield();
    }
}

TEST_F(FrameFixture, EachFindDialogExistsOnceAndComesBackToTheFront)
{
    int made = 0;
    Frame().SetFindDialogFactory(ID_EDIT_FIND, [&made](wxWindow* parent) {
        ++made;
        return new CPromptDlg(584, parent);  // any modeless template stands in for the find dialog
    });
    Frame().OnFindCommand(ID_EDIT_FIND);
    CResourceDialog* first = Frame().GetFindDialog(ID_EDIT_FIND);
    ASSERT_NE(first, nullptr);
    // A hidden dialog still exists, so the next command has to show this same one again and the
    // count stays at 1.
    first->Hide();
    Frame().OnFindCommand(ID_EDIT_FIND);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Frame().GetFindDialog(ID_EDIT_FIND), first);
    EXPECT_TRUE(first->IsShown());
    first->Destroy();
    // Destruction of a top-level window is deferred, so events are pumped before the command is
    // sent again. Only then does the factory run a second time, and first may no longer be used.
    Pump();
    Frame().OnFindCommand(ID_EDIT_FIND);
    EXPECT_EQ(made, 2);
    // A command without a factory: nothing.
    Frame().OnFindCommand(ID_APP_ABOUT);
    EXPECT_EQ(Frame().GetFindDialog(ID_APP_ABOUT), nullptr);
}

TEST_F(FrameFixture, PromptBoxesComeAndGoThroughTheFrame)
{
    // Id 0 asks for a box to be closed: with no box it does nothing, with one it takes that box
    // down. Any other id, such as 559, opens a box showing the string of that number.
    EXPECT_EQ(Frame().OnPromptDialog(0, nullptr), nullptr);
    CPromptDlg* box = Frame().OnPromptDialog(559, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsShown());
    EXPECT_EQ(box->GetDlgItemText(1001), LoadResString(559));
    EXPECT_EQ(Frame().OnPromptDialog(0, box), nullptr);
    Pump();
    // After the pump the pointer may be stale, so it is only compared, not followed.
    for (wxWindow* window : wxTopLevelWindows) EXPECT_NE(window, box);
}

TEST_F(FrameFixture, MediaKindTogglesFlipTheirSetting)
{
    for (int kind = 0; kind < 6; ++kind) {
        int before = App().Settings().m_showKinds[kind];
        // The toggle ids must stay consecutive from ID_SHOW_PICTURE in the order of m_showKinds. A
        // setting of 1 becomes 0 and shows unchecked; a setting of 0 becomes 1 and shows checked.
        ASSERT_TRUE(Command(ID_SHOW_PICTURE + kind));
        EXPECT_EQ(App().Settings().m_showKinds[kind], 1 - before);
        EXPECT_EQ(State(ID_SHOW_PICTURE + kind).checked, before == 0);
    }
}

}  // namespace
