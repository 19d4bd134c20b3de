// The dialogs' flat icon button: hover marks, the pushed look while pressed, and its check-box and radio kinds,
// all through real pointer and key input (xdotool) into a template dialog.
#include <gtest/gtest.h>

#include <map>

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "pictures/dialogswx/CxTargetButton.h"
#include "pictures/dialogswx/ImageOperationDialogs.h"
#include "platform/LanguageLibrary.h"
#include "tests/pictures/dialogswx/DialogInput.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kPushLike = 0x1000, kAutoCheck = 0x3, kAutoRadio = 0x9, kGroup = 0x20000;

// The Increase Bpp template, its three radios and Cancel turned into radio and check-box buttons; only OK
// ends it, and every click is counted.
class ButtonsDialog : public CResourceDialog {
 public:
  ButtonsDialog() : CResourceDialog(IDD_INCREASE_BPP) {}
  CxTargetButton ok, check, radios[3];
  std::map<int, int> clicks;

 protected:
  bool OnInitDialog() override {
    CResourceDialog::OnInitDialog();
    ok.AttachTo(*this, IDOK);
    check.Attach(GetDlgItem(IDCANCEL), kAutoCheck | kPushLike);
    const int ids[3] = {IDC_INCBPP_4, IDC_INCBPP_8, IDC_INCBPP_24};
    for (int i = 0; i < 3; ++i) radios[i].Attach(GetDlgItem(ids[i]), kAutoRadio | kPushLike | (i == 0 ? kGroup : 0));
    radios[0].SetCheck(true);
    return true;
  }
  void OnCommand(int controlId) override {
    ++clicks[controlId];
    if (controlId == IDOK) EndDialog(IDOK);
  }
};

ButtonsDialog& Buttons(CResourceDialog& d) { return static_cast<ButtonsDialog&>(d); }
wxPoint Centre(wxWindow& w) { return w.ClientToScreen(wxPoint(w.GetSize().x / 2, w.GetSize().y / 2)); }
wxPoint Beside(wxWindow& w) { return w.ClientToScreen(wxPoint(-12, w.GetSize().y + 12)); }

// The colour of the button's own painting at a point.
wxColour PixelOf(const CxTargetButton& button, int x, int y) {
  wxBitmap bitmap(button.GetClientSize());
  {
    wxMemoryDC dc(bitmap);
    button.Draw(dc);
  }
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}
}  // namespace

TEST(TargetButton, HoverPressCheckAndRadioFollowThePointerAndKeys) {
  std::string error;
  ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
  ButtonsDialog dialog;
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  wxColour markHovering, markAway;
  bool pushNeverChecked = false;
  auto over = [](CxTargetButton& (*which)(ButtonsDialog&)) {
    return [which](CResourceDialog& d) { return Centre(which(Buttons(d))); };
  };
  auto beside = [](CxTargetButton& (*which)(ButtonsDialog&)) {
    return [which](CResourceDialog& d) { return Beside(which(Buttons(d))); };
  };
  auto okOf = [](ButtonsDialog& d) -> CxTargetButton& { return d.ok; };
  auto checkOf = [](ButtonsDialog& d) -> CxTargetButton& { return d.check; };
  auto secondOf = [](ButtonsDialog& d) -> CxTargetButton& { return d.radios[1]; };
  auto thirdOf = [](ButtonsDialog& d) -> CxTargetButton& { return d.radios[2]; };
  const std::vector<InputStep> steps = {
      // Hovering draws the corner marks in the text colour; away from it the face shows there.
      InputStep::OnScreen(over(okOf), "mousemove_relative 1 0").Until([&](CResourceDialog& d) {
        if (!Buttons(d).ok.IsHovering()) return false;
        markHovering = PixelOf(Buttons(d).ok, 5, 3);
        return true;
      }),
      InputStep::OnScreen(beside(okOf), "mousemove_relative 1 0").Until([&](CResourceDialog& d) {
        if (Buttons(d).ok.IsHovering()) return false;
        markAway = PixelOf(Buttons(d).ok, 5, 3);
        Buttons(d).ok.SetCheck(true);
        pushNeverChecked = !Buttons(d).ok.GetCheck();
        return true;
      }),
      // Pressed on the second radio, dragged off and back: the pushed look goes and comes back.
      InputStep::OnScreen(over(secondOf), "mousedown 1").Until([](CResourceDialog& d) {
        return Buttons(d).radios[1].IsPushed();
      }),
      InputStep::OnScreen(beside(secondOf), "mousemove_relative 1 0").Until([](CResourceDialog& d) {
        return !Buttons(d).radios[1].IsPushed();
      }),
      InputStep::OnScreen(over(secondOf), "mousemove_relative 1 0").Until([](CResourceDialog& d) {
        return Buttons(d).radios[1].IsPushed();
      }),
      // Released over it: it is checked and the first radio of the group is not.
      InputStep(0, "mouseup 1").Until([](CResourceDialog& d) {
        return Buttons(d).radios[1].GetCheck() && !Buttons(d).radios[1].IsPushed();
      }),
      InputStep(0, "").Until([](CResourceDialog& d) {
        ButtonsDialog& b = Buttons(d);
        return !b.radios[0].GetCheck() && !b.radios[2].GetCheck() && b.clicks[IDC_INCBPP_8] == 1;
      }),
      InputStep::OnScreen(over(thirdOf), "click 1").Until([](CResourceDialog& d) {
        return Buttons(d).radios[2].GetCheck() && !Buttons(d).radios[1].GetCheck();
      }),
      // The check box toggles on a click and on Space; a press released off it changes nothing.
      InputStep::OnScreen(over(checkOf), "click 1").Until([](CResourceDialog& d) { return Buttons(d).check.GetCheck(); }),
      InputStep(0, "key space").Until([](CResourceDialog& d) { return !Buttons(d).check.GetCheck(); }),
      InputStep(0, "mousedown 1").Until([](CResourceDialog& d) { return Buttons(d).check.IsPushed(); }),
      InputStep::OnScreen(beside(checkOf), "mouseup 1").Until([](CResourceDialog& d) {
        return !Buttons(d).check.IsPushed();
      }),
      InputStep(0, "").Until([](CResourceDialog& d) { return !Buttons(d).check.GetCheck(); }),
      InputStep::OnScreen(over(okOf), "click 1"),
  };
  const int result = WithInput(steps, "target-buttons", [&] { return dialog.DoModal(); });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(markHovering, text);
  EXPECT_NE(markAway, text);
  EXPECT_TRUE(pushNeverChecked);
  EXPECT_EQ(dialog.clicks[IDC_INCBPP_8], 1);
  EXPECT_EQ(dialog.clicks[IDC_INCBPP_24], 1);
  EXPECT_EQ(dialog.clicks[IDCANCEL], 2);  // the click and Space; the release off it is none
  EXPECT_TRUE(dialog.radios[2].GetCheck());
  EXPECT_FALSE(dialog.radios[0].GetCheck());
}

// The focus is put on Cancel directly: only the key matters here.
TEST(TargetButton, EnterPressesTheFocusedButtonNotTheDefaultOne) {
  std::string error;
  ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
  DlgRotate dialog;
  auto focusCancel = [](CResourceDialog& d) { d.GetDlgItem(IDCANCEL)->SetFocus(); };
  auto cancelFocused = [](CResourceDialog& d) { return wxWindow::FindFocus() == d.GetDlgItem(IDCANCEL); };
  const int result = WithInput({InputStep(0, "", focusCancel).Until(cancelFocused), InputStep(0, "key Return")}, "",
                               [&] { return dialog.DoModal(); });
  EXPECT_EQ(result, IDCANCEL);
}
