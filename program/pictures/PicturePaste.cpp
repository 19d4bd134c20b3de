#include "program/pictures/PicturePaste.h"

#include <memory>
#include <string>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/docview.h>

#include "app/settings/AppSettings.h"
#include "app/transfer/wx/ClipboardWatch.h"
#include "imaging/PictureFormat.h"
#include "pictures/viewwx/PictureClipboard.h"
#include "platform/wx/ResourceText.h"
#include "program/app/PelioApp.h"
#include "program/pictures/PelioDocument.h"
#include "resources/resource.h"

namespace {

CClipboardWatch& PictureWatch() {
  // The toolkit's name of its bitmap format ("image/png" on GTK), kept for the watch's lifetime.
  static const std::string bitmap = wxDataFormat(wxDF_BITMAP).GetId().utf8_string();
  static CClipboardWatch watch({kPictureClipboardFormat, bitmap.c_str()});
  return watch;
}

}  // namespace

bool CanPastePicture(CPelioApp& app) { return app.IsArchiveOpen() && app.m_pPictureTemplate && PictureWatch().Offers(); }

void PastePictureAsNew(CPelioApp& app) {
  if (!app.IsArchiveOpen() || !app.m_pPictureTemplate) return;
  auto picture = std::make_unique<CPicture>();
  ClipboardPicture found = ClipboardPicture::kNone;
  if (wxTheClipboard->Open()) {
    found = ReadPictureFromClipboard(*picture);
    wxTheClipboard->Close();
  }
  if (found != ClipboardPicture::kRead) {
    app.Prompt().ResMessage(found == ClipboardPicture::kDamaged ? IDS_PICTURE_PASTE_DAMAGED : IDS_PICTURE_PASTE_NONE,
                            mb::kIconExclamation);
    return;
  }
  // Another program's bitmap has no type of its own: it is saved as PNG, which keeps its alpha.
  if (picture->GetType() == 0) picture->SetType(kFormatPng);
  // As a new picture: a Cancel on the question about a modified picture keeps it and pastes nothing.
  if (!app.Settings().m_bOpenInNewWnd && !app.CloseAllDocuments()) return;
  auto* document = wxDynamicCast(app.m_pPictureTemplate->CreateDocument(wxString(), wxDOC_NEW), CPelioDocument);
  if (!document) return;
  if (!document->OnNewDocument()) {
    document->DeleteAllViews();
    return;
  }
  document->Model().AttachPicture(std::move(picture), u"", FromWx(document->GetTitle()));
  // It is nowhere in the archive yet: closing it asks to save it.
  document->Modify(true);
  document->UpdateAllViews(nullptr, nullptr);
  document->Model().UpdateStatusBar();
}
