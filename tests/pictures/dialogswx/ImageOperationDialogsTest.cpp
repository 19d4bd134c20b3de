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
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WxLibraryEnvironment);
const auto* const kWindowManager = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment);

struct Shown {
  uint32_t id;
  std::vector<MessageArg> args;
};

class ImageDialogsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, GetParam(), error)) << error;
    message_ = [this](uint32_t id, const std::vector<MessageArg>& args, wxWindow*) { shown_.push_back({id, args}); };
  }
  void TearDown() override {
    std::string error;
    LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error);
  }
  std::string Shot(const char* name) const { return std::string(name) + "-" + std::string(GetParam()).substr(6, 3); }
  std::vector<uint32_t> ShownIds() const {
    std::vector<uint32_t> ids;
    for (const Shown& s : shown_) ids.push_back(s.id);
    return ids;
  }

  DialogMessage message_;
  std::vector<Shown> shown_;
};

wxString Text(CResourceDialog& d, int id) { return d.GetDlgItemText(id); }
bool Radio(CResourceDialog& d, int id) { return static_cast<wxRadioButton*>(d.GetDlgItem(id))->GetValue(); }

CPicture Picture(uint32_t width, uint32_t height, uint32_t bpp = 24) {
  CPicture picture;
  EXPECT_TRUE(picture.Create(width, height, bpp));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      if (bpp == 24) picture.SetPixelColor(x, y, RgbQuad{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
  return picture;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Languages, ImageDialogsTest, ::testing::Values("cofrixENU.dll", "cofrixDEU.dll"));

TEST_P(ImageDialogsTest, RotateTakesATypedAngleAndFillsItsListsInBothLibraries) {
  DlgRotate dialog;
  dialog.SetMessage(message_);
  dialog.interpolation = -1;  // as a library without list data left it: the default is selected
  dialog.overflow = 1;
  dialog.keepSize = 0;
  dialog.angle = 12.345f;
  const int result = WithInput({{IDC_ROTATE_ANGLE, "key ctrl+a"}, {0, "type 30.5"}, {0, "key Return"}}, Shot("rotate"),
                               [&] { return dialog.DoModal(); });
  ASSERT_EQ(result, IDOK);
  EXPECT_FLOAT_EQ(dialog.angle, 30.5f);
  EXPECT_EQ(dialog.interpolation, 1);
  EXPECT_EQ(dialog.overflow, 1);
  EXPECT_EQ(dialog.keepSize, 0);
  auto* interpolation = static_cast<wxChoice*>(dialog.GetDlgItem(IDC_ROTATE_INTERPOLATION));
  auto* overflow = static_cast<wxChoice*>(dialog.GetDlgItem(IDC_ROTATE_OVERFLOW));
  ASSERT_EQ(interpolation->GetCount(), 7u);
  ASSERT_EQ(overflow->GetCount(), 7u);
  EXPECT_FALSE(overflow->GetString(6).empty());
  EXPECT_TRUE(static_cast<wxButton*>(dialog.GetDlgItem(IDOK))->GetBitmap().IsOk());
  EXPECT_TRUE(shown_.empty());

  // A text that is not a number shows the standard message and keeps the dialog open; Escape then cancels.
  DlgRotate again;
  again.SetMessage(message_);
  const int cancelled = WithInput({{IDC_ROTATE_ANGLE, "key ctrl+a"}, {0, "type abc"}, {0, "key Return"}, {0, "key Escape"}},
                                  "", [&] { return again.DoModal(); });
  EXPECT_EQ(cancelled, IDCANCEL);
  EXPECT_EQ(ShownIds(), std::vector<uint32_t>{IDS_PARSE_NUMBER});
}

TEST_P(ImageDialogsTest, ResampleKeepsTheRatioWhileTypingAndFollowsTheFactor) {
  const CPicture picture = Picture(400, 300);
  ImageOperationParams params;
  params.resampleByFactor = 1, params.resampleFactor = 2.0f, params.resampleWidth = 100, params.resampleKeepRatio = 1;
  DlgResample dialog;
  dialog.SetMessage(message_);
  dialog.fields = ResampleFieldsFor(params, 400, 300);
  wxString heightWhileTyping;
  bool pixelModeWhileTyping = false;
  auto probe = [&](CResourceDialog& d) {
    heightWhileTyping = Text(d, IDC_RESAMPLE_HEIGHT);
    pixelModeWhileTyping = Radio(d, IDC_RESAMPLE_BY_SIZE);
  };
  const int result = WithInput({{IDC_RESAMPLE_WIDTH, "key ctrl+a"}, {0, "type 1000"}, {0, "key Return", probe}},
                               Shot("resample"), [&] { return dialog.DoModal(); });
  ASSERT_EQ(result, IDOK);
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
  const int ok = WithInput({{IDC_RESAMPLE_WIDTH, "key ctrl+a"}, {0, "type 77"}, {IDC_RESAMPLE_FACTOR, "key ctrl+a"},
                            {0, "type 1.50"}, {0, "key BackSpace BackSpace"}, {0, "key Return", factorProbe}},
                           "", [&] { return int(RunOperationDialog(ID_CXIMAGE_RESAMPLE, picture, params, nullptr, message_)); });
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(widthWhileTyping, "600");
  EXPECT_TRUE(factorModeWhileTyping);
  EXPECT_EQ(params.resampleByFactor, 1);
  EXPECT_EQ(params.resampleWidth, 400);
  EXPECT_EQ(params.resampleHeight, 300);
  EXPECT_EQ(params.resampleInterpolation, 2);  // a bad index came back as the default
}
