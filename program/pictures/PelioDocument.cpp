#include "program/pictures/PelioDocument.h"

#include <wx/aui/tabmdi.h>
#include <wx/clipbrd.h>
#include <wx/image.h>

#include "program/frame/MainFrame.h"
#include "program/app/PelioApp.h"
#include "app/settings/AppSettings.h"
#include "app/shell/UpdateHint.h"
#include "imaging/ImageTypeTable.h"
#include "program/pictures/ProgramPictureDocHost.h"
#include "pictures/view/PictureZoom.h"
#include "pictures/viewwx/PelioView.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPelioDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CPelioDocView, wxView);

namespace {

CPelioApp& TheApp() { return *static_cast<CPelioApp*>(wxTheApp); }

using PictureChildFrame = wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>;

// A hint carried through wxDocument::UpdateAllViews.
class HintObject : public wxObject {
 public:
  explicit HintObject(int hint) : value(hint) {}
  int value;
};

// The selection (or the whole picture) as a wx image, transparency flattened onto white.
wxImage SelectionImage(CPelioDoc& doc) {
  CPicture copy = *doc.GetPicture();
  if (copy.HasSelection()) doc.CropToSelection(copy);
  wxImage image(int(copy.GetWidth()), int(copy.GetHeight()));
  for (uint32_t y = 0; y < copy.GetHeight(); ++y) {
    for (uint32_t x = 0; x < copy.GetWidth(); ++x) {
      const RgbQuad c = copy.GetPixelColor(x, y);
      const unsigned a = copy.HasAlpha() ? c.alpha : 255;
      auto blend = [a](uint8_t v) { return uint8_t((v * a + 255 * (255 - a)) / 255); };
      image.SetRGB(int(x), int(y), blend(c.red), blend(c.green), blend(c.blue));
    }
  }
  return image;
}

}  // namespace

CPelioDocument::CPelioDocument() {
  CPelioApp& app = TheApp();
  m_host = std::make_unique<CProgramPictureDocHost>(app, app.m_pPictureTemplate);
  m_doc = std::make_unique<CPelioDoc>(*m_host);
  m_doc->SetViewNotifier([this](int hint) { NotifyViews(hint); });
}

void CPelioDocument::NotifyViews(int hint) {
  for (wxView* view : GetViewsVector())
    if (auto* picture = wxDynamicCast(view, CPelioDocView)) picture->OnHint(hint);
}

// The model goes first: its threads are joined before the host they post to.
CPelioDocument::~CPelioDocument() { m_doc.reset(); }

bool CPelioDocument::OnOpenDocument(const wxString& filename) {
  if (!m_doc->OnOpenDocument(FromWx(filename))) return false;
  SetFilename(filename, true);
  SetTitle(ToWx(m_doc->GetTitle()));
  return true;
}

bool CPelioDocument::OnNewDocument() { return wxDocument::OnNewDocument(); }

bool CPelioDocument::OnSaveDocument(const wxString& filename) { return m_doc->OnSaveDocument(FromWx(filename)); }

bool CPelioDocument::Save() { return TakeModelName(m_doc->DoFileSave()); }
bool CPelioDocument::SaveAs() { return TakeModelName(m_doc->OnFileSaveAs()); }

bool CPelioDocument::TakeModelName(bool saved) {
  if (saved) {
    SetFilename(ToWx(m_doc->GetDepositPath()), true);
    SetTitle(ToWx(m_doc->GetTitle()));
  }
  return saved;
}

bool CPelioDocument::IsModified() const { return m_doc->IsModified(); }
void CPelioDocument::Modify(bool modified) { m_doc->SetModifiedFlag(modified); }

bool CPelioDocument::OnSaveModified() {
  if (!IsModified()) return true;
  CPelioApp& app = TheApp();
  switch (app.Prompt().ResMessage(IDS_PICTURE_ASK_TO_SAVE, mb::kYesNoCancel | mb::kIconQuestion,
                                  {WxArg(GetUserReadableName())})) {
    case IDYES: return Save();
    case IDNO:
      Modify(false);
      return true;
    default: return false;
  }
}

CPelioDocView::CPelioDocView() = default;
CPelioDocView::~CPelioDocView() = default;

bool CPelioDocView::OnCreate(wxDocument* doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  CMainFrame* main = TheApp().GetMainFrame();
  if (!main) return false;
  auto* frame = new PictureChildFrame(doc, this, main, wxID_ANY, doc->GetUserReadableName());
  m_window = new CPelioView(frame, Doc(), TheApp().Settings().m_pictureOptions);
  m_window->PlayAnimation(Doc().IsPlayingAnimation());
  SetFrame(frame);
  BindCommands();
  frame->Show();
  return true;
}

CPelioDoc& CPelioDocView::Doc() { return static_cast<CPelioDocument*>(GetDocument())->Model(); }

void CPelioDocView::OnUpdate(wxView*, wxObject* hint) {
  auto* object = wxDynamicCast(hint, HintObject);
  OnHint(object ? object->value : kHintPictureLoaded);
}

void CPelioDocView::OnHint(int hint) {
  if (m_window) m_window->OnUpdate(hint);
  if (wxWindow* frame = GetFrame()) frame->SetLabel(GetDocument()->GetUserReadableName());
}

bool CPelioDocView::OnClose(bool deleteWindow) {
  if (!wxView::OnClose(deleteWindow)) return false;
  // The tab goes with the view (wxView's destructor destroys its child frame).
  Activate(false);
  return true;
}


void CPelioDocView::BindCommands() {
  wxWindow* frame = GetFrame();
  auto command = [this, frame](int id, std::function<void()> run, std::function<bool()> enabled) {
    frame->Bind(wxEVT_MENU, [run](wxCommandEvent&) { run(); }, id);
    frame->Bind(wxEVT_UPDATE_UI, [enabled](wxUpdateUIEvent& event) { event.Enable(enabled()); }, id);
  };
  auto idle = [this] { return Doc().GetPicture() && !Doc().IsBusy(); };
  auto selected = [this, idle] { return idle() && Doc().GetPicture()->HasSelection(); };
  command(ID_FILE_SAVE, [this] { GetDocument()->Save(); }, idle);
  command(ID_FILE_SAVE_AS, [this] { GetDocument()->SaveAs(); }, idle);
  command(ID_FILE_SAVE_COPY_AS, [this] { Doc().OnFileSaveCopy(); }, idle);
  command(ID_EDIT_UNDO, [this] { Doc().OnEditUndo(); }, [this] { return Doc().CanUndo(); });
  command(ID_EDIT_REDO, [this] { Doc().OnEditRedo(); }, [this] { return Doc().CanRedo(); });
  command(ID_FILE_PRINT, [this] { m_window->Print(true); }, idle);
  command(ID_FILE_PRINT_DIRECT, [this] { m_window->Print(false); }, idle);
  command(ID_FILE_PRINT_PREVIEW, [this] { m_window->PrintPreview(); }, idle);
  command(ID_CXIMAGE_CROP, [this] { Doc().OnCrop(); }, selected);
  for (int op : {ID_CXIMAGE_MIRROR, ID_CXIMAGE_ROTATEL})
    command(op, [this, op] { Doc().StartImageOperation(uint32_t(op)); }, idle);
  command(ID_VIEW_ZOOMIN, [this] {
    Doc().SetViewMode(kViewNormal);
    Doc().SetZoom(ZoomedIn(Doc().GetZoom()));
    OnHint(kHintViewChanged);
  }, [this] { return Doc().GetPicture() && CanZoomIn(Doc().GetZoom()); });
  command(ID_VIEW_ZOOMOUT, [this] {
    Doc().SetViewMode(kViewNormal);
    Doc().SetZoom(ZoomedOut(Doc().GetZoom()));
    OnHint(kHintViewChanged);
  }, [this] { return Doc().GetPicture() && CanZoomOut(Doc().GetZoom()); });
  // Copy belongs to the picture only while its tab has the focus; elsewhere the panes copy deposits.
  frame->Bind(wxEVT_MENU, [this, frame](wxCommandEvent& event) {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || (focus != frame && !frame->IsDescendant(focus)) || !Doc().GetPicture()) {
      event.Skip();
      return;
    }
    if (wxTheClipboard->Open()) {
      if (!wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(SelectionImage(Doc())))))
        TheApp().Prompt().ResMessage(IDS_CANNOT_SET_DIB_CLIPBOARD, mb::kIconExclamation);
      wxTheClipboard->Close();
    }
  }, ID_EDIT_COPY);
  // Escape stops a running operation.
  frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && Doc().IsBusy()) {
      Doc().RequestEscape();
      return;
    }
    event.Skip();
  });
  frame->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (event.GetActive()) Doc().UpdateStatusBar();
    event.Skip();
  });
}

void RegisterPictureDocTemplate(CPelioApp& app) {
  // Each start makes a new manager, which owns its templates: a template of an earlier start is gone.
  wxDocManager* manager = app.GetDocManager();
  app.m_pPictureTemplate = nullptr;
  if (!manager) return;
  wxString filter;
  for (const ImageTypeInfo& row : ImageTypeTable) {
    if (!row.readable) continue;
    if (!filter.empty()) filter += ";";
    filter += ToWx(std::u16string(row.extensions));
  }
  app.m_pPictureTemplate = new wxDocTemplate(manager, LoadResString(IDS_PICTURE_FILES), filter, wxEmptyString, "png",
                                             "CPelioDocument", "CPelioDocView", CLASSINFO(CPelioDocument),
                                             CLASSINFO(CPelioDocView));
}
