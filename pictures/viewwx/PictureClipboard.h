#pragma once
// The picture on the clipboard: a bitmap that every program reads and, where the bitmap would lose the alpha
// channel or the transparent index, the private dump beside it (PictureClipboardDump). The byte buffers of the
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

// What a copy of `picture` puts on the clipboard; `bitmap` is its image for other programs.
wxDataObject* MakePictureClipboardData(const CPicture& picture, const wxBitmap& bitmap);
// A picture from the open clipboard: the private dump when it holds one, else its bitmap. False when it
// offers neither or what it holds does not read.
bool ReadPictureFromClipboard(CPicture& picture);
