#include "pictures/viewwx/PictureClipboard.h"

#include <cstring>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/image.h>

#include "imaging/PictureClipboardDump.h"

void CWipedDataObject::Wipe() {
  if (void* data = GetData()) std::memset(data, 0, GetSize());
}

wxDataObject* MakePictureClipboardData(const CPicture& picture, const wxBitmap& bitmap) {
  auto* composite = new wxDataObjectComposite;
  composite->Add(new wxBitmapDataObject(bitmap), true);
  if (NeedsClipboardDump(picture)) {
    std::vector<uint8_t> dump = DumpPictureForClipboard(picture);
    auto* own = new CWipedDataObject(wxDataFormat(kPictureClipboardFormat));
    own->SetData(dump.size(), dump.data());
    std::memset(dump.data(), 0, dump.size());
    composite->Add(own);
  }
  return composite;
}

namespace {

bool PictureFromImage(const wxImage& image, CPicture& picture) {
  if (!image.IsOk()) return false;
  const bool alpha = image.HasAlpha() || image.HasMask();
  if (!picture.Create(uint32_t(image.GetWidth()), uint32_t(image.GetHeight()), alpha ? 32 : 24)) return false;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      RgbQuad c{image.GetBlue(x, y), image.GetGreen(x, y), image.GetRed(x, y), 255};
      if (image.HasAlpha()) c.alpha = image.GetAlpha(x, y);
      else if (image.HasMask() && image.IsTransparent(x, y)) c.alpha = 0;
      picture.SetPixelColor(uint32_t(x), uint32_t(y), c);
    }
  return true;
}

}  // namespace

bool ReadPictureFromClipboard(CPicture& picture) {
  picture = CPicture();
  const wxDataFormat own(kPictureClipboardFormat);
  if (wxTheClipboard->IsSupported(own)) {
    CWipedDataObject data(own);
    if (wxTheClipboard->GetData(data) &&
        ReadClipboardPictureDump(static_cast<const uint8_t*>(data.GetData()), data.GetSize(), picture))
      return true;
  }
  if (!wxTheClipboard->IsSupported(wxDF_BITMAP)) return false;
  wxBitmapDataObject bitmap;
  return wxTheClipboard->GetData(bitmap) && PictureFromImage(bitmap.GetBitmap().ConvertToImage(), picture);
}
