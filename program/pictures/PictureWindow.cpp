/*
 * Turns paint, size, mouse and timer events into calls on the view model, which decides what they
 * mean and answers with a ViewReaction. Apply carries the answer out as timer starts, timer stops
 * and repaints, so input and document hints reach the screen by the same way. A paint renders a
 * fresh canvas of the client area's size, so no pixels are kept between paints.
 */
#include "program/pictures/PictureWindow.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "pictures/document/PelioDoc.h"

CPictureWindow::CPictureWindow(wxWindow* parent, CPelioDoc& doc)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_doc(doc), m_model(doc), m_antsTimer(this) {
  // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the system from erasing
  // the background first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CPictureWindow::OnPaint, this);
  Bind(wxEVT_SIZE, &CPictureWindow::OnSize, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION})
    Bind(type, &CPictureWindow::OnMouse, this);
  Bind(wxEVT_MOUSEWHEEL, &CPictureWindow::OnWheel, this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Apply(m_model.AdvanceAnts()); });
}

void CPictureWindow::OnDocumentUpdate(int hint) { Apply(m_model.Update(hint)); }

ViewMouse CPictureWindow::MouseOf(const wxMouseEvent& event) const {
  ViewMouse mouse;
  mouse.x = event.GetX(), mouse.y = event.GetY();
  mouse.left = event.LeftIsDown(), mouse.right = event.RightIsDown();
  mouse.shift = event.ShiftDown(), mouse.ctrl = event.ControlDown();
  return mouse;
}

void CPictureWindow::Apply(const ViewReaction& reaction) {
  // A running timer is left alone, because Start would begin its interval anew and repeated
  // reactions could hold the next step back. 333 ms gives about three steps a second.
  if (reaction.startAnts && !m_antsTimer.IsRunning()) m_antsTimer.Start(333);
  if (reaction.stopAnts) m_antsTimer.Stop();
  if (reaction.redraw || reaction.scroll) Refresh(false);
}

void CPictureWindow::OnSize(wxSizeEvent& event) {
  const wxSize size = GetClientSize();
  Apply(m_model.SetClientSize(size.x, size.y));
  Refresh(false);
  event.Skip();
}

void CPictureWindow::OnMouse(wxMouseEvent& event) {
  const ViewMouse mouse = MouseOf(event);
  ViewReaction reaction;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN) {
    SetFocus();
    // With the capture, a drag that leaves the window still delivers its moves and the button's
    // release here.
    if (!HasCapture()) CaptureMouse();
    reaction = m_model.LeftDown(mouse);
  } else if (type == wxEVT_LEFT_UP) {
    // wxWidgets asserts on a release without a capture, so it is checked first.
    if (HasCapture()) ReleaseMouse();
    reaction = m_model.LeftUp(mouse);
  } else if (type == wxEVT_RIGHT_DOWN) {
    reaction = m_model.RightDown(mouse);
  } else if (type == wxEVT_RIGHT_UP) {
    reaction = m_model.RightUp(mouse);
  } else {
    reaction = m_model.MouseMove(mouse);
  }
  Apply(reaction);
  if (!reaction.handled) event.Skip();
}

void CPictureWindow::OnWheel(wxMouseEvent& event) {
  Apply(m_model.Wheel(MouseOf(event), event.GetWheelRotation()));
}

void CPictureWindow::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  ViewCanvas canvas;
  if (!canvas.Allocate(ClientRect{0, 0, size.x, size.y})) return;
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE);
  ViewBackground background;
  // Packs the colour as 0xRRGGBB: red 16, green 32, blue 48 becomes 0x102030.
  background.window = (uint32_t(window.Red()) << 16) | (uint32_t(window.Green()) << 8) | window.Blue();
  m_model.Render(canvas, background);
  // wxImage takes the buffer over; it is copied so the canvas stays the model's.
  unsigned char* rgb = static_cast<unsigned char*>(malloc(canvas.rgb.size()));
  // The buffer comes from malloc because wxImage frees it with free; without memory this paint
  // draws nothing.
  if (!rgb) return;
  std::copy(canvas.rgb.begin(), canvas.rgb.end(), rgb);
  const wxImage image(int(canvas.Width()), int(canvas.Height()), rgb);
  dc.DrawBitmap(wxBitmap(image), 0, 0);
}
