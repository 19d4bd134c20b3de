// The folder and deposit panes in the real frame, on an archive made with the engine and told to the views by
// the broadcast, as opening an archive does.
#include "BrowsePanesFixture.h"

#include <cstdlib>

#include <wx/bookctrl.h>
#include <wx/propdlg.h>
#include <wx/treectrl.h>

#include "app/external/ExternalEdits.h"
#include "app/settings/AppSettings.h"
#include "program/panes/BrowserPanes.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositPropGenDlg.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/FolderView.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/base/WideString.h"
#include "engine/details/ItemDetails.h"
#include "engine/details/Thumbnail.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/RibbonCommandBar.h"
#include "resources/resource.h"

TEST_F(BrowsePanesFixture, OpenArchiveFillsTreeAndListAndClosedOneEmptiesThem)
{
    StartWithArchive();
    ASSERT_NE(GetFolderView(App()), nullptr);
    ASSERT_NE(GetDepositView(App()), nullptr);
    const FolderTreeModel& tree = Folders().Model();
    ASSERT_EQ(tree.Size(), 4u);
    EXPECT_EQ(Folders().GetCount(), 4u);
    EXPECT_EQ(Folders().SelectedPath(), u"\\");
    EXPECT_TRUE(Folders().IsBold(Folders().GetSelection()));
    EXPECT_EQ(RowNames(), (std::vector<std::u16string>{u"Holiday", u"Work", u"readme.txt"}));
    EXPECT_EQ(Deposits().DetailList()->GetItemCount(), 3);

    // The archive closes: no name of it stays on screen.
    App().GetArchive().Close();
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    Pump();
    EXPECT_EQ(Folders().GetCount(), 0u);
    EXPECT_EQ(Deposits().Model().Count(), 0u);
    EXPECT_EQ(Deposits().DetailList()->GetItemCount(), 0);
    Stop();
}

TEST_F(BrowsePanesFixture, ActivatingFoldersAndUpFollowTheCurrentFolder)
{
    StartWithArchive();
    Deposits().ActivateRow(0);  // Holiday
    Pump();
    EXPECT_EQ(App().GetArchive().currentFolder, u"\\Holiday\\");
    EXPECT_EQ(Folders().SelectedPath(), u"\\Holiday\\");
    EXPECT_EQ(RowNames(), (std::vector<std::u16string>{u"Beach", u"photo0.png", u"photo1.png", u"photo2.png"}));

    Folders().ActivateFolder(u"\\Work\\");
    Pump();
    EXPECT_TRUE(RowNames().empty());
    wxUpdateUIEvent up(ID_UPPER_FOLDER);
    ASSERT_TRUE(Deposits().GetEventHandler()->ProcessEventLocally(up));
    EXPECT_TRUE(up.GetEnabled());
    Deposits().GoUp();
    Pump();
    EXPECT_EQ(App().GetArchive().currentFolder, u"\\");
    wxUpdateUIEvent atRoot(ID_UPPER_FOLDER);
    Deposits().GetEventHandler()->ProcessEventLocally(atRoot);
    EXPECT_FALSE(atRoot.GetEnabled());
    Stop();
}

TEST_F(BrowsePanesFixture, ThumbnailsAreDecodedForVisibleRowsOnly)
{
    StartWithArchive();
    Deposits().ActivateRow(0);
    Pump();
    ASSERT_EQ(Deposits().Mode(), ListViewMode::kLargeThumb);
    CThumbnailList& thumbnails = *Deposits().ThumbnailList();
    thumbnails.QueueVisible();
    while (thumbnails.DecodePending(1000)) {}
    // Beach has no thumbnail of its own and keeps the placeholder; the three photos are decoded.
    EXPECT_EQ(thumbnails.CachedPictures(), 4u);
    EXPECT_GT(thumbnails.CachedBytes(), 3u * 64 * 48);
    Screenshot("browse-large-thumb");

    Deposits().SetMode(ListViewMode::kDetail);
    Pump();
    Screenshot("browse-detail");
    Stop();
}

TEST_F(BrowsePanesFixture, HeaderClicksSortAndPreviousNextStepByPath)
{
    StartWithArchive();
    Deposits().ActivateRow(0);
    Pump();
    Deposits().SetMode(ListViewMode::kDetail);
    Deposits().ClickColumn(ListColumn::kName);  // descending
    EXPECT_EQ(RowNames(), (std::vector<std::u16string>{u"photo2.png", u"photo1.png", u"photo0.png", u"Beach"}));

    // The stepping order is what counts here: without the picture template pictures open outside too.
    App().m_pPictureTemplate = nullptr;
    Deposits().ActivateRow(1);  // photo1.png opens outside
    Pump();
    EXPECT_EQ(Opened(), (std::vector<std::u16string>{u"\\Holiday\\photo1.png"}));
    // A sort moves the row; the next step still starts from photo1.png.
    Deposits().ClickColumn(ListColumn::kName);  // ascending: Beach, photo0, photo1, photo2
    App().OpenNextDeposit();
    Pump();
    // Deposits opened outside do not move the position (no picture document).
    App().OpenPreviousDeposit();
    Pump();
    EXPECT_EQ(Opened(), (std::vector<std::u16string>{u"\\Holiday\\photo1.png", u"\\Holiday\\photo2.png",
                                                     u"\\Holiday\\photo0.png"}));
    Stop();
}

// Previous and Next are offered only where there is a deposit to step to: not before the first deposit (a
// folder above it does not count) nor after the last.
TEST_F(BrowsePanesFixture, PreviousAndNextAreDisabledAtTheEndsOfTheList)
{
    StartWithArchive();
    Deposits().ActivateRow(0);  // Holiday: Beach, photo0, photo1, photo2
    Pump();
    App().m_pPictureTemplate = nullptr;  // the deposits open outside; the position moves all the same
    auto offered = [&](int id) { return QueryRibbonCommandState(&Frame(), id).enabled; };
    EXPECT_FALSE(offered(ID_PREV_DEPOSIT)) << "nothing opened yet";
    EXPECT_FALSE(offered(ID_NEXT_DEPOSIT)) << "nothing opened yet";
    struct Case {
        int row;
        bool previous, next;
    };
    for (const Case& c : {Case{1, false, true}, Case{2, true, true}, Case{3, true, false}}) {
        Deposits().ActivateRow(size_t(c.row));
        Pump();
        EXPECT_EQ(offered(ID_PREV_DEPOSIT), c.previous) << "row " << c.row;
        EXPECT_EQ(offered(ID_NEXT_DEPOSIT), c.next) << "row " << c.row;
    }
    Stop();
}

TEST_F(BrowsePanesFixture, RibbonCommandsReachTheFocusedViewInGerman)
{
    StartWithArchive("Germany");
    Deposits().ActivateRow(0);
    Pump();
    // The Detail header speaks the library's language.
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(Deposits().DetailList()->GetColumn(0, column));
    EXPECT_EQ(column.GetText(), LoadResString(102));

    // The ribbon's view-mode and sort commands go to the deposit list, the view worked in last.
    Deposits().ThumbnailList()->SetFocus();
    ASSERT_TRUE(Command(ID_VIEW_DETAILS));
    EXPECT_EQ(Deposits().Mode(), ListViewMode::kDetail);
    ASSERT_TRUE(Command(ID_SORT_BY_SIZE));
    EXPECT_EQ(Deposits().Model().Sorting().column, ListColumn::kSize);
    ASSERT_TRUE(Command(ID_EDIT_SELECT_ALL));
    EXPECT_EQ(Deposits().SelectedRows().size(), 4u);
    Screenshot("browse-detail-de");
    Deposits().SetMode(ListViewMode::kLargeThumb);
    Deposits().ThumbnailList()->QueueVisible();
    while (Deposits().ThumbnailList()->DecodePending(1000)) {}
    Screenshot("browse-large-thumb-de");

    // Properties of the selection: four entries, one of them a folder, so the type reads "variety".
    bool shown = false;
    CommandWithModal(ID_PROPERTIES, [&] {
        if (auto* sheet = FindModalDialog<wxPropertySheetDialog>()) {
            shown = true;
            auto* page = dynamic_cast<CDepositPropGenDlg*>(sheet->GetBookCtrl()->GetPage(0));
            EXPECT_NE(page, nullptr);
            if (page) {
                EXPECT_EQ(page->GetDlgItem(1002)->GetLabel(), LoadResString(206));
                EXPECT_EQ(page->GetDlgItem(1004)->GetLabel(), "\\Holiday");
            }
            sheet->EndModal(wxID_CANCEL);
        }
    });
    EXPECT_TRUE(shown);
    Stop();
}
