// A copied picture through the real X clipboard: pasted back it is the very picture (depth, palette,
// transparent index, alpha), and the bitmap other programs read is there beside the private format.
#include <gtest/gtest.h>

#include <cstring>

#include <wx/clipbrd.h>
#include <wx/image.h>

#include "pictures/viewwx/PictureClipboard.h"

namespace {

// The toolkit comes up with the environment of the window tests of this program.
wxImage ImageOf(const CPicture& picture) {
  wxImage image(int(picture.GetWidth()), int(picture.GetHeight()));
  image.InitAlpha();
  for (uint32_t y = 0; y < picture.GetHeight(); ++y)
    for (uint32_t x = 0; x < picture.GetWidth(); ++x) {
      const RgbQuad c = picture.GetPixelColor(x, y);
      image.SetRGB(int(x), int(y), c.red, c.green, c.blue);
      image.SetAlpha(int(x), int(y), c.alpha);
    }
  return image;
}

TEST(PictureClipboard, CopyAndPasteKeepThePictureExactly) {
  // The bitmap goes to the clipboard as PNG, whose handler the program registers at its start (another test of
  // this program did it when they ran in a row).
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  struct Case {
    const char* name;
    uint32_t bpp;
    bool privateFormat;
  } cases[] = {{"8 bpp with a transparent index", 8, true}, {"32 bpp alpha", 32, true}, {"4 bpp", 4, true},
               {"24 bpp", 24, false}};
  for (const Case& c : cases) {
    CPicture picture;
    ASSERT_TRUE(picture.Create(23, 9, c.bpp));
    for (size_t i = 0; i < picture.GetBitsSize(); ++i) picture.GetBits()[i] = uint8_t(i * 29 + 3);
    for (size_t i = 0; i < picture.Palette().size(); ++i)
      picture.Palette()[i] = RgbQuad{uint8_t(i * 5), uint8_t(i), uint8_t(200 - i / 2), uint8_t(i == 2 ? 90 : 255)};
    if (c.bpp == 8) picture.SetTransparentIndex(4);
    if (c.bpp == 4) picture.SetTransparentIndex(-1);

    ASSERT_TRUE(wxTheClipboard->Open()) << c.name;
    ASSERT_TRUE(wxTheClipboard->SetData(MakePictureClipboardData(picture, wxBitmap(ImageOf(picture))))) << c.name;
    wxTheClipboard->Close();

    ASSERT_TRUE(wxTheClipboard->Open()) << c.name;
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP)) << c.name;
    EXPECT_EQ(wxTheClipboard->IsSupported(wxDataFormat(kPictureClipboardFormat)), c.privateFormat) << c.name;
    CPicture back;
    ASSERT_EQ(ReadPictureFromClipboard(back), ClipboardPicture::kRead) << c.name;
    wxTheClipboard->Close();
    ASSERT_EQ(back.GetBpp(), c.bpp) << c.name;
    ASSERT_EQ(back.GetWidth(), picture.GetWidth()) << c.name;
    EXPECT_EQ(back.Palette(), picture.Palette()) << c.name;
    EXPECT_EQ(back.GetTransparentIndex(), picture.GetTransparentIndex()) << c.name;
    for (uint32_t y = 0; y < picture.GetHeight(); ++y)
      for (uint32_t x = 0; x < picture.GetWidth(); ++x)
        ASSERT_EQ(back.GetPixelColor(x, y), picture.GetPixelColor(x, y)) << c.name << " at " << x << "," << y;
  }
}

}  // namespace
