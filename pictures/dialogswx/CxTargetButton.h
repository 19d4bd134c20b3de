#pragma once
// The icon button of the operation dialogs, on a push button of the template: the icon from the language
// library left of the caption, a face colour and a tooltip.
#include <cstdint>

#include <wx/colour.h>
#include <wx/string.h>

class wxButton;
class wxWindow;

class CxTargetButton {
 public:
  CxTargetButton() = default;
  // Takes the template's control; false when it is not a button.
  bool Attach(wxWindow* control);
  wxButton* GetButton() const { return m_button; }

  // An icon the library lacks leaves the button without one.
  void SetIcon(uint16_t iconId);
  bool HasIcon() const { return m_hasIcon; }
  void SetFaceColour(const wxColour& colour);
  wxColour GetFaceColour() const { return m_face; }
  void SetToolTipText(const wxString& text);

 private:
  wxButton* m_button = nullptr;
  bool m_hasIcon = false;
  wxColour m_face;
};
