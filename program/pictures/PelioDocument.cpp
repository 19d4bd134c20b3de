#include "program/pictures/PelioDocument.h"

#include <wx/aui/tabmdi.h>
#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/print.h>

#include "program/frame/MainFrame.h"
#include "program/frame/ProgressStatusBar.h"
#include "program/app/PelioApp.h"
#include "app/settings/AppSettings.h"
#include "app/transfer/wx/ClipboardWatch.h"
#include "app/shell/UpdateHint.h"
#include "browsers/views/DepositProperties.h"
#include "engine/base/DepositPath.h"
#include "imaging/ImageTypeTable.h"
#include "pictures/viewwx/PictureClipboard.h"
#include "program/pictures/PicturePaste.h"
#include "program/pictures/ProgramPictureDocHost.h"
#include "pictures/dialogswx/PictureDocCommands.h"
#include "pictures/viewwx/PelioView.h"
#include "pictures/viewwx/PicturePrintout.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPelioDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CPelioDocView, wxView);

namespace {

CPelioApp& TheApp() { return *static_cast<CPelioApp*>(wxTheApp); }

// A picture tab is a window inside the notebook, not a top-level one: its realisation skips the top-level
// window's own, which takes the tab's widget for a GtkWindow and warns at every opened picture. Made in two
// steps, so that the realisation during Create already reaches this override.
class PictureChildFrame : public wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame> {
 public:
#ifdef __WXGTK__
  void GTKHandleRealized() override { wxWindow::GTKHandleRealized(); }
#endif
};

// A hint carried through wxDocument::UpdateAllViews.
class HintObject : public wxObject {
 public:
  explicit HintObject(int hint) : value(hint) {}
  int value;
};

// The selection (or the whole picture), as the copy takes it.
CPicture SelectionCopy(CPelioDoc& doc) {
  CPicture copy = *doc.GetPicture();
  if (copy.HasSelection()) doc.CropToSelection(copy);
  copy.SelectionDelete();  // the copy is the selected part itself
  return copy;
}

// The bitmap other programs read, with its transparency.
wxImage BitmapImage(const CPicture& copy) {
  wxImage image(int(copy.GetWidth()), int(copy.GetHeight()));
  if (copy.HasAlpha() || copy.GetTransparentIndex() >= 0) image.InitAlpha();
  for (uint32_t y = 0; y < copy.GetHeight(); ++y) {
    for (uint32_t x = 0; x < copy.GetWidth(); ++x) {
      const RgbQuad c = copy.GetPixelColor(x, y);
      image.SetRGB(int(x), int(y), c.red, c.green, c.blue);
      if (image.HasAlpha()) {
        const bool clear = copy.IsIndexed() && copy.GetPixelIndex(x, y) == copy.GetTransparentIndex();
        image.SetAlpha(int(x), int(y), clear ? 0 : c.alpha);
      }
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
  // The tab came forward before its picture was there.
  if (auto* view = wxDynamicCast(GetFirstView(), CPelioDocView)) view->CameForward();
  return true;
}

bool CPelioDocument::OnNewDocument() {
  if (!wxDocument::OnNewDocument()) return false;
  if (auto* view = wxDynamicCast(GetFirstView(), CPelioDocView)) view->CameForward();
  return true;
}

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
  auto* frame = new PictureChildFrame;
  if (!frame->Create(doc, this, main, wxID_ANY, doc->GetUserReadableName())) {
    delete frame;
    return false;
  }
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
  // A picture loaded anew (an open, an operation, another frame) takes the options as they are now.
  if (hint == kHintPictureLoaded) Doc().ApplyPictureOptions();
  if (m_window) m_window->OnUpdate(hint);
  if (wxWindow* frame = GetFrame()) frame->SetLabel(GetDocument()->GetUserReadableName());
}

void CPelioDocView::CameForward() {
  if (m_window) m_window->ShowStatusTexts();
  // The properties pane describes the picture in front (later: an open holds the engine now).
  if (const std::u16string& path = Doc().GetDepositPath(); !path.empty())
    TheApp().CallAfter([path] { TheApp().ShowInPropertiesPane(path); });
}

bool CPelioDocView::OnClose(bool deleteWindow) {
  if (!wxView::OnClose(deleteWindow)) return false;
  // The tab goes with the view (wxView's destructor destroys its child frame).
  Activate(false);
  // With the last picture gone nothing is left for the status bar to describe.
  CMainFrame* main = TheApp().GetMainFrame();
  wxDocManager* manager = GetDocumentManager();
  if (main && main->GetProgressStatusBar() && manager && manager->GetDocumentsVector().size() <= 1)
    for (int pane : {0, 2, 3, 4}) main->GetProgressStatusBar()->SetStatusText(wxString(), pane);
  return true;
}


void CPelioDocView::BindCommands() {
  wxWindow* frame = GetFrame();
  auto* document = static_cast<CPelioDocument*>(GetDocument());
  m_commands = std::make_unique<CPictureDocCommands>(
      Doc(), frame, [document](uint32_t hint) { document->NotifyViews(int(hint)); },
      [](uint32_t id, const std::vector<MessageArg>& args, wxWindow*) {
        TheApp().Prompt().ResMessage(id, mb::kIconExclamation, args);
      });
  auto update = [this](wxUpdateUIEvent& event) {
    const ::CommandState state = m_commands->State(uint32_t(event.GetId()));
    event.Enable(state.enabled);
    if (event.IsCheckable()) event.Check(state.checked);
    // The menus' Undo tells how many steps there are to undo.
    if (event.GetId() == ID_EDIT_UNDO) event.SetText(wxString::Format("Undo (%d)\tCtrl+Z", Doc().GetUndoLevel()));
  };
  auto enabled = [this](int id) { return m_commands->State(uint32_t(id)).enabled; };
  // Copy belongs to the picture only while its tab has the focus; elsewhere the panes copy deposits.
  auto focused = [frame] {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == frame || frame->IsDescendant(focus));
  };
  for (const PictureCommand& command : PictureCommands()) {
    const int id = int(command.id);
    switch (id) {
      case ID_PROPERTIES:  // the sheet of the picture's own deposit, from its folder
        frame->Bind(wxEVT_MENU, [this, frame](wxCommandEvent&) {
          const std::u16string& path = Doc().GetDepositPath();
          if (path.empty()) return;
          const CDepositPath split(path);
          ShowDepositProperties(TheApp(), {split.folderPath + split.fileName}, split.folderPath, frame);
        }, id);
        frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
          event.Enable(!Doc().GetDepositPath().empty());
        }, id);
        continue;
      case ID_FILE_SAVE:             // through the wx document, whose name follows a Save As
      case ID_FILE_SAVE_AS:
        frame->Bind(wxEVT_MENU, [this, id, enabled](wxCommandEvent&) {
          if (!enabled(id)) return;
          if (id == ID_FILE_SAVE) GetDocument()->Save(); else GetDocument()->SaveAs();
        }, id);
        break;
      case ID_EDIT_COPY:
        frame->Bind(wxEVT_MENU, [this, focused, enabled](wxCommandEvent& event) {
          if (!focused()) return event.Skip();
          if (!enabled(ID_EDIT_COPY) || !wxTheClipboard->Open()) return;
          const CPicture copy = SelectionCopy(Doc());
          if (!CClipboardWatch::PutOnClipboard(MakePictureClipboardData(copy, wxBitmap(BitmapImage(copy))))) {
            // Which of the two formats failed cannot be told apart: the bitmap is the one every reader needs.
            TheApp().Prompt().ResMessage(PutsPrivateFormat(copy) ? IDS_CANNOT_SET_CLIPBOARD : IDS_CANNOT_SET_DIB_CLIPBOARD,
                                         mb::kIconExclamation);
          }
          wxTheClipboard->Close();
        }, id);
        frame->Bind(wxEVT_UPDATE_UI, [focused, update](wxUpdateUIEvent& event) {
          if (focused()) update(event); else event.Skip();
        }, id);
        continue;
      default:
        frame->Bind(wxEVT_MENU, [this, id](wxCommandEvent&) {
          m_commands->Run(uint32_t(id));
          if (id == ID_VIEW_PLAYANIMATION) m_window->PlayAnimation(Doc().IsPlayingAnimation());
        }, id);
        break;
    }
    frame->Bind(wxEVT_UPDATE_UI, update, id);
  }
  // Paste, like Copy, is the picture's while its tab has the focus; elsewhere the panes paste deposits.
  frame->Bind(wxEVT_MENU, [focused](wxCommandEvent& event) {
    if (!focused()) return event.Skip();
    PastePictureAsNew(TheApp());
  }, ID_EDIT_PASTE);
  frame->Bind(wxEVT_UPDATE_UI, [focused](wxUpdateUIEvent& event) {
    if (!focused()) return event.Skip();
    event.Enable(CanPastePicture(TheApp()));
  }, ID_EDIT_PASTE);
  // The ribbon's Save Deposit saves the picture under a name of the user's choice.
  frame->Bind(wxEVT_MENU, [this, enabled](wxCommandEvent&) {
    if (enabled(ID_FILE_SAVE_AS)) GetDocument()->SaveAs();
  }, ID_RIBBON_SAVE_DEPOSIT);
  frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    event.Enable(m_commands->State(ID_FILE_SAVE_AS).enabled);
  }, ID_RIBBON_SAVE_DEPOSIT);
  // Close File asks about unsaved changes as closing the tab does; a running operation stops with the document.
  frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { GetDocumentManager()->CloseDocument(GetDocument()); },
              ID_FILE_CLOSE);
  frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, ID_FILE_CLOSE);
  auto printable = [this](wxUpdateUIEvent& event) { event.Enable(Doc().GetPicture() && !Doc().IsBusy()); };
  for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW}) {
    frame->Bind(wxEVT_MENU, [this, id](wxCommandEvent&) {
      if (id == ID_FILE_PRINT_PREVIEW) {
        m_window->PrintPreview();
      } else if (id == ID_FILE_PRINT_DIRECT && !HasPrinter()) {
        // A quick print asks nothing: with nowhere to print it would end without a word.
        TheApp().Prompt().ResMessage(IDS_NO_PRINTER, mb::kIconExclamation);
      } else if (!m_window->Print(id == ID_FILE_PRINT) && wxPrinter::GetLastError() == wxPRINTER_ERROR) {
        TheApp().Prompt().ResMessage(IDS_NO_PRINTER, mb::kIconExclamation);
      }
    }, id);
    frame->Bind(wxEVT_UPDATE_UI, printable, id);
  }
  // Escape stops a running operation.
  frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && Doc().IsBusy()) {
      Doc().RequestEscape();
      return;
    }
    event.Skip();
  });
  frame->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (event.GetActive()) CameForward();
    event.Skip();
  });
}

void RegisterPictureDocTemplate(CPelioApp& app) {
  // Each start makes a new manager, which owns its templates: a template of an earlier start is gone.
  wxDocManager* manager = app.GetDocManager();
  app.m_pPictureTemplate = nullptr;
  // The broadcast reaches the views of the picture whose tab is active.
  app.m_broadcast.SetActiveDocumentUpdate([&app](IArchiveView*, UpdateHint hint) {
    CMainFrame* main = app.GetMainFrame();
    auto* tab = dynamic_cast<wxDocChildFrameAnyBase*>(main ? main->GetActiveChild() : nullptr);
    if (auto* document = tab ? wxDynamicCast(tab->GetDocument(), CPelioDocument) : nullptr)
      document->NotifyViews(hint);
  });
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
