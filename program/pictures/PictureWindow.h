#pragma once
// The window that shows a picture document in its tab: the view model draws the visible part into an
// off-screen canvas at each paint, and the mouse and wheel go to its tools.
#include <memory>

#include <wx/timer.h>
#include <wx/window.h>

#include "pictures/view/PictureViewModel.h"

class CPelioDoc;

class CPictureWindow : public wxWindow {
 public:
  CPictureWindow(wxWindow* parent, CPelioDoc& doc);
  // The document's update hints.
  void OnDocumentUpdate(int hint);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void Apply(const ViewReaction& reaction);
  ViewMouse MouseOf(const wxMouseEvent& event) const;

  CPelioDoc& m_doc;
  CPictureViewModel m_model;
  wxTimer m_antsTimer;
};
