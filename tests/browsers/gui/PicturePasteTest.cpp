// Paste in a picture tab, through the real X clipboard: this program's copy comes back as the very picture,
// another program's PNG as that picture, each in a new untitled tab; a damaged or missing picture is said and
// opens nothing. Ctrl+V is sent as a user sends it (xdotool), under a window manager.
#include "DesktopPanesFixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <wx/clipbrd.h>
#include <wx/docview.h>

#include "app/settings/AppSettings.h"
#include "app/worker/WorkerHost.h"
#include "browsers/views/DepositDetailList.h"
#include "engine/base/WideString.h"
#include "imaging/PictureClipboardDump.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureSelection.h"
#include "pictures/viewwx/PictureClipboard.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/RibbonCommandBar.h"
#include "program/pictures/PelioDocument.h"
#include "resources/resource.h"

namespace {

class PicturePasteFixture : public DesktopPanesFixture {
protected:
    void TearDown() override
    {
        if (m_xclip > 0) {
            kill(m_xclip, SIGTERM);
            waitpid(m_xclip, nullptr, 0);
        }
        DesktopPanesFixture::TearDown();
    }
    // photo0.png open in a tab, holding `picture` as the copy's source.
    CPelioDocument* OpenHolding(const CPicture& picture)
    {
        App().Settings().m_bOpenInNewWnd = 1;
        auto* document = wxDynamicCast(App().OpenDeposit(u"\\Holiday\\photo0.png"), CPelioDocument);
        if (!document) return nullptr;
        document->Model().AttachPicture(std::make_unique<CPicture>(picture), u"\\Holiday\\photo0.png", u"photo0.png");
        document->UpdateAllViews();
        Pump();
        return document;
    }
    static wxWindow* TabOf(wxDocument* document) { return document->GetFirstView()->GetFrame(); }
    static std::vector<CPelioDocument*> Pictures()
    {
        std::vector<CPelioDocument*> pictures;
        for (wxDocument* document : App().GetDocManager()->GetDocumentsVector())
            if (auto* picture = wxDynamicCast(document, CPelioDocument)) pictures.push_back(picture);
        return pictures;
    }
    bool PasteEnabled() { return QueryRibbonCommandState(&Frame(), ID_EDIT_PASTE).enabled; }
    // The clipboard's owner is another process for as long as the test runs.
    void OfferPngFromAnotherProgram(const std::filesystem::path& png)
    {
        char name[] = "xclip", selection[] = "-selection", clipboard[] = "clipboard", target[] = "-t",
             type[] = "image/png", input[] = "-i", quiet[] = "-quiet";
        std::string file = png.string();
        char* argv[] = {name, selection, clipboard, target, type, input, file.data(), quiet, nullptr};
        ASSERT_EQ(posix_spawnp(&m_xclip, "xclip", nullptr, nullptr, argv, environ), 0);
    }

    // Pasted pictures ask to be saved when they close; the test is done with them.
    void Finish()
    {
        for (CPelioDocument* document : Pictures()) document->Modify(false);
        Stop();
    }

    pid_t m_xclip = 0;
};

void ExpectSamePicture(const CPicture& back, const CPicture& picture, const char* name)
{
    ASSERT_EQ(back.GetBpp(), picture.GetBpp()) << name;
    ASSERT_EQ(back.GetWidth(), picture.GetWidth()) << name;
    ASSERT_EQ(back.GetHeight(), picture.GetHeight()) << name;
    EXPECT_EQ(back.Palette(), picture.Palette()) << name;
    EXPECT_EQ(back.GetTransparentIndex(), picture.GetTransparentIndex()) << name;
    for (uint32_t y = 0; y < picture.GetHeight(); ++y)
        for (uint32_t x = 0; x < picture.GetWidth(); ++x) {
            ASSERT_EQ(back.GetPixelColor(x, y), picture.GetPixelColor(x, y)) << name << " at " << x << "," << y;
            if (picture.IsIndexed()) { ASSERT_EQ(back.GetPixelIndex(x, y), picture.GetPixelIndex(x, y)) << name; }
        }
}

// A copy of the whole picture in its tab pasted there by Ctrl+V: a new untitled picture, modified (it is in no
// deposit yet), the very picture at every depth; the source tab and its undo steps are as they were. With a
// picture open, Ctrl+C and Ctrl+V in the deposit list still copy a deposit there.
TEST_F(PicturePasteFixture, CtrlVInAPictureTabPastesTheCopyAsAnExactNewPicture)
{
    ASSERT_NO_FATAL_FAILURE(StartInHoliday(ListViewMode::kDetail));
    const struct {
        const char* name;
        uint32_t bpp;
        int transparent;
    } cases[] = {{"8 bpp with a transparent index", 8, 5}, {"32 bpp alpha", 32, -1}, {"1 bpp", 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPicture picture;
        ASSERT_TRUE(picture.Create(19, 11, c.bpp));
        for (size_t i = 0; i < picture.GetBitsSize(); ++i) picture.GetBits()[i] = uint8_t(i * 37 + 11);
        for (size_t i = 0; i < picture.Palette().size(); ++i)
            picture.Palette()[i] = RgbQuad{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7), uint8_t(i == 3 ? 60 : 255)};
        picture.SetTransparentIndex(c.transparent);
        CPelioDocument* source = OpenHolding(picture);
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(SelectionAddRect(*source->Model().GetPicture(), PictureBox{0, 0, 18, 10}));
        TabOf(source)->SetFocus();
        Settle();
        ASSERT_TRUE(Command(ID_EDIT_COPY));
        ASSERT_TRUE(PumpUntil([&] { return PasteEnabled(); }, 5)) << "Paste is not offered for the copied picture";

        const size_t before = Pictures().size();
        // The keyboard goes to the picture's window through the window manager, as a click into it sends it.
        const wxPoint inside = TabOf(source)->ClientToScreen(wxPoint(5, 5));
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(inside.x) + " " + std::to_string(inside.y) +
                            " sleep 0.2 key ctrl+v"));
        ASSERT_TRUE(PumpUntil([&] { return Pictures().size() == before + 1; }, 5)) << "Ctrl+V opened no picture";
        CPelioDocument* pasted = Pictures().back();
        ASSERT_NE(pasted, source);
        EXPECT_TRUE(pasted->Model().GetDepositPath().empty());
        EXPECT_TRUE(pasted->IsModified());
        EXPECT_EQ(pasted->Model().GetUndoLevel(), 0);
        ASSERT_NE(pasted->Model().GetPicture(), nullptr);
        ExpectSamePicture(*pasted->Model().GetPicture(), picture, c.name);
        EXPECT_FALSE(source->IsModified());
        EXPECT_EQ(source->Model().GetUndoLevel(), 0);
        EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
        for (CPelioDocument* document : {pasted, source}) {
            document->Modify(false);
            App().GetDocManager()->CloseDocument(document, true);
        }
        Pump();
    }

    CPicture any;
    ASSERT_TRUE(any.Create(4, 4, 24));
    ASSERT_NE(OpenHolding(any), nullptr);
    Deposits().SelectRow(Deposits().Model().Find(u"photo1.png"));
    Deposits().DetailList()->SetFocus();
    Settle();
    const size_t pictures = Pictures().size();
    ASSERT_TRUE(PressKeys("ctrl+c ctrl+v"));
    const std::u16string copy = u"\\Holiday\\" + FromWx(LoadResString(IDS_COPY)) + u" photo1.png";
    EXPECT_TRUE(PumpUntil([&] { return !App().Worker().IsBusy() && App().GetArchive().Exists(copy, 0); }, 10));
    EXPECT_EQ(Pictures().size(), pictures);
    Finish();
}

// A PNG that ImageMagick wrote, offered by another program as image/png: Paste in the picture tab opens it as
// the picture ImageMagick reads, alpha and all, in a picture that Save As writes as PNG.
TEST_F(PicturePasteFixture, AnotherProgramsPngPastesAsThatPicture)
{
    if (std::system("command -v xclip > /dev/null && command -v convert > /dev/null") != 0)
        GTEST_SKIP() << "xclip or ImageMagick is not installed";
    ASSERT_NO_FATAL_FAILURE(StartInHoliday());
    const std::filesystem::path png = ExternalBase() / "offered.png";
    const std::string draw = "convert -size 9x6 xc:'rgba(10,200,30,0.5)' -fill 'rgba(250,20,90,1)' -draw 'point 2,1' "
                             "-fill 'rgba(0,0,255,0)' -draw 'point 7,4' PNG32:'" + png.string() + "'";
    ASSERT_EQ(std::system(draw.c_str()), 0);
    // What ImageMagick itself reads from the file, as 8-bit RGBA rows from the top.
    std::vector<uint8_t> rgba(9 * 6 * 4);
    FILE* pipe = popen(("convert '" + png.string() + "' -depth 8 rgba:-").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const size_t read = fread(rgba.data(), 1, rgba.size(), pipe);
    pclose(pipe);
    ASSERT_EQ(read, rgba.size());

    CPicture any;
    ASSERT_TRUE(any.Create(4, 4, 24));
    CPelioDocument* source = OpenHolding(any);
    ASSERT_NE(source, nullptr);
    TabOf(source)->SetFocus();
    ASSERT_NO_FATAL_FAILURE(OfferPngFromAnotherProgram(png));
    ASSERT_TRUE(PumpUntil([&] { return PasteEnabled(); }, 10)) << "Paste is not offered for another program's PNG";
    const size_t before = Pictures().size();
    ASSERT_TRUE(Command(ID_EDIT_PASTE));
    ASSERT_TRUE(PumpUntil([&] { return Pictures().size() == before + 1; }, 10));
    const CPicture* pasted = Pictures().back()->Model().GetPicture();
    ASSERT_NE(pasted, nullptr);
    ASSERT_EQ(pasted->GetWidth(), 9u);
    ASSERT_EQ(pasted->GetHeight(), 6u);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 9; ++x) {
            const uint8_t* p = &rgba[(y * 9 + x) * 4];
            const RgbQuad c = pasted->GetPixelColor(x, y);
            ASSERT_EQ((std::vector<int>{c.red, c.green, c.blue, c.alpha}), (std::vector<int>{p[0], p[1], p[2], p[3]}))
                << "at " << x << "," << y;
        }
    EXPECT_EQ(pasted->GetType(), kFormatPng);
    EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages().front().utf8_string();
    Finish();
}

// A clipboard whose private picture is cut short (beside a good bitmap), or that holds only text: Paste says
// why and opens nothing; for the text it is not offered at all.
TEST_F(PicturePasteFixture, DamagedOrMissingPictureIsSaidAndOpensNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartInHoliday());
    CPicture picture;
    ASSERT_TRUE(picture.Create(6, 4, 32));
    for (size_t i = 0; i < picture.GetBitsSize(); ++i) picture.GetBits()[i] = uint8_t(i * 13);
    std::vector<uint8_t> dump = DumpPictureForClipboard(picture);
    ASSERT_GT(dump.size(), 100u);
    dump.resize(dump.size() - 7);
    CPelioDocument* source = OpenHolding(picture);
    ASSERT_NE(source, nullptr);
    const struct {
        const char* clipboard;
        std::function<wxDataObject*()> data;
        bool offered;
        int message;
    } cases[] = {
        {"a dump cut short beside its bitmap", [&]() -> wxDataObject* {
             auto* both = new wxDataObjectComposite;
             both->Add(new wxBitmapDataObject(wxBitmap(wxImage(6, 4))), true);
             auto* own = new CWipedDataObject(wxDataFormat(kPictureClipboardFormat));
             own->SetData(dump.size(), dump.data());
             both->Add(own);
             return both;
         }, true, IDS_PICTURE_PASTE_DAMAGED},
        {"text only", [] { return new wxTextDataObject("no picture"); }, false, IDS_PICTURE_PASTE_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        {
            wxClipboardLocker locker;
            ASSERT_FALSE(!locker);
            ASSERT_TRUE(wxTheClipboard->SetData(c.data()));
        }
        TabOf(source)->SetFocus();
        // The watch asks the clipboard again after its interval.
        Settle(800);
        EXPECT_TRUE(PumpUntil([&] { return PasteEnabled() == c.offered; }, 5));
        const size_t before = Pictures().size(), messages = m_prompt->Messages().size();
        // The key reaches the handler whatever the ribbon shows.
        ASSERT_TRUE(Command(ID_EDIT_PASTE));
        Settle();
        EXPECT_EQ(Pictures().size(), before);
        ASSERT_EQ(m_prompt->Messages().size(), messages + 1);
        EXPECT_EQ(m_prompt->Messages().back(), LoadResString(c.message));
        EXPECT_FALSE(source->IsModified());
    }
    Finish();
}

}  // namespace
