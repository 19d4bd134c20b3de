#pragma once
// One page with the picture fitted to it: scaled as far as the page allows without changing its proportions,
// and centred across the spare direction.
#include <memory>

#include <wx/print.h>

#include "imaging/Picture.h"

class wxWindow;

class CPicturePrintout : public wxPrintout {
 public:
  // `page` is what is printed (see PrintCopy); printing and its preview share it.
  CPicturePrintout(std::shared_ptr<const CPicture> page, const wxString& title);
  bool OnPrintPage(int page) override;
  bool HasPage(int page) override { return page == 1; }
  void GetPageInfo(int* minPage, int* maxPage, int* selectionFrom, int* selectionTo) override;

 private:
  std::shared_ptr<const CPicture> m_page;
};

// With `prompt` the print dialog asks first; false when nothing was printed (wxPrinter::GetLastError tells
// a cancel from a missing printer).
bool PrintPicture(wxWindow* parent, CPicture page, bool prompt);
// Whether the print system has a printer to print on ("Print to File" does not count). Asks GTK and waits for
// its answer.
bool HasPrinter();
// Print Setup: the page setup dialog over the paper, orientation and margins that printing and the preview use.
// False when it was cancelled.
bool ShowPicturePageSetup(wxWindow* parent);
// The print preview in a frame of its own, owned by the parent's top-level window; false when the print
// system offers no page.
bool ShowPicturePrintPreview(wxWindow* parent, CPicture page);
