// The folder and deposit panes in the real frame, on a small archive made with the engine and told to the views
// by the broadcast, as opening an archive does: \Holiday (with Beach and three PNG photos), \Work, \readme.txt.
#pragma once

#include "AppTestEnvironment.h"
#include "BrowseTestTools.h"

#include <cstdlib>

#include "app/external/ExternalEdits.h"
#include "program/panes/BrowserPanes.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/FolderView.h"
#include "engine/base/WideString.h"
#include "engine/details/ItemDetails.h"
#include "engine/details/Thumbnail.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

// A PNG of one colour.
inline std::vector<uint8_t> Png(uint32_t width, uint32_t height, uint8_t red)
{
    CPicture picture;
    // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function that
    // returns void.
    EXPECT_TRUE(picture.Create(width, height, 24));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // 24 bits make three bytes a pixel, stored blue, green, red. The row is asked for by
            // number, so padding between rows does not matter here.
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
    // The launcher gets this vector's address in StartWithArchive. Opened() does not read it; it
    // goes by the application's edit records.
    std::vector<std::string> m_opened;

    // The application object outlives the test: its archive closes with the test.
    void TearDown() override
    {
        // Most tests have stopped the program already; one that left early through a failed ASSERT
        // is stopped here, before its archive closes.
        Stop();
        if (App().GetArchive().IsOpen()) App().GetArchive().Close();
        AppFixture::TearDown();
    }

    void StartWithArchive(const std::string& language = "English")
    {
        // Settings, launcher and prompts are in place before Start, so the frame comes up in the
        // wanted language and no real program is launched. A failed ASSERT in here leaves only
        // this function, and the test body still goes on.
        WriteConfig("[Options]\nUILanguage=" + language + "\n");
        UseExternalTools(std::make_unique<RecordingLauncher>(&m_opened), std::make_unique<QuietPrompts>());
        ASSERT_TRUE(Start());
        ArchiveFileSystem& fs = App().GetArchive();
        ASSERT_TRUE(fs.Create(Utf8ToUtf16((ExternalBase() / "browse.cxa").string()), kDefaultArchiveSize));
        // Tests count on this content: four folders with the root, and Holiday as row 0 of the
        // root's list.
        AddFolder(u"\\Holiday");
        AddFolder(u"\\Holiday\\Beach");
        AddFolder(u"\\Work");
        AddDeposit(u"\\readme.txt", std::string(300, 'r'), {});
        for (int i = 0; i < 3; ++i) {
            // The red value is 40, 100 or 160, so the three photos differ on screen.
            std::vector<uint8_t> picture = Png(64, 48, uint8_t(60 * i + 40));
            std::vector<uint8_t> thumbnail;
            ASSERT_TRUE(MakeThumbnail(picture.data(), picture.size(), kFormatPng, kThumbnailPng, thumbnail));
            AddDeposit(u"\\Holiday\\photo" + Utf8ToUtf16(std::to_string(i)) + u".png",
                       std::string(picture.begin(), picture.end()), thumbnail);
        }
        // Sent once the archive is complete, so the views fill from the finished content; Pump
        // lets them handle it before the test looks.
        App().BroadcastUpdate(nullptr, kHintArchiveChanged);
        Pump();
    }
    void AddFolder(std::u16string_view path)
    {
        DepositInfo info;
        info.attributes = 0x10;
        info.typeName = u"folder";
        // CreateFolder is given the path with a trailing separator and SetItemDetail without one,
        // so callers pass it without.
        ASSERT_TRUE(App().GetArchive().CreateFolder(std::u16string(path) + u"\\"));
        ASSERT_TRUE(App().GetArchive().SetItemDetail(path, info));
    }
    void AddDeposit(std::u16string_view path, const std::string& bytes, const std::vector<uint8_t>& thumbnail)
    {
        DepositInfo info;
        // The info only points into the caller's bytes and thumbnail, which live until the call
        // returns.
        info.data = reinterpret_cast<const uint8_t*>(bytes.data());
        info.size = bytes.size();
        info.attributes = 0x20;
        info.typeName = u"file";
        // Fixed times that grow with the size, so runs repeat exactly: the 300-byte readme gets
        // 1700000300.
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
    // Usable only while the panes exist, that is after a successful start; the pointer is not
    // checked.
    CFolderView& Folders() { return *GetFolderView(App()); }
    CDepositView& Deposits() { return *GetDepositView(App()); }
    std::vector<std::u16string> RowNames()
    {
        // Names in the model's current sort order, folders included, so a test can check sorting
        // with it.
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
        // The picture is cut out of the whole screen, so anything lying over the frame would be in
        // it; that is why the frame is raised first.
        wxRect r = Frame().GetScreenRect();
        std::string command = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                              "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage '" + folder + "/" +
                              name + ".png'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
};
