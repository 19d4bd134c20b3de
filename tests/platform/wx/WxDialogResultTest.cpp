/*
 * Runs dialogs and checks how they end: the number a button, key or close box returns, and which
 * fields have changed by then. RunModal takes an action that is carried out while the dialog is
 * open, so checks inside the action see the live controls and checks after it see the members left
 * behind. The prompt box is the exception: it runs modeless and its creator has to destroy it.
 */
#include <wx/textctrl.h>

#include "WxTestSupport.h"
#include "platform/wx/InputDlg.h"
#include "platform/wx/PromptDlg.h"

namespace {

TEST(WxDialogResult, ButtonsAndKeysEndWithTheirNumbers)
{
    UseLayerFixture();
    const struct {
        const char* what;
        // Takes the dialog as a parameter because each case opens its own, created later in the
        // loop.
        std::function<void(CResourceDialog&)> act;
        int expected;
    } cases[] = {
        {"OK", [](CResourceDialog& d) { ClickButton(&d, IDOK); }, IDOK},
        {"Cancel", [](CResourceDialog& d) { ClickButton(&d, IDCANCEL); }, IDCANCEL},
        {"Yes", [](CResourceDialog& d) { ClickButton(&d, IDYES); }, IDYES},
        {"No", [](CResourceDialog& d) { ClickButton(&d, IDNO); }, IDNO},
        {"Escape", [](CResourceDialog& d) { PressKey(&d, WXK_ESCAPE); }, IDCANCEL},
        {"Enter runs the first default button", [](CResourceDialog& d) { PressKey(&d, WXK_RETURN); }, IDOK},
        {"close box", [](CResourceDialog& d) { d.Close(); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        CResourceDialog dialog(IDD_FIXTURE);
        EXPECT_EQ(RunModal(dialog, [&] { c.act(dialog); }), c.expected) << c.what;
    }
}

TEST(WxDialogResult, InputDialogExchangesItsText)
{
    UseLayerFixture();
    {
        CInputDlg dialog;
        dialog.m_strText = "old";
        int result = RunModal(dialog, [&] {
            EXPECT_EQ(dialog.GetTitle(), "Rename");
            EXPECT_EQ(dialog.GetDlgItemText(1001), "Please input new name");
            EXPECT_EQ(dialog.GetDlgItemText(1000), "old");
            // Changes only the control; the member keeps "old" until the dialog is accepted.
            dialog.SetDlgItemText(1000, "new name");
            PressKey(&dialog, WXK_RETURN);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.m_strText, "new name");
    }
    {
        CInputDlg dialog;
        dialog.m_strText = "old";
        EXPECT_EQ(RunModal(dialog, [&] {
                      dialog.SetDlgItemText(1000, "typed");
                      PressKey(&dialog, WXK_ESCAPE);
                  }),
                  IDCANCEL);
        // Cancelling discards the typed text, so the member still has the value from before.
        EXPECT_EQ(dialog.m_strText, "old");
    }
    {
        // A text over the limit keeps the dialog open.
        CInputDlg dialog;
        // The six characters of "abcdef" exceed this limit, so OK is refused.
        dialog.m_nMaxChars = 3;
        dialog.m_strText = "abcdef";
        bool stayedOpen = false;
        EXPECT_EQ(RunModal(dialog, [&] {
                      ClickButton(&dialog, IDOK);
                      // Must be read between the two clicks: afterwards the dialog is closed
                      // either way.
                      stayedOpen = dialog.IsModal();
                      // Ends the modal loop, which would otherwise keep running after the refused
                      // OK.
                      ClickButton(&dialog, IDCANCEL);
                  }),
                  IDCANCEL);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(dialog.m_strText, "abcdef");
    }
}

TEST(WxDialogResult, PromptBoxIgnoresCancelUnlessAllowed)
{
    UseLayerFixture();
    for (int allow : {0, 1}) {
        auto* prompt = new CPromptDlg(575);
        int flag = 0;
        // The settings are made before CreateModeless, and the title and Cancel button are checked
        // straight after it.
        prompt->m_bAllowCancel = allow;
        prompt->m_pCancelFlag = &flag;
        prompt->m_strTitle = "Working";
        ASSERT_TRUE(prompt->CreateModeless());
        EXPECT_TRUE(prompt->IsShown());  // the template is visible
        EXPECT_EQ(prompt->GetTitle(), "Working");
        EXPECT_TRUE(prompt->GetDlgItemText(1001).StartsWith("File name not allowed"));
        EXPECT_EQ(prompt->GetDlgItem(IDCANCEL)->IsEnabled(), allow != 0);
        PressKey(prompt, WXK_ESCAPE);
        ClickButton(prompt, IDCANCEL);
        // A cancel is recorded in the box and through the caller's pointer. With allow 0 both stay
        // 0 despite the key and the click; with allow 1 both become 1.
        EXPECT_EQ(prompt->m_bCancelled, allow);
        EXPECT_EQ(flag, allow);
        EXPECT_TRUE(prompt->IsShown());  // the owner closes it, never the box itself
        prompt->Destroy();
    }
}

}  // namespace
