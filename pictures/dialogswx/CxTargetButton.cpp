#include "pictures/dialogswx/CxTargetButton.h"

#include <wx/button.h>
#include <wx/icon.h>

#include "platform/wx/ImageBuilder.h"

bool CxTargetButton::Attach(wxWindow* control) {
  m_button = dynamic_cast<wxButton*>(control);
  return m_button != nullptr;
}

void CxTargetButton::SetIcon(uint16_t iconId) {
  if (m_button == nullptr) return;
  const wxIcon icon = LoadResIcon(iconId, 16);
  m_hasIcon = icon.IsOk();
  if (!m_hasIcon) return;
  wxBitmap bitmap;
  bitmap.CopyFromIcon(icon);
  m_button->SetBitmap(bitmap, wxLEFT);
  m_button->SetBitmapMargins(3, 0);
}

void CxTargetButton::SetFaceColour(const wxColour& colour) {
  m_face = colour;
  if (m_button == nullptr) return;
  m_button->SetBackgroundColour(colour);
  m_button->Refresh();
}

void CxTargetButton::SetToolTipText(const wxString& text) {
  if (m_button != nullptr) m_button->SetToolTip(text);
}
