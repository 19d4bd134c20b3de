#pragma once
// The flat icon button of the operation dialogs, painted by itself: an icon from the language library left of
// the caption, a hover frame of corner marks, and push, check-box or radio behaviour from the template's
// button style. It takes the place of the template's own control:
//   if (m_ok.AttachTo(*this, IDOK)) m_ok.SetIcon(IDI_BUTTON_OK);
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/control.h>
#include <wx/dc.h>
#include <wx/string.h>

struct DialogResource;

// The style word of control `id` in the template, 0 when it has none.
uint32_t TemplateButtonStyle(const DialogResource& resource, int id);

class CxTargetButton : public wxControl {
 public:
  enum Kind : uint8_t { kPush = 0, kCheckBox = 2, kRadio = 4 };

  CxTargetButton() = default;
  // Creates the button with the kind, border and text alignment of the button style `style`.
  bool Create(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size, uint32_t style);
  // Takes the template control's place (id, caption, rectangle, tab order, shown, enabled, default) and
  // destroys it; false without a control.
  bool Attach(wxWindow* control, uint32_t style);
  // The control `id` of a template dialog, with its template style.
  template <class Dialog>
  bool AttachTo(Dialog& dialog, int id) {
    return Attach(dialog.GetDlgItem(id), TemplateButtonStyle(dialog.GetResource(), id));
  }

  // An icon the library lacks leaves the button without one.
  void SetIcon(uint16_t iconId);
  bool HasIcon() const { return m_icon.IsOk(); }
  void SetFaceColour(const wxColour& colour);
  wxColour GetFaceColour() const { return m_face; }
  // The second text shows while the button is checked, when it is not empty.
  void SetToolTipText(const wxString& text, const wxString& checkedText = wxString());

  // A push button never reports itself checked; a radio that gets checked unchecks the rest of its group.
  void SetCheck(bool checked);
  bool GetCheck() const { return m_checked; }
  Kind GetKind() const { return m_kind; }
  bool IsHovering() const { return m_hovering; }
  bool IsPushed() const { return m_pushed; }
  // Paints the button as it shows now.
  void Draw(wxDC& dc) const;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // A check box toggles, a radio sets itself; then the click goes to the dialog.
  void Press();
  void ReleaseTracking();
  void UncheckFromGroup();
  void ShowTip();
  void DrawMarks(wxDC& dc, const wxColour& colour, int inset) const;

  Kind m_kind = kPush;
  bool m_checked = false, m_pushedOffset = false, m_hovering = false, m_tracking = false, m_pushed = false;
  bool m_border = true, m_flat = false, m_cornerMarks = true, m_default = false;
  int m_margin = 3;
  int m_alignment = wxALIGN_CENTER;
  wxColour m_text, m_face;
  wxBitmap m_icon;
  wxString m_tip, m_checkedTip;
};
