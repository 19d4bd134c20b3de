// What the user left in the browsers comes back at the next start: the panes' sizes, the deposit list's view
// mode, its sort column and direction, and its thumbnail zoom.
#include "BrowsePanesFixture.h"

#include "program/frame/FrameDocking.h"
#include "resources/resource.h"

// The program closes as the user closes it and starts again on the same settings.
TEST_F(BrowsePanesFixture, RestartKeepsPaneSizesViewModeSortAndZoom)
{
    StartWithArchive();
    CFrameDocking& docking = Frame().GetDockingManager();
    wxWindow* folders = Frame().GetPaneHost(kPaneFolder);
    wxWindow* properties = Frame().GetPaneHost(kPaneProperties);
    docking.SetDockSize(folders, 333);
    docking.SetDockSize(properties, 287);
    docking.Update();
    Pump();
    Deposits().Zoom(true);
    const int zoom = Deposits().ZoomFactor();
    ASSERT_NE(zoom, 2);
    // Size, clicked twice: descending.
    Deposits().ClickColumn(ListColumn::kSize);
    Deposits().ClickColumn(ListColumn::kSize);
    wxCommandEvent mode(wxEVT_MENU, ID_VIEW_SMALL_ICON);
    Deposits().GetEventHandler()->ProcessEvent(mode);
    ASSERT_EQ(Deposits().Mode(), ListViewMode::kSmallIcon);
    Stop();

    ASSERT_TRUE(Start());
    Pump();
    EXPECT_EQ(Deposits().Mode(), ListViewMode::kSmallIcon);
    EXPECT_EQ(Deposits().Model().Sorting().column, ListColumn::kSize);
    EXPECT_FALSE(Deposits().Model().Sorting().ascending);
    EXPECT_EQ(Deposits().ZoomFactor(), zoom);
    int size = 0;
    bool isWidth = false;
    ASSERT_TRUE(Frame().GetDockingManager().GetDockSize(Frame().GetPaneHost(kPaneFolder), size, isWidth));
    EXPECT_EQ(size, 333);
    EXPECT_TRUE(isWidth);
    ASSERT_TRUE(Frame().GetDockingManager().GetDockSize(Frame().GetPaneHost(kPaneProperties), size, isWidth));
    EXPECT_EQ(size, 287);
    // The captions are the library's, not the stored layout's.
    EXPECT_EQ(Frame().GetDockingManager().GetPane(Frame().GetPaneHost(kPaneFolder)).caption, LoadResString(109));
    Stop();
}
