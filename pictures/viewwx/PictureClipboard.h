#pragma once
// The picture on the clipboard: a bitmap that every program reads and, where the bitmap would lose the alpha
// channel, the transparent index or the palette, the private dump beside it (PictureClipboardDump). The byte buffers of the
// private format hold the picture's pixels and are wiped when they are freed.
#include <wx/bitmap.h>
#include <wx/dataobj.h>

#include "imaging/Picture.h"

inline constexpr const char* kPictureClipboardFormat = "CF_CXIMAGE";

// A custom clipboard format whose bytes are overwritten with zeros before they are freed.
class CWipedDataObject : public wxCustomDataObject {
 public:
  explicit CWipedDataObject(const wxDataFormat& format) : wxCustomDataObject(format) {}
  ~CWipedDataObject() override { Wipe(); }
  void Free() override {
    Wipe();
    wxCustomDataObject::Free();
  }

 private:
  void Wipe();
};

// Whether a copy of `picture` puts the private format beside the bitmap.
bool PutsPrivateFormat(const CPicture& picture);
// What a copy of `picture` puts on the clipboard; `bitmap` is its image for other programs.
wxDataObject* MakePictureClipboardData(const CPicture& picture, const wxBitmap& bitmap);
// What a read of the clipboard's picture found.
enum class ClipboardPicture {
  kRead,     // the picture is in `picture`
  kNone,     // the clipboard offers neither format
  kDamaged,  // what it offers does not read (a bitmap beside a damaged dump is not taken: it may lose alpha)
};
// The picture on the open clipboard: the private dump when it holds one, else its bitmap.
ClipboardPicture ReadPictureFromClipboard(CPicture& picture);
