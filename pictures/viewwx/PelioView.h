#pragma once
// The picture view's window: shows its document's picture (PictureViewHost) at the zoom, stretched or fitted,
// and feeds its mouse, wheel, scroll bars and timers to the view model. Each paint draws only the client area
// it repaints, from the model's kept drawing of the visible part, so no zoomed copy of the picture exists.
#include <memory>

#include <wx/window.h>

#include "imaging/PictureOptions.h"
#include "pictures/view/PictureViewHost.h"
#include "pictures/view/PictureViewModel.h"
#include "pictures/viewwx/ViewTimer.h"

class CPelioView : public wxWindow {
 public:
  // The background comes from `options` now; later changes of the options leave this view alone.
  CPelioView(wxWindow* parent, PictureViewHost& host, const PictureOptions& options,
             const ViewTimerFactory& timers = MakeWxViewTimer);
  ~CPelioView() override;

  // The document's update hints (UpdateHint).
  void OnUpdate(int hint);
  // The document's status texts and the zoom in force, as when the view comes forward.
  void ShowStatusTexts();
  // Starts or stops the frame animation; the document calls it on its first view.
  void PlayAnimation(bool play);
  // Prints the picture (the selection alone when there is one) fitted to the page; with `prompt` the print
  // dialog asks first. The preview opens in a frame of its own. Both false when nothing could be shown.
  bool Print(bool prompt);
  bool PrintPreview();

  CPictureViewModel& Model() { return m_model; }
  bool IsAntsTimerRunning() const { return m_antsTimer->IsRunning(); }
  bool IsFrameTimerRunning() const { return m_frameTimer->IsRunning(); }

 private:
  ViewMouse MouseOf(const wxMouseEvent& event) const;
  void Apply(const ViewReaction& reaction);
  void ApplyScrollbars();
  void ScrollTo(int x, int y);
  void OnPaint();
  void OnScroll(wxScrollWinEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnSetCursor(wxSetCursorEvent& event);
  void OnFrameTick();
  wxCursor CursorFor(ViewCursor cursor) const;

  PictureViewHost& m_host;
  CPictureViewModel m_model;
  ViewBackground m_background;
  std::unique_ptr<ViewTimer> m_antsTimer;
  std::unique_ptr<ViewTimer> m_frameTimer;
  std::optional<ViewCursor> m_dragCursor;
  bool m_applyingScrollbars = false;
};
