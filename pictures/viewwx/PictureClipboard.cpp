/*
 * Carries a picture to and from the clipboard in up to two formats. A copy puts a bitmap and, when
 * that would lose something, a dump of the picture into one composite object. A read tries the
 * dump first and turns to the bitmap only when no dump is offered, converting it pixel by pixel.
 * The clipboard must already be open, since nothing here opens or closes it.
 */
#include "pictures/viewwx/PictureClipboard.h"

#include <cstring>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/image.h>

#include "imaging/PictureClipboardDump.h"

// Both the destructor and Free need this: once the base class's destructor runs, its call of Free
// no longer reaches the override. GetData is null while no bytes are held.
void CWipedDataObject::Wipe() {
  if (void* data = GetData()) std::memset(data, 0, GetSize());
}

bool PutsPrivateFormat(const CPicture& picture) {
  // The toolkit's bitmap is a true-colour PNG: a palette picture comes back with its depth and palette only
  // through the private format.
  return NeedsClipboardDump(picture) || picture.IsIndexed();
}

wxDataObject* MakePictureClipboardData(const CPicture& picture, const wxBitmap& bitmap) {
  // The composite owns the objects added to it, so only the composite itself passes to the caller.
  auto* composite = new wxDataObjectComposite;
  composite->Add(new wxBitmapDataObject(bitmap), true);
  if (PutsPrivateFormat(picture)) {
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
      // An alpha channel wins over a mask; with a mask alone, a pixel is either fully transparent
      // (0) or opaque (255).
      if (image.HasAlpha()) c.alpha = image.GetAlpha(x, y);
      else if (image.HasMask() && image.IsTransparent(x, y)) c.alpha = 0;
      picture.SetPixelColor(uint32_t(x), uint32_t(y), c);
    }
  return true;
}

}  // namespace

ClipboardPicture ReadPictureFromClipboard(CPicture& picture) {
  picture = CPicture();
  const wxDataFormat own(kPictureClipboardFormat);
  if (wxTheClipboard->IsSupported(own)) {
    CWipedDataObject data(own);
    if (wxTheClipboard->GetData(data) &&
        ReadClipboardPictureDump(static_cast<const uint8_t*>(data.GetData()), data.GetSize(), picture))
      return ClipboardPicture::kRead;
    // Drops whatever the failed read left, so the caller gets an empty picture with kDamaged.
    picture = CPicture();
    return ClipboardPicture::kDamaged;
  }
  if (!wxTheClipboard->IsSupported(wxDF_BITMAP)) return ClipboardPicture::kNone;
  wxBitmapDataObject bitmap;
  if (wxTheClipboard->GetData(bitmap) && bitmap.GetBitmap().IsOk() &&
      PictureFromImage(bitmap.GetBitmap().ConvertToImage(), picture))
    return ClipboardPicture::kRead;
  picture = CPicture();
  return ClipboardPicture::kDamaged;
}
