// The folder and deposit panes in the real frame, on an archive made with the engine and told to the views by
// the broadcast, as opening an archive does.
#include "AppTestEnvironment.h"
#include "BrowseTestTools.h"

#include <cstdlib>

#include <wx/bookctrl.h>
#include <wx/propdlg.h>
#include <wx/treectrl.h>

#include "app/external/ExternalEdits.h"
#include "app/settings/AppSettings.h"
#include "browsers/panes/BrowserPanes.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositPropGenDlg.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/FolderView.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveLayout.h"
#include "engine/ItemDetails.h"
#include "engine/Thumbnail.h"
#include "engine/WideString.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

// A PNG of one colour.
std::vector<uint8_t> Png(uint32_t width, uint32_t height, uint8_t red)
{
    CPicture picture;
    EXPECT_TRUE(picture.Create(width, height, 24));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* pixel = picture.GetRow(y) + x * 3;
            pixel[0] = 40;
            pixel[1] = 90;
            pixel[2] = red;
        }
    std::vector<uint8_t> out;
    EXPECT_TRUE(EncodePicture(picture, kFormatPng, out));
    return out;
}

class BrowsePanesFixture : public AppFixture {
protected:
    std::vector<std::string> m_opened;

    // The application object outlives the test: its archive closes with the test.
    void TearDown() override
    {
        Stop();
        if (App().GetArchive().IsOpen()) App().GetArchive().Close();
        AppFixture::TearDown();
    }

    void StartWithArchive(const std::string& language = "English")
    {
        WriteConfig("[Options]\nUILanguage=" + language + "\n");
        UseExternalTools(std::make_unique<RecordingLauncher>(&m_opened), std::make_unique<QuietPrompts>());
        ASSERT_TRUE(Start());
        ArchiveFileSystem& fs = App().GetArchive();
        ASSERT_TRUE(fs.Create(Utf8ToUtf16((ExternalBase() / "browse.cxa").string()), kDefaultArchiveSize));
        AddFolder(u"\\Holiday");
        AddFolder(u"\\Holiday\\Beach");
        AddFolder(u"\\Work");
        AddDeposit(u"\\readme.txt", std::string(300, 'r'), {});
        for (int i = 0; i < 3; ++i) {
            std::vector<uint8_t> picture = Png(64, 48, uint8_t(60 * i + 40));
            std::vector<uint8_t> thumbnail;
            ASSERT_TRUE(MakeThumbnail(picture.data(), picture.size(), kFormatPng, kThumbnailPng, thumbnail));
            AddDeposit(u"\\Holiday\\photo" + Utf8ToUtf16(std::to_string(i)) + u".png",
                       std::string(picture.begin(), picture.end()), thumbnail);
        }
        App().BroadcastUpdate(nullptr, kHintArchiveChanged);
        Pump();
    }
    void AddFolder(std::u16string_view path)
    {
        DepositInfo info;
        info.attributes = 0x10;
        info.typeName = u"folder";
        ASSERT_TRUE(App().GetArchive().CreateFolder(std::u16string(path) + u"\\"));
        ASSERT_TRUE(App().GetArchive().SetItemDetail(path, info));
    }
    void AddDeposit(std::u16string_view path, const std::string& bytes, const std::vector<uint8_t>& thumbnail)
    {
        DepositInfo info;
        info.data = reinterpret_cast<const uint8_t*>(bytes.data());
        info.size = bytes.size();
        info.attributes = 0x20;
        info.typeName = u"file";
        info.lastWrite = info.creation = info.lastAccess = 1700000000 + bytes.size();
        info.thumbnail = thumbnail.empty() ? nullptr : thumbnail.data();
        info.thumbnailLength = uint32_t(thumbnail.size());
        ASSERT_TRUE(App().GetArchive().AddFileAt(path, info));
    }
    // The deposits opened in other programs, in order.
    std::vector<std::u16string> Opened()
    {
        std::vector<std::u16string> paths;
        for (const ExternalEdit& edit : App().ExternalEdits().Records()) paths.push_back(edit.archivePath);
        return paths;
    }
    CFolderView& Folders() { return *GetFolderView(App()); }
    CDepositView& Deposits() { return *GetDepositView(App()); }
    std::vector<std::u16string> RowNames()
    {
        std::vector<std::u16string> names;
        for (size_t i = 0; i < Deposits().Model().Count(); ++i) names.push_back(Deposits().Model().At(i).name);
        return names;
    }
    // With COFRIX_SCREENSHOTS set, the screen as a PNG in that folder.
    void Screenshot(const std::string& name)
    {
        const char* folder = std::getenv("COFRIX_SCREENSHOTS");
        if (!folder) return;
        Frame().Raise();
        // GTK draws only when its own events run.
        for (int i = 0; i < 30; ++i) {
            wxTheApp->Yield(true);
            Pump();
            wxMilliSleep(10);
        }
        wxRect r = Frame().GetScreenRect();
        std::string command = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                              "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage '" + folder + "/" +
                              name + ".png'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
};

}  // namespace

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
