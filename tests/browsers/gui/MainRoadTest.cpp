// The main road with what exists of it: an archive with a password, a disk folder of two PNG files, a text file
// and a subfolder imported by the real import with the desktop's type names and thumbnails, the list showing it
// with the pictures' own thumbnails, closed and opened again with the password, and Previous and Next.
#include "AppTestEnvironment.h"
#include "BrowseTestTools.h"

#include <unistd.h>

#include "app/deposits/DepositQuestions.h"
#include "app/deposits/DepositRecords.h"
#include "app/deposits/DiskImport.h"
#include "app/deposits/gio/GioShellInfo.h"
#include "app/external/ExternalEdits.h"
#include "program/panes/BrowserPanes.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/FolderView.h"
#include "browsers/views/ListPictureDecoder.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/PasswordNormalize.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

// Nothing exists yet in the archive, so the import asks nothing; a question would fail the test.
struct NoQuestions : DepositQuestions {
    int ConfirmDepositReplace(std::u16string_view, const ReplaceSide&, const ReplaceSide&, bool&) override
    {
        ADD_FAILURE() << "deposit question";
        return kAnswerCancel;
    }
    int ConfirmFolderReplace(std::u16string_view, bool, bool&) override
    {
        ADD_FAILURE() << "folder question";
        return kAnswerCancel;
    }
    int Message(uint32_t id, const std::vector<std::u16string>&, long) override
    {
        ADD_FAILURE() << "message " << id;
        return kAnswerOk;
    }
    bool ChooseFolder(uint32_t, const std::string&, std::string&) override { return false; }
};

void WritePng(const std::filesystem::path& file, uint8_t red, uint8_t green, uint8_t blue)
{
    CPicture picture;
    ASSERT_TRUE(picture.Create(160, 120, 24));
    for (uint32_t y = 0; y < 120; ++y)
        for (uint32_t x = 0; x < 160; ++x) {
            uint8_t* pixel = picture.GetRow(y) + x * 3;
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
        }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(picture, kFormatPng, bytes));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

std::vector<std::u16string> RowNames(CDepositView& view)
{
    std::vector<std::u16string> names;
    for (size_t i = 0; i < view.Model().Count(); ++i) names.push_back(view.Model().At(i).name);
    return names;
}

}  // namespace

TEST_F(AppFixture, MainRoadImportBrowseReopenAndStep)
{
    UseExternalTools(std::make_unique<RecordingLauncher>(), std::make_unique<QuietPrompts>());
    ASSERT_TRUE(Start());
    // The program's name (here the test's) and " - " with no archive.
    EXPECT_TRUE(Frame().GetTitle().EndsWith(" - ")) << Frame().GetTitle();
    const std::filesystem::path base = ExternalBase().parent_path();
    const std::filesystem::path disk = base / "fixture";
    std::filesystem::create_directories(disk / "sub");
    WritePng(disk / "red.png", 200, 30, 30);
    WritePng(disk / "blue.png", 30, 30, 200);
    std::ofstream(disk / "notes.txt") << "plain notes";
    std::ofstream(disk / "sub" / "inner.txt") << "inner";

    ArchiveFileSystem& fs = App().GetArchive();
    const std::u16string archive = Utf8ToUtf16((base / "road.cxa").string());
    ASSERT_TRUE(fs.Create(archive, kDefaultArchiveSize));
    ASSERT_TRUE(fs.SetPassword(u"road password"));
    App().UpdateWindowTitle();
    EXPECT_TRUE(Frame().GetTitle().EndsWith("road.cxa[encrypted]"));

    std::unique_ptr<ShellInfo> shell = MakeGioShellInfo({}, (base / "thumbnail-cache").string());
    CDepositRecords records(*shell, [](uint16_t id, bool alpha) { return App().LoadBitmapImage(id, alpha); });
    NoQuestions questions;
    CDiskImport import(fs, records, questions);
    ASSERT_TRUE(import.ImportPaths({disk.string()}, std::u16string(u"\\")));
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    Pump();

    CDepositView& deposits = *GetDepositView(App());
    ASSERT_EQ(RowNames(deposits), (std::vector<std::u16string>{u"fixture"}));
    deposits.ActivateRow(0);
    Pump();
    const std::vector<std::u16string> rows = {u"sub", u"blue.png", u"notes.txt", u"red.png"};
    EXPECT_EQ(RowNames(deposits), rows);
    EXPECT_EQ(GetFolderView(App())->SelectedPath(), u"\\fixture\\");

    // The PNG rows carry their own pictures: the middle of the thumbnail has the file's colour.
    for (const auto& [name, red, blue] : {std::tuple{u"red.png", 200, 30}, std::tuple{u"blue.png", 30, 200}}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(fs.GetItemPicture(u"\\fixture\\" + std::u16string(name), false, bytes));
        wxBitmap thumbnail = DecodeListPicture(bytes, fs.thumbnailFormat, 64, 48);
        ASSERT_TRUE(thumbnail.IsOk());
        wxImage image = thumbnail.ConvertToImage();
        EXPECT_NEAR(image.GetRed(32, 24), red, 8);
        EXPECT_NEAR(image.GetBlue(32, 24), blue, 8);
    }

    // Closed: nothing of it stays on screen. Opened again with the password: the same rows.
    ASSERT_TRUE(fs.Close());
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    Pump();
    EXPECT_EQ(deposits.Model().Count(), 0u);
    EXPECT_EQ(GetFolderView(App())->GetCount(), 0u);
    ASSERT_TRUE(fs.Open(archive, NormalizePassword(u"road password")));
    ASSERT_TRUE(fs.SetCurrentFolder(u"\\fixture\\"));
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    Pump();
    EXPECT_EQ(RowNames(deposits), rows);

    // Previous and Next step through the deposits from the one opened; the folder row is stepped over.
    // The stepping order is what counts here: without the picture template pictures open outside too.
    App().m_pPictureTemplate = nullptr;
    deposits.ActivateRow(2);  // notes.txt
    App().OpenNextDeposit();
    App().OpenPreviousDeposit();
    Pump();
    std::vector<std::u16string> opened;
    for (const ExternalEdit& edit : App().ExternalEdits().Records()) opened.push_back(edit.archivePath);
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"\\fixture\\notes.txt", u"\\fixture\\red.png",
                                                   u"\\fixture\\blue.png"}));
    fs.Close();
    Stop();
}
