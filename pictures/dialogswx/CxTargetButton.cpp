/*
 * Draws and runs a custom wxWidgets button that acts as a push button, check box or radio button
 * according to template style bits. Create decodes the bits and binds the events; Attach puts the
 * button in place of an existing control. Mouse handlers keep three flags, tracking, pushed and
 * hovering, and Draw derives the whole look from them, the checked state and the focus. A
 * completed click, Space or Enter ends in Press, which updates the check state first and then
 * sends wxEVT_BUTTON. Radio buttons find their group by walking the parent's children.
 */
#include "pictures/dialogswx/CxTargetButton.h"

#include <algorithm>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/icon.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include "platform/wx/DialogBuilder.h"
#include "platform/wx/ImageBuilder.h"

namespace {
// The template's button and window style bits this button reads.
constexpr uint32_t kBsPushLike = 0x1000, kBsFlat = 0x8000, kBsAlignMask = 0x300, kBsLeft = 0x100,
                   kBsRight = 0x200, kWsGroup = 0x20000;

wxColour Sys(wxSystemColour colour) { return wxSystemSettings::GetColour(colour); }

// A one-pixel frame, `topLeft` on the top and left, `bottomRight` on the bottom and right.
void Frame(wxDC& dc, wxRect r, const wxColour& topLeft, const wxColour& bottomRight) {
  dc.SetPen(wxPen(topLeft));
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
  dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
  dc.SetPen(wxPen(bottomRight));
  dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
  // wxDC::DrawLine leaves out its end point, so the line runs one pixel past the left edge to
  // cover the bottom left corner.
  dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
}

void RaisedEdge(wxDC& dc, const wxRect& r) {
  Frame(dc, r, Sys(wxSYS_COLOUR_3DLIGHT), Sys(wxSYS_COLOUR_3DDKSHADOW));
  Frame(dc, wxRect(r).Deflate(1), Sys(wxSYS_COLOUR_BTNHIGHLIGHT), Sys(wxSYS_COLOUR_BTNSHADOW));
}

void SunkenEdge(wxDC& dc, const wxRect& r) {
  Frame(dc, r, Sys(wxSYS_COLOUR_BTNSHADOW), Sys(wxSYS_COLOUR_BTNHIGHLIGHT));
  Frame(dc, wxRect(r).Deflate(1), Sys(wxSYS_COLOUR_3DDKSHADOW), Sys(wxSYS_COLOUR_3DLIGHT));
}
}  // namespace

// An id that is not in the template yields 0, which Create turns into a plain push button.
uint32_t TemplateButtonStyle(const DialogResource& resource, int id) {
  for (const DialogTemplateItem& item : resource.dialogTemplate.items)
    if (item.id == id) return item.style;
  return 0;
}

bool CxTargetButton::Create(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                            uint32_t style) {
  // The push-like bit makes a check box or radio button shift its content by a pixel when pressed;
  // push buttons get the shift below in any case.
  m_pushedOffset = (style & kBsPushLike) != 0;
  m_flat = (style & kBsFlat) != 0;
  const uint32_t align = style & kBsAlignMask;
  m_alignment = align == kBsLeft ? wxALIGN_LEFT : align == kBsRight ? wxALIGN_RIGHT : wxALIGN_CENTER_HORIZONTAL;
  // The low bits name the kind: 3 is a check box, 9 a radio button. A value of 0xB matches both
  // tests and becomes a check box because that test comes first.
  if ((style & 3) == 3) m_kind = kCheckBox;
  else if ((style & 9) == 9) m_kind = kRadio;
  else m_kind = kPush, m_pushedOffset = true;
  // A check box or radio button has a border only when it is push-like.
  if (m_kind != kPush && !(style & kBsPushLike)) m_border = false;
  // wxAutoBufferedPaintDC in OnPaint needs this style, which also leaves the whole background to
  // Draw.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "CxTargetButton")) return false;
  SetLabel(label);
  // The window name carries the group mark that SetCheck reads back, so changing either text here
  // without the one there breaks the radio groups.
  SetName(style & kWsGroup ? "CxTargetButton group" : "CxTargetButton");
  m_text = Sys(wxSYS_COLOUR_BTNTEXT);
  m_face = Sys(wxSYS_COLOUR_BTNFACE);
  Bind(wxEVT_PAINT, &CxTargetButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CxTargetButton::OnLeftDown, this);
  // The second press of a fast pair arrives as a double click; without this binding it would be
  // lost.
  Bind(wxEVT_LEFT_DCLICK, &CxTargetButton::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CxTargetButton::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CxTargetButton::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CxTargetButton::OnLeave, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CxTargetButton::OnCaptureLost, this);
  Bind(wxEVT_KILL_FOCUS, &CxTargetButton::OnKillFocus, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) { Refresh(); event.Skip(); });
  Bind(wxEVT_KEY_DOWN, &CxTargetButton::OnKey, this);
  Bind(wxEVT_CHAR_HOOK, &CxTargetButton::OnCharHook, this);
  return true;
}

// Replaces `control` with this button, taking over its id, label, place, font and state. It works
// once, on a button not yet created, and destroys `control` on success, so the caller's pointer is
// dead afterwards. When it returns false, `control` is still there.
bool CxTargetButton::Attach(wxWindow* control, uint32_t style) {
  if (control == nullptr || control->GetParent() == nullptr || GetHandle() != nullptr) return false;
  if (!Create(control->GetParent(), control->GetId(), control->GetLabel(), control->GetPosition(),
              control->GetSize(), style))
    return false;
  SetFont(control->GetFont());
  // Needs the old control alive. It also moves the button within the parent's child list, the
  // order in which SetCheck looks for radio groups.
  MoveAfterInTabOrder(control);
  Show(control->IsShown());
  Enable(control->IsEnabled());
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control));
  // The default item is read before the control goes and set again after it, so Enter keeps its
  // button in the dialog. m_default is true only with a non-null `top`, which makes the later call
  // valid.
  m_default = top != nullptr && top->GetDefaultItem() == control;
  control->Destroy();
  if (m_default) top->SetDefaultItem(this);
  return true;
}

void CxTargetButton::SetIcon(uint16_t iconId) {
  // The old bitmap is cleared first, so an icon that fails to load leaves a button with text
  // alone.
  m_icon = wxBitmap();
  const wxIcon icon = LoadResIcon(iconId, 16);
  if (icon.IsOk()) m_icon.CopyFromIcon(icon);
  // DoGetBestSize counts the icon, so a cached size would be out of date.
  InvalidateBestSize();
  Refresh();
}

void CxTargetButton::SetFaceColour(const wxColour& colour) {
  m_face = colour;
  Refresh();
}

void CxTargetButton::SetToolTipText(const wxString& text, const wxString& checkedText) {
  m_tip = text, m_checkedTip = checkedText;
  ShowTip();
}

void CxTargetButton::ShowTip() {
  const wxString& text = m_checked && !m_checkedTip.empty() ? m_checkedTip : m_tip;
  // Empty text is passed on only to clear a tip that exists already.
  if (!text.empty() || GetToolTip() != nullptr) SetToolTip(text);
}

// Sets the state without sending an event. A push button never becomes checked. Checking a radio
// button unchecks the others of its group, while unchecking one leaves the group alone.
void CxTargetButton::SetCheck(bool checked) {
  m_checked = m_kind != kPush && checked;
  if (m_checked && m_kind == kRadio && GetParent() != nullptr) {
    // The group: the run of sibling buttons around this one, each run starting at a template group mark.
    const wxWindowList& siblings = GetParent()->GetChildren();
    std::vector<CxTargetButton*> run;
    size_t self = 0;
    auto startsGroup = [](CxTargetButton* b) { return b->GetName() == "CxTargetButton group"; };
    for (wxWindow* window : siblings) {
      auto* button = dynamic_cast<CxTargetButton*>(window);
      const bool seenSelf = std::find(run.begin(), run.end(), this) != run.end();
      // A run ends at another kind of window or at a new group mark. With siblings A (mark), B, C,
      // D (mark), E and this button C, the run is A, B, C and the walk stops at D. For E, the mark
      // on D discards A to C and starts afresh.
      if (button == nullptr || (startsGroup(button) && !run.empty())) {
        if (seenSelf) break;
        run.clear();
      }
      if (button == nullptr) continue;
      if (button == this) self = run.size();
      run.push_back(button);
    }
    for (size_t i = 0; i < run.size(); ++i)
      if (i != self) run[i]->UncheckFromGroup();
  }
  ShowTip();
  Refresh();
}

void CxTargetButton::UncheckFromGroup() {
  if (!m_checked) return;
  m_checked = false;
  ShowTip();
  Refresh();
}

// The state changes before the event, so a handler reads the new one from GetInt. A radio button
// that is already checked stays checked and still sends its click. The event goes last because a
// handler may close the dialog, and no member is touched after it.
void CxTargetButton::Press() {
  if (m_kind == kCheckBox) SetCheck(!m_checked);
  else if (m_kind == kRadio) SetCheck(true);
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  click.SetInt(m_checked ? 1 : 0);
  ProcessWindowEvent(click);
}

void CxTargetButton::ReleaseTracking() {
  // wxWidgets asserts when a window releases a mouse it has not captured.
  if (HasCapture()) ReleaseMouse();
  m_tracking = false;
  m_pushed = false;
  Refresh();
}

void CxTargetButton::OnLeftDown(wxMouseEvent&) {
  m_hovering = false;
  // The event is not skipped, so the toolkit's own handling does not run and the focus must be set
  // here.
  SetFocus();
  if (!HasCapture()) CaptureMouse();
  m_tracking = true;
  m_pushed = true;
  Refresh();
}

// A release without a press on this button is ignored. The capture is given up before Press, so a
// handler that opens a dialog does not run with the mouse still held.
void CxTargetButton::OnLeftUp(wxMouseEvent& event) {
  if (!m_tracking) return;
  const bool over = GetClientRect().Contains(event.GetPosition());
  ReleaseTracking();
  if (over) Press();
}

void CxTargetButton::OnMotion(wxMouseEvent& event) {
  const bool over = GetClientRect().Contains(event.GetPosition());
  // While the button is held, the pushed look follows the pointer: dragging off lifts it,
  // returning presses it again.
  if (m_tracking && HasCapture()) {
    if (over != m_pushed) {
      m_pushed = over;
      Refresh();
    }
  } else if (over != m_hovering) {  // the toolkit may report the pointer outside just after a capture ends
    m_hovering = over;
    Refresh();
  }
}

void CxTargetButton::OnLeave(wxMouseEvent&) {
  if (m_tracking) return;  // the capture's own leave while pressed
  m_hovering = false;
  Refresh();
}

// wxWidgets requires this handler of a window that captures the mouse. The capture is already
// gone, so there is no ReleaseMouse, and the press ends without a click.
void CxTargetButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_tracking = false;
  m_pushed = false;
  Refresh();
}

// Losing the focus during a press cancels it, so the later release finds no tracking and sends
// nothing.
void CxTargetButton::OnKillFocus(wxFocusEvent& event) {
  ReleaseTracking();
  event.Skip();
}

void CxTargetButton::OnKey(wxKeyEvent& event) {
  // Space acts at once on key down. Other keys are skipped so that Tab and the like still reach
  // the dialog.
  if (event.GetKeyCode() == WXK_SPACE) Press();
  else event.Skip();
}

void CxTargetButton::OnCharHook(wxKeyEvent& event) {
  // Enter presses a focused push button, as a focused platform button does; elsewhere the dialog has it.
  const int key = event.GetKeyCode();
  if (m_kind == kPush && HasFocus() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) Press();
  else event.Skip();
}

wxSize CxTargetButton::DoGetBestSize() const {
  wxClientDC dc(const_cast<CxTargetButton*>(this));
  dc.SetFont(GetFont());
  wxSize size = dc.GetTextExtent(GetLabelText());
  // Margin 4, text 50 by 13 and an icon 16 by 16 give a width of 50 + 12 + 16 = 78 and a height of
  // 16 + 12 = 28.
  size.x += 2 * (m_margin + 2) + (m_icon.IsOk() ? m_icon.GetWidth() : 0);
  size.y = std::max(size.y, m_icon.IsOk() ? m_icon.GetHeight() : 0) + 2 * (m_margin + 2);
  return size;
}

void CxTargetButton::DrawMarks(wxDC& dc, const wxColour& colour, int i) const {
  if (!m_cornerMarks) return;
  const wxSize size = GetClientSize();
  const int p = m_pushedOffset ? 1 : 0;
  // The marks are four L-shaped corners, inset by `i`. The far sides stay one more pixel inside
  // when the content shifts on a press: a width of 80 with i 0 and p 1 puts farX at 75.
  const int near = i + 3, farX = i + size.x - p - 4, farY = i + size.y - p - 4;
  dc.SetPen(wxPen(colour));
  const wxPoint marks[4][3] = {{{i + 7, near}, {near, near}, {near, i + 7}},
                               {{farX - 4, near}, {farX, near}, {farX, i + 7}},
                               {{i + 7, farY}, {near, farY}, {near, farY - 4}},
                               {{farX - 4, farY}, {farX, farY}, {farX, farY - 4}}};
  for (const auto& mark : marks) dc.DrawLines(3, mark);
}

void CxTargetButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);  // drawn off screen, then copied
  Draw(dc);
}

// Paints from back to front: fill, marks, icon and border, then focus marks and text. It changes
// no member, so each call depends only on the present state.
void CxTargetButton::Draw(wxDC& dc) const {
  const wxRect item(GetClientSize());
  const wxColour face = Sys(wxSYS_COLOUR_BTNFACE), light = Sys(wxSYS_COLOUR_BTNHIGHLIGHT);
  const wxColour shadow = Sys(wxSYS_COLOUR_BTNSHADOW);
  auto fill = [&](const wxColour& colour) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(item);
  };
  wxRect text = item;
  text.x += m_margin + 2, text.width -= 2 * (m_margin + 2);
  dc.SetFont(GetFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxPoint iconAt(m_margin, m_icon.IsOk() ? std::max(0, item.height / 2 - m_icon.GetHeight() / 2) : 0);
  if (m_icon.IsOk()) text.x += m_icon.GetWidth(), text.width -= m_icon.GetWidth();
  wxString plain;
  // Strips the mnemonic sign and finds its letter, which DrawLabel underlines: "&Open" gives
  // "Open" and index 0.
  const int accel = wxControl::FindAccelIndex(GetLabel(), &plain);
  const int align = m_alignment | wxALIGN_CENTER_VERTICAL;

  if (!IsEnabled()) {
    fill(face);
    if (m_icon.IsOk()) dc.DrawBitmap(m_icon.ConvertToDisabled(), iconAt, true);
    if (m_border && !m_flat) RaisedEdge(dc, item);
    // The light copy goes first and the grey one lies a pixel up and left over it, which gives the
    // engraved look; the other order would hide the grey text.
    dc.SetTextForeground(light);
    dc.DrawLabel(plain, text, align, accel);
    dc.SetTextForeground(Sys(wxSYS_COLOUR_GRAYTEXT));
    dc.DrawLabel(plain, wxRect(text.x - 1, text.y - 1, text.width, text.height), align, accel);
    return;
  }
  bool marked = false;
  const bool pressed = m_pushed || m_checked;
  if (pressed) {
    // A face equal to the system colour counts as not set and is lightened when pressed. A push
    // button with its own colour keeps it; a checked box or radio button turns light either way.
    fill(m_kind != kPush || m_face == face ? light : m_face);
    if (m_hovering) DrawMarks(dc, m_text, 0), marked = true;
    const int offset = m_pushedOffset ? 1 : 0;
    if (m_icon.IsOk()) dc.DrawBitmap(m_icon, iconAt + wxPoint(offset, offset), true);
    text.Offset(offset, offset);
    if (m_border) {
      if (m_flat) Frame(dc, item, shadow, light);
      else SunkenEdge(dc, item);
    }
  } else {
    fill(m_hovering && m_face == face ? light : m_face);
    if (m_hovering) DrawMarks(dc, m_text, 0), marked = true;
    if (m_icon.IsOk()) dc.DrawBitmap(m_icon, iconAt, true);
    // A flat button shows its frame only under the pointer. The default button gets a double edge,
    // sunken outside and raised inside.
    if (m_border && (m_hovering || !m_flat)) {
      if (m_default) {
        SunkenEdge(dc, item);
        RaisedEdge(dc, wxRect(item).Deflate(1));
      } else {
        Frame(dc, item, light, shadow);
      }
    }
  }
  if (HasFocus() && m_margin > 0) {
    // Focus marks take the tooltip background colour on an idle button. On a pressed one without
    // hover they use the text colour, one pixel further in. Under the pointer the marks are
    // already drawn, and `marked` prevents a second set.
    if (!m_hovering && !pressed) DrawMarks(dc, Sys(wxSYS_COLOUR_INFOBK), 0);
    else if (!marked) DrawMarks(dc, m_text, 1);
  }
  dc.SetTextForeground(m_text);
  dc.DrawLabel(plain, text, align, accel);
}
