// The image commands in the running program, in both languages: a picture deposit opened as a tab, Rotate
// with a typed angle, Undo, Resample to half, Decrease Bpp to an optimised 8-bit palette, the Palette
// dialog's readout and a new colour for entry 0 through the toolkit's colour chooser, each through its dialog
// with real keys and clicks; the status bar follows every step, and Save and a fresh open keep the result.
// With COFRIX_SHOT_DIR set, each dialog is saved there as a picture.
#include "AppTestEnvironment.h"

#include <clocale>
#include <cmath>

#include <gtk/gtk.h>
#include <wx/aui/tabmdi.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/settings/AppSettings.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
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

// Step conditions on the dialog's controls.
std::function<bool(CResourceDialog&)> FieldIs(int id, const char* text)
{
    return [id, text](CResourceDialog& d) {
        auto* field = dynamic_cast<wxTextCtrl*>(d.GetDlgItem(id));
        return field && field->GetValue() == text;
    };
}
std::function<bool(CResourceDialog&)> Checked(int id)
{
    return [id](CResourceDialog& d) {
        wxWindow* control = d.GetDlgItem(id);
        if (auto* radio = dynamic_cast<wxRadioButton*>(control)) return radio->GetValue();
        auto* box = dynamic_cast<wxCheckBox*>(control);
        return box && box->GetValue();
    };
}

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

// wxColourDialog opens the toolkit's colour-selection dialog here (deprecated there); the test reads its pieces.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// The colour chooser that shows with the keyboard, if any (the toolkit's own window: the class library does
// not list it among its top-level windows).
GtkColorSelectionDialog* Chooser()
{
    GList* windows = gtk_window_list_toplevels();
    GtkColorSelectionDialog* found = nullptr;
    for (GList* i = windows; i != nullptr; i = i->next)
        if (GTK_IS_COLOR_SELECTION_DIALOG(i->data) && gtk_widget_get_mapped(GTK_WIDGET(i->data)) &&
            gtk_window_is_active(GTK_WINDOW(i->data)))
            found = GTK_COLOR_SELECTION_DIALOG(i->data);
    g_list_free(windows);
    return found;
}

// The chooser's text field that has the focus (its colour name once Alt+N went in).
GtkEntry* ChooserField()
{
    GtkColorSelectionDialog* chooser = Chooser();
    GtkWidget* focus = chooser ? gtk_window_get_focus(GTK_WINDOW(chooser)) : nullptr;
    return focus && GTK_IS_ENTRY(focus) ? GTK_ENTRY(focus) : nullptr;
}

bool ChooserColourIs(int red, int green, int blue)
{
    GtkColorSelectionDialog* chooser = Chooser();
    if (chooser == nullptr) return false;
    GdkRGBA c;
    gtk_color_selection_get_current_rgba(GTK_COLOR_SELECTION(gtk_color_selection_dialog_get_color_selection(chooser)), &c);
    return std::lround(c.red * 255) == red && std::lround(c.green * 255) == green && std::lround(c.blue * 255) == blue;
}

// The middle of the chooser's Select button on the screen ("_Select", in German "Aus_wählen", whose
// mnemonic the Value field's "_Wert" shares, so only the pointer reaches it the same way in both).
wxPoint SelectButtonOnScreen(CResourceDialog&)
{
    GtkColorSelectionDialog* chooser = Chooser();
    GtkWidget* button = nullptr;
    if (chooser) g_object_get(chooser, "ok-button", &button, nullptr);
    if (button == nullptr) return wxPoint(-1, -1);
    int x = 0, y = 0, left = 0, top = 0;
    gtk_widget_translate_coordinates(button, GTK_WIDGET(chooser), gtk_widget_get_allocated_width(button) / 2,
                                     gtk_widget_get_allocated_height(button) / 2, &x, &y);
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(chooser)), &left, &top);
    g_object_unref(button);
    return wxPoint(left + x, top + y);
}

G_GNUC_END_IGNORE_DEPRECATIONS

class ImageCommandsRealRun : public AppFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The toolkit's own dialogs speak the desktop's language, as they would for a German user.
        if (std::string(GetParam()) == "Germany") {
            m_messages = std::setlocale(LC_MESSAGES, nullptr);
            std::setlocale(LC_MESSAGES, "C.UTF-8");
            setenv("LANGUAGE", "de", 1);
        }
    }
    void TearDown() override
    {
        if (!m_messages.empty()) {
            unsetenv("LANGUAGE");
            std::setlocale(LC_MESSAGES, m_messages.c_str());
        }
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
    std::string m_messages;
    std::string StatusSize() { return Frame().GetProgressStatusBar()->GetStatusText(4).ToStdString(); }
    // Runs a command whose dialog the steps fill in, then waits for the worker.
    void RunDialog(CPelioDocument& document, int command, const std::vector<InputStep>& steps, const char* shot)
    {
        WithInput(steps, Shot(shot), [&] { return Command(command) ? 1 : 0; });
        for (const auto until = WaitDeadline(); document.Model().IsBusy() && InTime(until);) {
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

    RunDialog(*document, ID_CXIMAGE_ROTATE,
              {{IDC_ROTATE_ANGLE, "key ctrl+a"}, InputStep(0, "type 30").Until(FieldIs(IDC_ROTATE_ANGLE, "30")),
               {0, "key Return"}},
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
              {{IDC_RESAMPLE_FACTOR, "key ctrl+a"}, InputStep(0, "type 0.5").Until(FieldIs(IDC_RESAMPLE_FACTOR, "0.5")),
               {0, "key Return"}},
              "resample");
    EXPECT_EQ(StatusSize(), "(200x150x24)");

    RunDialog(*document, ID_CXIMAGE_DECREASEBPP,
              {InputStep(IDC_DECBPP_8, "").Until(Checked(IDC_DECBPP_8)),
               InputStep(IDC_DECBPP_OPTIMIZED, "").Until(Checked(IDC_DECBPP_OPTIMIZED)), {0, "key Return"}},
              "decbpp");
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

    // A double click on entry 0 opens the toolkit's colour chooser; its colour name (Alt+N) takes "#C83214",
    // Return shows it, a click on Select brings it back to the grid and OK applies it.
    const RgbQuad picked{20, 50, 200, entry.alpha};
    ASSERT_NE(entry, picked);
    const wxString pickedText = wxString::Format(" I : 0, RGBA : 200, 50, 20, %d", entry.alpha);
    wxString edited;
    RunDialog(*document, ID_VIEW_PALETTE,
              {InputStep::At(cell.left + 5, cell.top + 5, "click --repeat 2 --delay 80 1").Until([](CResourceDialog&) {
                   return Chooser() != nullptr;
               }),
               InputStep(0, "key alt+n").Until([](CResourceDialog&) { return ChooserField() != nullptr; }),
               InputStep(0, "key ctrl+a").Until([](CResourceDialog&) {
                   GtkEntry* field = ChooserField();
                   int from = 0, to = 0;
                   return field && gtk_editable_get_selection_bounds(GTK_EDITABLE(field), &from, &to) && from == 0 &&
                          to == gtk_entry_get_text_length(field);
               }),
               InputStep(0, "type '#C83214'").Until([](CResourceDialog&) {
                   GtkEntry* field = ChooserField();
                   return field && std::string(gtk_entry_get_text(field)) == "#C83214";
               }),
               InputStep(0, "key Return").Until([](CResourceDialog&) { return ChooserColourIs(200, 50, 20); }).Shot(Shot("chooser")),
               InputStep::OnScreen(SelectButtonOnScreen, "click 1").Until([](CResourceDialog& d) { return Chooser() == nullptr && HasKeyboard(d); }),
               InputStep::At(cell.left + 7, cell.top + 7, "").Until([&](CResourceDialog& d) {
                   edited = static_cast<DlgPalette&>(d).ReadoutText();
                   return edited == pickedText;
               }),
               {IDOK, ""}},
              "palette-edited");
    EXPECT_EQ(edited, pickedText);
    EXPECT_EQ(model.GetPicture()->Palette()[0], picked);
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
    EXPECT_EQ((std::vector<int>{stored.red, stored.green, stored.blue}), (std::vector<int>{200, 50, 20}));
    EXPECT_EQ(StatusSize(), "(200x150x8)");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ImageCommandsRealRun, ::testing::Values("English", "Germany"));

}  // namespace
