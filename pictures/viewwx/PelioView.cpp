/*
 * Connects a wx window to the picture view model: mouse, wheel, scroll and size events become
 * model calls, and Apply carries out the reaction that each returns. The model's layout is the
 * source of the scroll position, and the scrollbars only mirror it. Commands and their states go
 * to the host, while two timers drive the selection outline and the animation. A cursor set during
 * a gesture is held in m_dragCursor until the buttons are released or the capture is lost.
 */
#include "pictures/viewwx/PelioView.h"

#include <algorithm>
#include <memory>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "pictures/view/MarchingAnts.h"
#include "pictures/view/PicturePrintCopy.h"
#include "pictures/viewwx/PicturePrintout.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/MenuBuilder.h"
#include "resources/resource.h"

namespace {

constexpr int kWheelStep = 120;
constexpr int kScrollLine = 16;
constexpr int kFirstFrameMs = 200;
constexpr uint32_t kNoDelayHundredths = 10;

uint32_t ToRgb(const wxColour& colour) {
  return uint32_t(colour.Red()) << 16 | uint32_t(colour.Green()) << 8 | colour.Blue();
}

}  // namespace

CPelioView::CPelioView(wxWindow* parent, PictureViewHost& host, const PictureOptions& options,
                       const ViewTimerFactory& timers)
    : m_host(host), m_model(host) {
  // Every pixel comes from the paint handler; the toolkit never clears the window first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // A resize has to repaint everything, not just the newly exposed strip, because a centred or
  // fitted picture moves as a whole.
  Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE);
  m_background = ViewBackground::FromOptions(options, ToRgb(GetBackgroundColour()));
  m_antsTimer = timers([this] {
    Apply(m_model.AdvanceAnts());
  });
  m_frameTimer = timers([this] { OnFrameTick(); });

  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // The client size leaves out the scrollbars, so it is the area that the model can lay the
    // picture out in.
    const wxSize size = GetClientSize();
    Apply(m_model.SetClientSize(size.x, size.y));
    event.Skip();
  });
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION})
    Bind(type, &CPelioView::OnMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    // Another window took the pointer: the gesture ends where the pointer was last seen.
    ViewMouse mouse;
    // The event carries no position, so the pointer is asked for. Both button flags stay false,
    // and both releases are sent because either button may have started the gesture.
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    mouse.x = at.x, mouse.y = at.y;
    Apply(m_model.LeftUp(mouse));
    Apply(m_model.RightUp(mouse));
    m_dragCursor.reset();
  });
  Bind(wxEVT_MOUSEWHEEL, &CPelioView::OnWheel, this);
  for (const auto& type :
       {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
        wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &CPelioView::OnScroll, this);
  Bind(wxEVT_CONTEXT_MENU, &CPelioView::OnContextMenu, this);
  Bind(wxEVT_SET_CURSOR, &CPelioView::OnSetCursor, this);
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && m_host.IsBusy())
      m_host.RequestStopOperation();
    else
      event.Skip();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    ShowStatusTexts();
    event.Skip();
  });
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    bool enabled = true, checked = false;
    // An event under the window's own id is no command. That one, and any command the host does
    // not know, is skipped so that handlers further up can answer.
    if (event.GetId() == GetId() || !m_host.GetCommandState(event.GetId(), enabled, checked)) {
      event.Skip();
      return;
    }
    event.Enable(enabled);
    if (event.IsCheckable()) event.Check(checked);
  });
}

// A window must not be destroyed while it holds the mouse capture. The timers are stopped because
// their callbacks hold `this`.
CPelioView::~CPelioView() {
  if (HasCapture()) ReleaseMouse();
  m_antsTimer->Stop();
  m_frameTimer->Stop();
}

void CPelioView::OnUpdate(int hint) { Apply(m_model.Update(hint)); }

// The order matters: the host writes its own texts first, and the model then puts the zoom in
// force over them.
void CPelioView::ShowStatusTexts() {
  m_host.UpdateStatusBar();
  Apply(m_model.ShowZoom());
}

// The first tick comes after a fixed 200 ms; from then on OnFrameTick restarts the timer with a
// delay read from the picture.
void CPelioView::PlayAnimation(bool play) {
  if (play)
    m_frameTimer->Start(kFirstFrameMs);
  else
    m_frameTimer->Stop();
}

void CPelioView::OnFrameTick() {
  // While the picture cannot be read, the tick changes nothing and leaves the timer as it is.
  const CPicture* picture = m_host.CanReadPicture() ? m_host.GetPicture() : nullptr;
  if (!picture) return;
  if (!m_host.IsPlayingAnimation()) {
    m_frameTimer->Stop();
    return;
  }
  // Each frame stays for its own delay (hundredths of a second); no delay plays at the usual ten a second.
  const uint32_t delay = picture->GetFrameDelay();
  // Hundredths of a second times 10 are milliseconds: a delay of 5 gives 50 ms and a delay of 0
  // gives 100 ms. The cap of 2^20 keeps the product within an int.
  m_frameTimer->Start(int((delay == 0 ? kNoDelayHundredths : std::min<uint32_t>(delay, 1u << 20)) * 10));
  m_host.ShowNextFrame();
  Refresh(false);
}

ViewMouse CPelioView::MouseOf(const wxMouseEvent& event) const {
  ViewMouse mouse;
  mouse.x = event.GetX(), mouse.y = event.GetY();
  mouse.left = event.LeftIsDown(), mouse.right = event.RightIsDown();
  mouse.shift = event.ShiftDown(), mouse.ctrl = event.ControlDown();
  return mouse;
}

// Scrollbars come first, since showing or hiding one can change the client area that is then
// repainted. Stop comes before start, so a reaction that asks for both leaves the outline's timer
// running.
void CPelioView::Apply(const ViewReaction& reaction) {
  if (reaction.scroll) ApplyScrollbars();
  if (reaction.stopAnts) m_antsTimer->Stop();
  if (reaction.startAnts) m_antsTimer->Start(kAntsIntervalMs);
  if (reaction.cursor) {
    // Remembered as well as set, because wx asks again through OnSetCursor, which would otherwise
    // go back to the cursor for the point under the pointer.
    m_dragCursor = reaction.cursor;
    SetCursor(CursorFor(*reaction.cursor));
  }
  if (!reaction.redraw) return;
  // The right and bottom edges are exclusive, so their plain difference is the size. Passing false
  // asks for no background erase, as the paint covers every pixel itself.
  if (reaction.area)
    RefreshRect(wxRect(int(reaction.area->left), int(reaction.area->top), int(reaction.area->right - reaction.area->left),
                       int(reaction.area->bottom - reaction.area->top)),
                false);
  else
    Refresh(false);
}

void CPelioView::ApplyScrollbars() {
  // Showing or hiding a bar can change the client size, and the size event leads back here through
  // Apply; the flag drops that nested call.
  if (m_applyingScrollbars) return;
  m_applyingScrollbars = true;
  const PictureViewLayout& layout = m_model.Layout();
  if (layout.mode == kViewNormal) {
    SetScrollbar(wxHORIZONTAL, layout.scrollX, layout.clientWidth, int(layout.CanvasWidth()));
    SetScrollbar(wxVERTICAL, layout.scrollY, layout.clientHeight, int(layout.CanvasHeight()));
  } else {
    // A zero range removes the bar: outside normal mode there is nothing to scroll.
    SetScrollbar(wxHORIZONTAL, 0, 0, 0);
    SetScrollbar(wxVERTICAL, 0, 0, 0);
  }
  m_applyingScrollbars = false;
}

void CPelioView::ScrollTo(int x, int y) { Apply(m_model.SetScrollPosition(x, y)); }

// Works out the new position from the model's layout rather than from the bar. Line steps are 16
// pixels and page steps one client width or height, at least 1. Only the thumb events, which reach
// the last branch, bring a position of their own. The other axis is passed on unchanged.
void CPelioView::OnScroll(wxScrollWinEvent& event) {
  const PictureViewLayout& layout = m_model.Layout();
  const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
  const int now = horizontal ? layout.scrollX : layout.scrollY;
  const int page = std::max(1, horizontal ? layout.clientWidth : layout.clientHeight);
  const int64_t extent = horizontal ? layout.CanvasWidth() : layout.CanvasHeight();
  const wxEventType type = event.GetEventType();
  int to = now;
  if (type == wxEVT_SCROLLWIN_TOP) to = 0;
  else if (type == wxEVT_SCROLLWIN_BOTTOM) to = int(std::min<int64_t>(extent, INT32_MAX));
  else if (type == wxEVT_SCROLLWIN_LINEUP) to = now - kScrollLine;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) to = now + kScrollLine;
  else if (type == wxEVT_SCROLLWIN_PAGEUP) to = now - page;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) to = now + page;
  else to = event.GetPosition();
  ScrollTo(horizontal ? to : layout.scrollX, horizontal ? layout.scrollY : to);
}

void CPelioView::OnMouse(wxMouseEvent& event) {
  const ViewMouse mouse = MouseOf(event);
  const wxEventType type = event.GetEventType();
  // Default handling goes on for all these events, except for a right press that the model reports
  // as handled below.
  event.Skip();
  if (type == wxEVT_LEFT_DOWN) {
    SetFocus();
    // With the capture, moves and the release still arrive when the pointer leaves the window
    // during a drag.
    if (!HasCapture()) CaptureMouse();
    Apply(m_model.LeftDown(mouse));
  } else if (type == wxEVT_LEFT_UP) {
    Apply(m_model.LeftUp(mouse));
  } else if (type == wxEVT_RIGHT_DOWN) {
    // Any press makes this the picture the keyboard and the clipboard commands work on.
    SetFocus();
    const ViewReaction reaction = m_model.RightDown(mouse);
    Apply(reaction);
    // Unhandled, the press goes on to become the context menu, which the model may still refuse.
    if (reaction.handled) event.Skip(false);
    // Asked after RightDown, because the answer depends on that press. When a menu is to follow,
    // the pointer is left uncaptured.
    if (!m_model.WantsContextMenu() && !HasCapture()) CaptureMouse();
  } else if (type == wxEVT_RIGHT_UP) {
    Apply(m_model.RightUp(mouse));
  } else {
    // Apply only marks the window for repainting; Update paints at once. Moves without a button
    // held can wait for the next ordinary paint.
    const ViewReaction reaction = m_model.MouseMove(mouse);
    Apply(reaction);
    // A gesture shows each of its steps.
    if (reaction.redraw && (mouse.left || mouse.right)) Update();
  }
  // The flags give the buttons still held after this event, so letting go of one while the other
  // is down keeps the capture and the cursor.
  if ((type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP) && !mouse.left && !mouse.right) {
    if (HasCapture()) ReleaseMouse();
    if (m_dragCursor) {
      m_dragCursor.reset();
      SetCursor(wxNullCursor);
    }
  }
}

void CPelioView::OnWheel(wxMouseEvent& event) {
  ViewMouse mouse = MouseOf(event);
  const bool horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
  // The model sees only the vertical wheel; the horizontal one goes straight to scrolling.
  const ViewReaction reaction = horizontal ? ViewReaction{} : m_model.Wheel(mouse, event.GetWheelRotation());
  Apply(reaction);
  if (reaction.handled) return;
  const PictureViewLayout& layout = m_model.Layout();
  if (layout.mode != kViewNormal) return;
  const int lines = event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3;
  // One notch of 120 at 3 lines gives -120 * 3 * 16 / 120 = -48 pixels. Multiplying before
  // dividing keeps the small steps of fine wheels: a rotation of 40 still gives -16.
  const int step = -event.GetWheelRotation() * lines * kScrollLine / kWheelStep;
  // Away from the user scrolls up; the horizontal wheel scrolls across.
  if (horizontal)
    ScrollTo(layout.scrollX - step, layout.scrollY);
  else
    ScrollTo(layout.scrollX, layout.scrollY + step);
}

void CPelioView::OnContextMenu(wxContextMenuEvent& event) {
  if (!m_model.WantsContextMenu()) return;
  std::unique_ptr<wxMenu> menu(LoadResPopupMenu(IDR_PICTURE_POPUP));
  if (!menu) return;
  const wxPoint at = event.GetPosition();
  // The chosen command goes to the document. The items take their state (enabled, checked, text) from the
  // picture window's update handlers, which the pop-up's update events reach through this window's parents:
  // wx's GetPopupMenuSelectionFromUser would silence those events.
  int chosen = wxID_NONE;
  menu->Bind(wxEVT_MENU, [&chosen](wxCommandEvent& choice) { chosen = choice.GetId(); });
  // A menu opened from the keyboard has no position, and PopupMenu then uses the pointer's. A real
  // position is in screen coordinates and has to be converted.
  PopupMenu(menu.get(), at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at));
  // The menu's Copy and Paste are this picture's, wherever the keyboard went meanwhile.
  SetFocus();
  // Requested only once the menu has closed and the focus is back here, so the command finds this
  // view focused.
  if (chosen != wxID_NONE) m_host.RequestCommand(chosen);
}

wxCursor CPelioView::CursorFor(ViewCursor cursor) const {
  switch (cursor) {
    case ViewCursor::kMove: {
      // Loaded once, at first use, and shared by all views. If the resource does not load, a stock
      // cursor stands in for it.
      static const wxCursor move = LoadResCursor(IDC_MOVE_TOOL);
      return move.IsOk() ? move : wxCursor(wxCURSOR_HAND);
    }
    case ViewCursor::kZoom: {
      static const wxCursor zoom = LoadResCursor(IDC_ZOOM_TOOL);
      return zoom.IsOk() ? zoom : wxCursor(wxCURSOR_MAGNIFIER);
    }
    case ViewCursor::kCross: return wxCursor(wxCURSOR_CROSS);
    case ViewCursor::kSizeAll: return wxCursor(wxCURSOR_SIZING);
    case ViewCursor::kSizeNWSE: return wxCursor(wxCURSOR_SIZENWSE);
    case ViewCursor::kSizeNESW: return wxCursor(wxCURSOR_SIZENESW);
    case ViewCursor::kSizeNS: return wxCursor(wxCURSOR_SIZENS);
    case ViewCursor::kSizeWE: return wxCursor(wxCURSOR_SIZEWE);
    case ViewCursor::kDefault: break;
  }
  return wxNullCursor;
}

void CPelioView::OnSetCursor(wxSetCursorEvent& event) {
  // During a gesture its cursor wins over whatever lies under the pointer, even when the pointer
  // crosses other parts of the picture.
  if (m_dragCursor) {
    event.SetCursor(CursorFor(*m_dragCursor));
    return;
  }
  ViewMouse mouse;
  mouse.x = event.GetX(), mouse.y = event.GetY();
  const ViewCursor cursor = m_model.CursorAt(mouse);
  if (cursor == ViewCursor::kDefault)
    event.Skip();
  else
    event.SetCursor(CursorFor(cursor));
}

void CPelioView::OnPaint() {
  // The paint DC has to be created even if nothing is drawn, since it is what marks the region as
  // painted; without it Windows would keep sending paint events.
  wxPaintDC dc(this);
  const wxSize client = GetClientSize();
  const wxRect box = GetUpdateRegion().GetBox().Intersect(wxRect(client));
  ViewCanvas canvas;
  // GetRight and GetBottom name the last pixel inside the box, while ClientRect's edges are
  // exclusive: x 10 and width 20 give 29, hence the + 1.
  if (box.IsEmpty() || !canvas.Allocate({box.x, box.y, box.GetRight() + 1, box.GetBottom() + 1})) return;
  m_model.Render(canvas, m_background);
  // The last argument makes the image borrow the canvas's bytes without copying or freeing them,
  // so the canvas has to outlive it. Allocate gives exactly the width * height * 3 bytes that
  // wxImage expects.
  const wxImage image(box.width, box.height, canvas.rgb.data(), true);
  dc.DrawBitmap(wxBitmap(image), box.x, box.y);
}

// Returns false without printing while the host has no readable picture. What goes to the printer
// is the result of PrintCopy for the current selection.
bool CPelioView::Print(bool prompt) {
  const CPicture* picture = m_host.CanReadPicture() ? m_host.GetPicture() : nullptr;
  if (!picture) return false;
  return PrintPicture(this, PrintCopy(*picture, m_host.GetSelection()), prompt);
}

// Builds its copy in the same way as Print, so the same picture and selection lead to the same
// content.
bool CPelioView::PrintPreview() {
  const CPicture* picture = m_host.CanReadPicture() ? m_host.GetPicture() : nullptr;
  if (!picture) return false;
  return ShowPicturePrintPreview(this, PrintCopy(*picture, m_host.GetSelection()));
}
