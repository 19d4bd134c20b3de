// The Output pane inside the program's frame: where it sits, what its Hide item does, and the look change.
#include "AppTestEnvironment.h"

#include <wx/aui/auibook.h>

#include "browsers/output/wx/OutputWnd.h"
#include "resources/resource.h"

namespace {
class OutputFrameFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }
};
}  // namespace

TEST_F(OutputFrameFixture, TheFrameKeepsTheResultsInItsBottomPane)
{
    COutputWnd* output = Frame().GetOutputWnd();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetParent(), Frame().GetPaneHost(kPaneOutput));
    EXPECT_EQ(output->GetTabCtrl()->GetPageText(0), "Find Depo");
    EXPECT_EQ(output->AddFindDepositResult(u"\\", u"a.txt", u"\\a.txt"), 0);

    // Hide from the list's menu reaches the frame's pane toggle.
    COutputList* list = output->GetList(COutputWnd::kFindDepositTab);
    ASSERT_TRUE(Frame().IsPaneShown(kPaneOutput));
    wxCommandEvent hide(wxEVT_MENU, ID_VIEW_OUTPUTWND);
    hide.SetEventObject(list);
    list->ProcessWindowEvent(hide);
    EXPECT_FALSE(Frame().IsPaneShown(kPaneOutput));

    // A new look keeps the lines.
    ASSERT_TRUE(Command(ID_VIEW_APPLOOK_OFF_XP));
    EXPECT_EQ(list->GetCount(), 1u);
}
