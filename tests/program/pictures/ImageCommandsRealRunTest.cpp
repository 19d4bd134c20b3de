// The image commands in the running program, in both languages: a picture deposit opened as a tab, Rotate
// with a typed angle, Undo, Resample to half, Decrease Bpp to an optimised 8-bit palette and the Palette
// dialog's readout, each through its dialog with real keys and clicks; the status bar follows every step, and
// Save and a fresh open keep the result. With COFRIX_SHOT_DIR set, each dialog is saved there as a picture.
#include "AppTestEnvironment.h"

#include <wx/aui/tabmdi.h>

#include "app/settings/AppSettings.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveLayout.h"
#include "engine/WideString.h"
#include "imaging/ImageOperation.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "pictures/dialogswx/DlgPalette.h"
#include "program/frame/ProgressStatusBar.h"
#include "program/pictures/PelioDocument.h"
#include "resources/resource.h"
#include "tests/pictures/dialogswx/DialogInput.h"

namespace {

const auto* const kWindowManager = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment);

CPicture Photo()
{
    CPicture picture;
    EXPECT_TRUE(picture.Create(400, 300, 24));
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 400; ++x)
            picture.SetPixelColor(x, y, RgbQuad{uint8_t(x * 7 / 11), uint8_t(y * 5 / 6), uint8_t((x + y) / 3), 255});
    return picture;
}

std::string SizeText(const CPicture& picture)
{
    return "(" + std::to_string(picture.GetWidth()) + "x" + std::to_string(picture.GetHeight()) + "x" +
           std::to_string(picture.GetBpp()) + ")";
}

class ImageCommandsRealRun : public AppFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        if (App().m_pArchive->IsOpen()) App().m_pArchive->Close();
        GetImageOperationParams() = ImageOperationParams{};
        AppFixture::TearDown();
    }
    std::string Shot(const char* name) const { return std::string("program-") + name + "-" + GetParam(); }
    static CPelioDocument* Open()
    {
        wxDocument* document = App().OpenDeposit(u"\\photo.png");
        Pump();
        return wxDynamicCast(document, CPelioDocument);
    }
    std::string StatusSize() { return Frame().GetProgressStatusBar()->GetStatusText(4).ToStdString(); }
    // Runs a command whose dialog the steps fill in, then waits for the worker.
    void RunDialog(CPelioDocument& document, int command, const std::vector<InputStep>& steps, const char* shot)
    {
        WithInput(steps, Shot(shot), [&] { return Command(command) ? 1 : 0; });
        for (int i = 0; i < 30000 && document.Model().IsBusy(); ++i) {
            Pump();
            wxMilliSleep(1);
        }
        ASSERT_FALSE(document.Model().IsBusy());
        Pump();
    }
};

TEST_P(ImageCommandsRealRun, RotateUndoResampleDecreaseBppAndPaletteThroughTheirDialogsThenSaveAndReopen)
{
    WriteConfig(std::string("[Options]\nUILanguage=") + GetParam() + "\n");
    ASSERT_TRUE(Start());
    ArchiveFileSystem& fs = App().GetArchive();
    ASSERT_TRUE(fs.Create(Utf8ToUtf16((m_configHome.parent_path() / "photos.cxa").string()), kMinArchiveSize));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(Photo(), kFormatPng, bytes));
    DepositInfo info;
    info.data = bytes.data();
    info.size = bytes.size();
    info.attributes = 0x20;
    info.name = u"photo.png";
    ASSERT_TRUE(fs.ReplaceDeposit(u"\\photo.png", info));
    App().Settings().m_bOpenInNewWnd = 0;
    // The rotation grows the canvas, so the status bar has a new size to show.
    GetImageOperationParams().rotateKeepSize = 0;

    CPelioDocument* document = Open();
    ASSERT_NE(document, nullptr);
    CPelioDoc& model = document->Model();
    ASSERT_NE(model.GetPicture(), nullptr);
    EXPECT_EQ(StatusSize(), "(400x300x24)");

    RunDialog(*document, ID_CXIMAGE_ROTATE, {{IDC_ROTATE_ANGLE, "key ctrl+a"}, {0, "type 30"}, {0, "key Return"}},
              "rotate");
    EXPECT_FLOAT_EQ(GetImageOperationParams().rotateAngle, 30.0f);
    CPicture rotated = Photo();
    ASSERT_TRUE(RunImageOperation(rotated, kOpRotate, GetImageOperationParams()).ok);
    EXPECT_GT(rotated.GetWidth(), 400u);
    EXPECT_EQ(model.GetPicture()->GetWidth(), rotated.GetWidth());
    EXPECT_EQ(model.GetPicture()->GetHeight(), rotated.GetHeight());
    EXPECT_EQ(StatusSize(), SizeText(rotated));

    ASSERT_TRUE(Command(ID_EDIT_UNDO));
    Pump();
    EXPECT_EQ(StatusSize(), "(400x300x24)");
    EXPECT_EQ(model.GetPicture()->GetPixelColor(7, 5), Photo().GetPixelColor(7, 5));

    RunDialog(*document, ID_CXIMAGE_RESAMPLE,
              {{IDC_RESAMPLE_FACTOR, "key ctrl+a"}, {0, "type 0.5"}, {0, "key Return"}}, "resample");
    EXPECT_EQ(StatusSize(), "(200x150x24)");

    RunDialog(*document, ID_CXIMAGE_DECREASEBPP,
              {{IDC_DECBPP_8, ""}, {IDC_DECBPP_OPTIMIZED, ""}, {0, "key Return"}}, "decbpp");
    EXPECT_EQ(StatusSize(), "(200x150x8)");
    ASSERT_TRUE(model.GetPicture()->IsIndexed());

    // The Palette dialog reads out entry 0 under the pointer; Escape leaves the palette as it was.
    const RgbQuad entry = model.GetPicture()->Palette()[0];
    const PaletteGrid::Rect cell = DlgPalette().grid.CellRect(0);
    wxString readout;
    RunDialog(*document, ID_VIEW_PALETTE,
              {InputStep::At(cell.left + 5, cell.top + 5, "click 1"),
               InputStep::At(cell.left + 6, cell.top + 6, "",
                             [&](CResourceDialog& d) { readout = static_cast<DlgPalette&>(d).ReadoutText(); }),
               {0, "key Escape"}},
              "palette");
    EXPECT_EQ(readout, wxString::Format(" I : 0, RGBA : %d, %d, %d, %d", entry.red, entry.green, entry.blue, entry.alpha));
    const RgbQuad after = model.GetPicture()->Palette()[0];
    EXPECT_EQ(after, entry);
    EXPECT_EQ(StatusSize(), "(200x150x8)");

    ASSERT_TRUE(Command(ID_FILE_SAVE));
    EXPECT_FALSE(document->IsModified());
    ASSERT_TRUE(document->Close());
    ASSERT_TRUE(document->DeleteAllViews());
    Pump();
    CPelioDocument* reopened = Open();
    ASSERT_NE(reopened, nullptr);
    const CPicture* picture = reopened->Model().GetPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(SizeText(*picture), "(200x150x8)");
    ASSERT_FALSE(picture->Palette().empty());
    const RgbQuad stored = picture->Palette()[0];
    EXPECT_EQ((std::vector<int>{stored.red, stored.green, stored.blue}), (std::vector<int>{after.red, after.green, after.blue}));
    EXPECT_EQ(StatusSize(), "(200x150x8)");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ImageCommandsRealRun, ::testing::Values("English", "Germany"));

}  // namespace
