/*
 * Prints a picture on a single page, directly or through a preview. Both ways wrap the picture in
 * a shared, read-only copy and hand it to a printout, whose OnPrintPage renders it into a pixel
 * buffer and lets the device context scale that to its place on the page. The paper settings live
 * in one object that the setup dialog and a successful print update and that later prints and
 * previews start from.
 */
#include "pictures/viewwx/PicturePrintout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtk/gtkunixprint.h>

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/printdlg.h>
#include <wx/toplevel.h>

#include "pictures/view/PictureViewRenderer.h"
#include "pictures/view/PictureZoom.h"

namespace {

// The paper and its settings, the same for every print and preview of the session.
wxPageSetupDialogData& PageSetup() {
  static wxPageSetupDialogData setup;
  return setup;
}

wxString TitleOf(wxWindow* parent) {
  wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
  return top ? top->GetLabel() : wxString();
}

}  // namespace

CPicturePrintout::CPicturePrintout(std::shared_ptr<const CPicture> page, const wxString& title)
    : wxPrintout(title), m_page(std::move(page)) {}

void CPicturePrintout::GetPageInfo(int* minPage, int* maxPage, int* selectionFrom, int* selectionTo) {
  *minPage = *maxPage = *selectionFrom = *selectionTo = 1;
}

bool CPicturePrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (page != 1 || !dc || !m_page || !m_page->IsValid()) return true;  // a copy without pixels prints nothing
  int pageWidth = 0, pageHeight = 0;
  GetPageSizePixels(&pageWidth, &pageHeight);
  const uint32_t width = m_page->GetWidth(), height = m_page->GetHeight();
  const PageRect place = PrintFit(pageWidth, pageHeight, width, height);
  // A place without area would make the scales below zero, and the position is divided by them.
  if (place.width <= 0 || place.height <= 0) return true;

  // The picture at no more pixels than the page gives it; the printer's scaling does the rest.
  const double shrink = std::min(1.0, double(place.width) / width);
  // The buffer is never larger than the picture: one 4000 pixels wide placed at 2000 is rendered
  // at 2000 and drawn at scale 1, while one 200 wide placed at 2000 stays at 200 and is drawn at
  // scale 10.
  PictureViewLayout layout;
  layout.mode = kViewStretch;
  layout.width = width, layout.height = height;
  layout.clientWidth = std::max(1, int(std::lround(width * shrink)));
  // A very flat picture can round to zero rows here, so at least one is kept.
  layout.clientHeight = std::max(1, int(std::lround(height * shrink)));
  ViewCanvas canvas;
  if (!canvas.Allocate({0, 0, layout.clientWidth, layout.clientHeight})) return true;
  ViewBackground paper;
  RenderPictureView(m_page.get(), layout, paper, shrink < 1, canvas);
  // The image borrows the canvas's pixels (the last argument), so the canvas must outlive it.
  const wxImage image(layout.clientWidth, layout.clientHeight, canvas.rgb.data(), true);

  // The drawing is in the printer's page pixels; a preview's DC is the screen's, so it is scaled to the page.
  FitThisSizeToPage(wxSize(pageWidth, pageHeight));
  // Read after FitThisSizeToPage, which sets the scale that the picture's own scale multiplies.
  double userX = 1, userY = 1;
  dc->GetUserScale(&userX, &userY);
  const double scaleX = double(place.width) / layout.clientWidth, scaleY = double(place.height) / layout.clientHeight;
  dc->SetUserScale(userX * scaleX, userY * scaleY);
  // The user scale applies to positions too, so the offset is divided by it: a left edge of 500 at
  // scale 10 is passed as 50.
  dc->DrawBitmap(wxBitmap(image), wxCoord(std::lround(place.left / scaleX)),
                 wxCoord(std::lround(place.top / scaleY)));
  dc->SetUserScale(userX, userY);
  return true;
}

bool PrintPicture(wxWindow* parent, CPicture page, bool prompt) {
  if (!page.IsValid()) return false;
  CPicturePrintout printout(std::make_shared<const CPicture>(std::move(page)), TitleOf(parent));
  wxPrintDialogData data(PageSetup().GetPrintData());
  wxPrinter printer(&data);
  const bool printed = printer.Print(parent, &printout, prompt);
  // Keeps the choices made in the dialog for the next print; a cancelled or failed print leaves
  // the old settings.
  if (printed) PageSetup().SetPrintData(printer.GetPrintDialogData().GetPrintData());
  return printed;
}

bool HasPrinter() {
  bool found = false;
  // The final TRUE makes GTK wait until the enumeration ends, so `found` is settled, and still in
  // scope, whenever the callback writes it.
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) -> gboolean {
        if (gtk_printer_is_virtual(printer)) return FALSE;
        *static_cast<bool*>(data) = true;
        return TRUE;  // one is enough
      },
      &found, nullptr, TRUE);
  return found;
}

bool ShowPicturePageSetup(wxWindow* parent) {
  wxPageSetupDialog dialog(parent ? wxGetTopLevelParent(parent) : nullptr, &PageSetup());
  if (dialog.ShowModal() != wxID_OK) return false;
  PageSetup() = dialog.GetPageSetupDialogData();
  return true;
}

bool ShowPicturePrintPreview(wxWindow* parent, CPicture page) {
  if (!page.IsValid()) return false;
  const auto shared = std::make_shared<const CPicture>(std::move(page));
  const wxString title = TitleOf(parent);
  wxPrintDialogData data(PageSetup().GetPrintData());
  // The preview owns both printouts, one to show and one to print from its frame; they share the
  // pixels. Deleting the preview deletes them.
  auto* preview =
      new wxPrintPreview(new CPicturePrintout(shared, title), new CPicturePrintout(shared, title), &data);
  if (!preview->IsOk()) {
    delete preview;
    return false;
  }
  auto* frame = new wxPreviewFrame(preview, parent ? wxGetTopLevelParent(parent) : nullptr, title,
                                   wxDefaultPosition, wxSize(800, 700));
  // The frame, which now owns the preview, builds its canvas and control bar here, so this must
  // come before Show.
  frame->Initialize();
  frame->Show();
  return true;
}
