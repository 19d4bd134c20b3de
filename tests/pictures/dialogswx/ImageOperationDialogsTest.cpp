// The operation dialogs and the palette dialog on both libraries, with real keys and clicks (xdotool).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "pictures/dialogswx/DlgPalette.h"
#include "pictures/dialogswx/ImageOperationDialogs.h"
#include "platform/LanguageLibrary.h"
#include "platform/wx/ResourceText.h"
#include "tests/app/support/WxLibraryEnvironment.h"
#include "tests/pictures/dialogswx/DialogInput.h"
#include "resources/resource.h"

namespace {
// Initialising these constants registers the environments before main runs the tests. GoogleTest
// owns the objects, sets them up in this order and tears them down in reverse, so the toolkit is
// there before the window manager and outlasts it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WxLibraryEnvironment);
const auto* const kWindowManager = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment);

// One message a dialog raised. The arguments are kept so that a test can format the full text as
// well as compare the id.
struct Shown {
  uint32_t id;
  std::vector<MessageArg> args;
};

// Runs each test with the language library named by the parameter and records the dialogs'
// messages in shown_ instead of opening message windows. No message window takes the keyboard that
// way, so the next input step still reaches the dialog.
class ImageDialogsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so no dialog is built on a
    // library that did not load.
    ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, GetParam(), error)) << error;
    message_ = [this](uint32_t id, const std::vector<MessageArg>& args, wxWindow*) { shown_.push_back({id, args}); };
  }
  // The loaded library outlives the fixture, so the English one is put back for whatever test runs
  // next.
  void TearDown() override {
    std::string error;
    LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error);
  }
  // Cuts the language out of the file name, so "cofrixDEU.dll" gives "rotate-DEU" and the two runs
  // do not overwrite each other's screenshot. It relies on the six letters before the language.
  std::string Shot(const char* name) const { return std::string(name) + "-" + std::string(GetParam()).substr(6, 3); }
  // Ids in the order they were raised, repeats included, so a comparison also fails on a message
  // too many.
  std::vector<uint32_t> ShownIds() const {
    std::vector<uint32_t> ids;
    for (const Shown& s : shown_) ids.push_back(s.id);
    return ids;
  }

  DialogMessage message_;
  std::vector<Shown> shown_;
};

wxString Text(CResourceDialog& d, int id) { return d.GetDlgItemText(id); }
// The cast is unchecked: the id must belong to a radio button that exists in this dialog.
bool Radio(CResourceDialog& d, int id) { return static_cast<wxRadioButton*>(d.GetDlgItem(id))->GetValue(); }

// Only 24-bit pictures get pixels; for other depths the content is what Create left. The channels
// follow x, y and x ^ y cut to 8 bits, so column 300 has blue 44, and the lightness varies enough
// for the threshold test to measure.
CPicture Picture(uint32_t width, uint32_t height, uint32_t bpp = 24) {
  CPicture picture;
  EXPECT_TRUE(picture.Create(width, height, bpp));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      if (bpp == 24) picture.SetPixelColor(x, y, RgbQuad{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
  return picture;
}

}  // namespace

// Each test below runs once per library, so its expectations must hold in both languages.
INSTANTIATE_TEST_SUITE_P(Languages, ImageDialogsTest, ::testing::Values("cofrixENU.dll", "cofrixDEU.dll"));

TEST_P(ImageDialogsTest, RotateTakesATypedAngleAndFillsItsListsInBothLibraries) {
  DlgRotate dialog;
  dialog.SetMessage(message_);
  dialog.interpolation = -1;  // as a library without list data left it: the default is selected
  dialog.overflow = 1;
  dialog.keepSize = 0;
  dialog.angle = 12.345f;
  // The first step clicks into the field and selects its text, so the typing replaces the old
  // angle. Steps with control 0 do not click and go to whatever has the focus.
  const int result = WithInput({{IDC_ROTATE_ANGLE, "key ctrl+a"}, {0, "type 30.5"}, {0, "key Return"}}, Shot("rotate"),
                               [&] { return dialog.DoModal(); });
  ASSERT_EQ(result, IDOK);
  EXPECT_FLOAT_EQ(dialog.angle, 30.5f);
  // The -1 became the list's default index 1, while the valid overflow index 1 was left alone.
  EXPECT_EQ(dialog.interpolation, 1);
  EXPECT_EQ(dialog.overflow, 1);
  EXPECT_EQ(dialog.keepSize, 0);
  auto* interpolation = static_cast<wxChoice*>(dialog.GetDlgItem(IDC_ROTATE_INTERPOLATION));
  auto* overflow = static_cast<wxChoice*>(dialog.GetDlgItem(IDC_ROTATE_OVERFLOW));
  // The counts are asserted first because the last overflow entry is read by its index, 6.
  ASSERT_EQ(interpolation->GetCount(), 7u);
  ASSERT_EQ(overflow->GetCount(), 7u);
  EXPECT_FALSE(overflow->GetString(6).empty());
  // The cast to a reference throws if the OK button is of another class, which fails the test too.
  EXPECT_TRUE(dynamic_cast<CxTargetButton&>(*dialog.GetDlgItem(IDOK)).HasIcon());
  EXPECT_TRUE(shown_.empty());

  // A text that is not a number shows the standard message and keeps the dialog open; Escape then cancels.
  DlgRotate again;
  again.SetMessage(message_);
  // Return must leave the dialog open for Escape to end it; had Return closed it, the result would
  // be IDOK and not IDCANCEL.
  const int cancelled = WithInput({{IDC_ROTATE_ANGLE, "key ctrl+a"}, {0, "type abc"}, {0, "key Return"}, {0, "key Escape"}},
                                  "", [&] { return again.DoModal(); });
  EXPECT_EQ(cancelled, IDCANCEL);
  EXPECT_EQ(ShownIds(), std::vector<uint32_t>{IDS_PARSE_NUMBER});
}

TEST_P(ImageDialogsTest, ResampleKeepsTheRatioWhileTypingAndFollowsTheFactor) {
  const CPicture picture = Picture(400, 300);
  ImageOperationParams params;
  // The dialog starts in factor mode on purpose, so that typing a width has to switch it to sizes.
  params.resampleByFactor = 1, params.resampleFactor = 2.0f, params.resampleWidth = 100, params.resampleKeepRatio = 1;
  DlgResample dialog;
  dialog.SetMessage(message_);
  dialog.fields = ResampleFieldsFor(params, 400, 300);
  wxString heightWhileTyping;
  bool pixelModeWhileTyping = false;
  // A probe runs on the UI thread before the keys of its own step. Attached to the Return step, it
  // sees the fields after the typing and before OK reads them.
  auto probe = [&](CResourceDialog& d) {
    heightWhileTyping = Text(d, IDC_RESAMPLE_HEIGHT);
    pixelModeWhileTyping = Radio(d, IDC_RESAMPLE_BY_SIZE);
  };
  const int result = WithInput({{IDC_RESAMPLE_WIDTH, "key ctrl+a"}, {0, "type 1000"}, {0, "key Return", probe}},
                               Shot("resample"), [&] { return dialog.DoModal(); });
  ASSERT_EQ(result, IDOK);
  // 1000 / (400 / 300) = 750, filled in while the width was being typed.
  EXPECT_EQ(heightWhileTyping, "750");
  EXPECT_TRUE(pixelModeWhileTyping);
  EXPECT_EQ(dialog.fields.newWidth, 1000u);
  EXPECT_EQ(dialog.fields.newHeight, 750u);
  EXPECT_EQ(dialog.fields.byFactor, 0);
  ASSERT_EQ(static_cast<wxChoice*>(dialog.GetDlgItem(IDC_RESAMPLE_INTERPOLATION))->GetCount(), 8u);

  // The handler: "1.50" then BackSpace twice leaves "1.": the sizes stay those of 1.5 while it is typed,
  // and OK takes the factor 1.
  params.resampleByFactor = 1, params.resampleKeepRatio = 0, params.resampleInterpolation = 255;
  wxString widthWhileTyping;
  bool factorModeWhileTyping = false;
  auto factorProbe = [&](CResourceDialog& d) {
    widthWhileTyping = Text(d, IDC_RESAMPLE_WIDTH);
    factorModeWhileTyping = Radio(d, IDC_RESAMPLE_BY_FACTOR);
  };
  // Typing 77 as the width moves the dialog to size mode first, so the factor field has to win the
  // mode back. The result of RunOperationDialog is cast because WithInput passes an int through.
  const int ok = WithInput({{IDC_RESAMPLE_WIDTH, "key ctrl+a"}, {0, "type 77"}, {IDC_RESAMPLE_FACTOR, "key ctrl+a"},
                            {0, "type 1.50"}, {0, "key BackSpace BackSpace"}, {0, "key Return", factorProbe}},
                           "", [&] { return int(RunOperationDialog(ID_CXIMAGE_RESAMPLE, picture, params, nullptr, message_)); });
  ASSERT_EQ(ok, 1);
  // 400 * 1.5 = 600, still shown although the field now holds the unfinished "1.".
  EXPECT_EQ(widthWhileTyping, "600");
  EXPECT_TRUE(factorModeWhileTyping);
  EXPECT_EQ(params.resampleByFactor, 1);
  // On OK the unfinished text is read as 1, so the stored sizes are the picture's own and no
  // longer the 600 x 450 of factor 1.5.
  EXPECT_EQ(params.resampleWidth, 400);
  EXPECT_EQ(params.resampleHeight, 300);
  EXPECT_EQ(params.resampleInterpolation, 2);  // a bad index came back as the default
}

TEST_P(ImageDialogsTest, ThresholdRefusesALevelOutsideItsRangeAndShowsTheMeasuredLevels) {
  const CPicture picture = Picture(64, 48);
  ImageOperationParams params;
  ThresholdValues values;
  // The expected levels are computed from the same picture as the dialog gets, so the test checks
  // what is displayed and not the measuring itself.
  ASSERT_TRUE(ComputeThresholdValues(picture, values));
  wxString mean, optimal;
  auto look = [&](CResourceDialog& d) {
    mean = Text(d, IDC_THRESHOLD_MEAN);
    optimal = Text(d, IDC_THRESHOLD_OPTIMAL);
  };
  // Return on 300 is refused and the dialog stays open, so the second half can click into the
  // field again and replace the text with 90.
  const int ok = WithInput({{IDC_THRESHOLD_LEVEL, "key ctrl+a", look}, {0, "type 300"}, {0, "key Return"},
                            {IDC_THRESHOLD_LEVEL, "key ctrl+a"}, {0, "type 90"}, {0, "key Return"}},
                           Shot("threshold"), [&] { return int(RunOperationDialog(ID_CXIMAGE_THRESHOLD, picture, params, nullptr, message_)); });
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(params.thresholdLevel, 90);
  // Asserted before the first entry is read; a single message also shows that 90 was accepted
  // silently.
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].id, uint32_t(IDS_PARSE_INT_RANGE));
  // The mean is shown capped at 255, so the expectation applies the same cap.
  EXPECT_EQ(mean, wxString::Format("%u", std::min<uint32_t>(values.meanLightness, 255)));
  EXPECT_EQ(optimal, wxString::Format("%d", values.optimalLevel));
}

TEST_P(ImageDialogsTest, ExpandSidesSelectTheirModeAndASmallerCanvasIsRefused) {
  const CPicture picture = Picture(400, 300);
  ImageOperationParams params;  // new dimension 800 x 600, sides 20/20/10/10
  bool sidesChosen = false;
  auto look = [&](CResourceDialog& d) { sidesChosen = Radio(d, IDC_EXPAND_BY_SIDES); };
  // The dialog opens on the new dimension, and only typing into a side field selects the sides
  // mode that the look before Return finds.
  int ok = WithInput({{IDC_EXPAND_LEFT, "key ctrl+a"}, {0, "type 25"}, {0, "key Return", look}}, Shot("expand"),
                     [&] { return int(RunOperationDialog(ID_CXIMAGE_CANVASSIZE, picture, params, nullptr, message_)); });
  ASSERT_EQ(ok, 1);
  EXPECT_TRUE(sidesChosen);
  EXPECT_EQ(params.expandBySides, 1);
  EXPECT_EQ(params.expandLeft, 25);
  CanvasSides sides;
  ASSERT_TRUE(ComputeCanvasSides(params, 400, 300, sides));
  // 400 + 25 typed on the left + 20 left at its default on the right = 445.
  EXPECT_EQ(400 + sides.left + sides.right, 445);

  // A width typed below the picture's: the mode goes back to new dimension and OK says the canvas is too small.
  ok = WithInput({{IDC_EXPAND_WIDTH, "key ctrl+a"}, {0, "type 399"}, {0, "key Return"}}, "",
                 [&] { return int(RunOperationDialog(ID_CXIMAGE_CANVASSIZE, picture, params, nullptr, message_)); });
  // The call reports failure, yet the typed values are stored, unlike after an Escape.
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(params.expandBySides, 0);
  EXPECT_EQ(params.expandWidth, 399);  // kept for the next time
  // shown_ was not cleared between the two runs, so this also proves that the first one raised
  // nothing.
  EXPECT_EQ(ShownIds(), std::vector<uint32_t>{IDS_CANVAS_TOO_SMALL});
}

TEST_P(ImageDialogsTest, DecreaseBppClampsTheTypedColoursAndIncreaseBppFallsBackTo24) {
  const CPicture picture = Picture(40, 30);
  ImageOperationParams params;
  params.decreaseBits = 8, params.decreaseLimitColors = 1, params.decreaseMaxColors = 200;
  // 300 is above the limit of 256: one message, the value is pulled to 256 and the dialog closes
  // as accepted.
  int ok = WithInput({{IDC_DECBPP_MAX_COLORS, "key ctrl+a"}, {0, "type 300"}, {0, "key Return"}}, Shot("decbpp"),
                     [&] { return int(RunOperationDialog(ID_CXIMAGE_DECREASEBPP, picture, params, nullptr, message_)); });
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(params.decreaseMaxColors, 256);
  EXPECT_EQ(params.decreaseBits, 8);
  ASSERT_EQ(ShownIds(), std::vector<uint32_t>{IDS_PARSE_INT_RANGE});
  const wxString text = FormatResString(shown_[0].id, shown_[0].args);
  // The blanks around the 2 keep it from being found inside 256. Only the numbers are looked for,
  // since the wording differs between the libraries.
  EXPECT_TRUE(text.Contains(" 2 ") && text.Contains(" 256")) << text;

  // 1 colour: the message twice and the dialog stays; Escape leaves the values as they were.
  shown_.clear();
  // A copy is needed because the dialog works on params itself; it holds the 256 accepted in the
  // first run.
  const ImageOperationParams before = params;
  ok = WithInput({{IDC_DECBPP_MAX_COLORS, "key ctrl+a"}, {0, "type 1"}, {0, "key Return"}, {0, "key Escape"}}, "",
                 [&] { return int(RunOperationDialog(ID_CXIMAGE_DECREASEBPP, picture, params, nullptr, message_)); });
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{IDS_PARSE_INT_RANGE, IDS_PARSE_INT_RANGE}));
  EXPECT_EQ(params.decreaseMaxColors, before.decreaseMaxColors);

  params.increaseBits = 16;  // no radio of its own
  bool checked24 = false;
  // The only step clicks nothing: the look reads the preselected button, then Return accepts it,
  // which turns the stored 16 into 24.
  ok = WithInput({{0, "key Return", [&](CResourceDialog& d) { checked24 = Radio(d, IDC_INCBPP_24); }}}, Shot("incbpp"),
                 [&] { return int(RunOperationDialog(ID_CXIMAGE_INCREASEBPP, picture, params, nullptr, message_)); });
  ASSERT_EQ(ok, 1);
  EXPECT_TRUE(checked24);
  EXPECT_EQ(params.increaseBits, 24);
}

TEST_P(ImageDialogsTest, PaletteDialogReadsOutEditsLoadsAndSaves) {
  // mkdtemp writes the final name over the X letters, so this has to be a writable array.
  char folder[] = "/tmp/palettedialog-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // Removes the folder on every way out, including a failed ASSERT that returns early. It is
  // declared after the array it points into and so is destroyed before it.
  struct Removed {
    const char* path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{folder};
  const std::string jasc = std::string(folder) + "/two.pal";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // dialog loads it.
  std::ofstream(jasc) << "JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 6\r\n";

  DlgPalette dialog;
  dialog.SetMessage(message_);
  dialog.palette.assign(32, RgbQuad{0, 0, 0, 255});
  dialog.palette[0] = RgbQuad{0, 0, 255, 0};  // pure red, alpha 0
  // Handed out in order, one for each prompt: the Load, the Save that must fail, the Save that
  // works. The order has to match the clicks below.
  std::vector<std::string> prompts = {jasc, "/nonexistent-folder/out.pal", std::string(folder) + "/saved.pal"};
  size_t prompt = 0;
  // Once the paths are used up the prompt answers false, as if it had been cancelled.
  dialog.SetFilePrompt([&](bool, std::string& path) { return prompt < prompts.size() ? (path = prompts[prompt++], true) : false; });
  dialog.SetColourPrompt([](uint32_t& colour) { return colour = 0xFF0080, true; });  // RGB(128, 0, 255)
  wxString readout;
  auto look = [&](CResourceDialog&) { readout = dialog.ReadoutText(); };
  // Entry 0's cell is the grid's first; Load, Save to a folder that does not exist, Save, then OK.
  const PaletteGrid::Rect cell = dialog.grid.CellRect(0);
  // Entry 17 lies in row 1, column 1, because a row holds 16 entries: 17 = 16 + 1.
  const PaletteGrid::Rect cell17 = dialog.grid.CellRect(17);
  // The first two steps only move the pointer, one pixel apart, over entry 0. The look belongs to
  // the Load step and runs before its click, while the pointer is still on that entry and the
  // palette unchanged. Edit alpha is switched on before the double-click, so the picked colour
  // goes to the alpha.
  const int result = WithInput({InputStep::At(cell.left + 5, cell.top + 5, ""),
                                InputStep::At(cell.left + 6, cell.top + 6, ""),
                                {IDC_PALETTE_LOAD, "", look},
                                {IDC_PALETTE_SAVE, ""},
                                {IDC_PALETTE_SAVE, ""},
                                {IDC_PALETTE_EDIT_ALPHA, ""},
                                InputStep::At(cell17.right, cell17.bottom, "click --repeat 2 --delay 60 1"),
                                {IDC_PALETTE_NEAREST, ""},
                                {IDOK, ""}},
                               Shot("palette"), [&] { return dialog.DoModal(); });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(readout, " I : 0, RGBA : 255, 0, 0, 0");
  // The file's 1 2 3 is red, green, blue, stored here blue first. Entry 0 keeps its alpha of 0 and
  // entry 1 its 255.
  EXPECT_EQ(dialog.palette[0], (RgbQuad{3, 2, 1, 0}));   // from the file, alpha kept
  EXPECT_EQ(dialog.palette[1], (RgbQuad{6, 5, 4, 255}));
  EXPECT_EQ(dialog.modified, 1);
  // This is the choice clicked after the loading, so it shows that the option is stored, not that
  // it shaped the load.
  EXPECT_EQ(dialog.loadOption, 2);
  // The file has 2 colours and the palette 32, hence the first message. The second comes from the
  // folder that does not exist; the last Save raises none.
  EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{IDS_COLOR_COUNT_MISMATCH, IDS_PALETTE_SAVE_FAILED}));
  // All 32 entries are written at four bytes each, 128 bytes, and with the 28 around them the file
  // has 156.
  EXPECT_EQ(std::filesystem::file_size(std::string(folder) + "/saved.pal"), 24u + 32 * 4 + 4);
  // The double-click on the gap after entry 17 (row 1, column 1) in alpha mode took the colour's red as alpha.
  EXPECT_EQ(dialog.editAlpha, 1);
  // Red is the low byte of 0xFF0080, which is 128; the entry's black colour stays.
  EXPECT_EQ(dialog.palette[17], (RgbQuad{0, 0, 0, 128}));
  EXPECT_EQ(dialog.selected, 17);
}
