#pragma once
// What a picture view needs from the document it shows. The view keeps only the picture's place on its
// canvas and the state of a gesture under way; everything that outlives a gesture (picture, zoom, tool,
// selection) is the host's. All calls come from the UI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Picture.h"
#include "imaging/PictureSelection.h"
#include "pictures/view/PictureTool.h"
#include "pictures/view/PictureViewMode.h"

// The selection polygon as the select tool draws it, picture pixels with rows counted from the top.
struct PictureViewSelection {
  static constexpr size_t kMaxPoints = 8000;
  std::vector<PicturePoint> points;  // at most kMaxPoints
  bool rectangle = false;            // the 5 points of a Shift rectangle, possibly turned
  bool operator==(const PictureViewSelection&) const = default;
};

// What a selection change does to the picture's selection mask.
enum class SelectionMaskChange {
  kKeep,        // only the outline moved (a gesture under way); the mask stays as it is
  kFromPoints,  // the mask becomes the inside of the (closed) polygon, replacing the old one
  kFromBox,     // the mask becomes the given box (the tracker's rectangle), replacing the old one
  kClear,       // no mask
};

// The status-bar panes the view writes.
enum PictureStatusPane : int { kStatusPanePointer = 0, kStatusPaneZoom = 2 };

class PictureViewHost {
 public:
  virtual ~PictureViewHost() = default;

  // The picture to draw, null while the document has none. The view never changes it; the host replaces it
  // only on the UI thread (an operation's result is swapped in), so a pointer stays valid until the view's
  // next update.
  virtual const CPicture* GetPicture() const = 0;
  // False while the picture must not be read (it is being replaced); the view then draws only the background.
  virtual bool CanReadPicture() const = 0;

  virtual const PictureViewSelection& GetSelection() const = 0;
  // `box` (picture pixels, rows from the top, inclusive) is read only for SelectionMaskChange::kFromBox.
  virtual void SetSelection(const PictureViewSelection& selection, SelectionMaskChange mask,
                            const PictureBox& box) = 0;

  // The zoom factor of the document's views, kept within [1/64, 64] by the view.
  virtual float GetZoom() const = 0;
  virtual void SetZoom(float zoom) = 0;
  // One mode for every picture view of the program.
  virtual PictureViewMode GetViewMode() const = 0;
  virtual void SetViewMode(PictureViewMode mode) = 0;
  virtual PictureTool GetTool() const = 0;
  // The next left-button drag zooms to the dragged rectangle; the view clears it when the drag ends.
  virtual bool IsZoomWindow() const = 0;
  virtual void SetZoomWindow(bool on) = 0;
  // Draw with interpolation.
  virtual bool IsSmooth() const = 0;

  // An image operation runs on the document's worker.
  virtual bool IsBusy() const = 0;

  // Frames of an animated picture; the view's animation timer asks for the next one while the document plays.
  virtual uint32_t GetFrameCount() const = 0;
  virtual uint32_t GetCurrentFrame() const = 0;
  virtual bool IsPlayingAnimation() const = 0;
  virtual void ShowNextFrame() = 0;

  // A text for a pane of the main frame's status bar (pane 0: the pointer's pixel).
  virtual void SetStatusText(int pane, const std::string& text) = 0;  // UTF-8
  // The document's own status texts (size, type, time), as when the view gets the focus.
  virtual void UpdateStatusBar() = 0;

  // The wheel steps through the deposit list in these frame states as well as in the fitted modes.
  virtual bool IsFrameFullScreenOrMaximised() const = 0;
  // Open the previous or next deposit of the deposit list (the host sends the new document its load hint).
  virtual void RequestPreviousDeposit() = 0;
  virtual void RequestNextDeposit() = 0;

  // A command of the picture window (the context menu's items, zoom keys, print): the resource id of the
  // command, as the menus carry it. The host runs it as if chosen from its menu.
  virtual void RequestCommand(int commandId) = 0;
  // Escape in the view while an image operation runs: the operation should stop early (its escape flag).
  virtual void RequestStopOperation() {}
  // Whether a command of the context menu is enabled and checked now; false leaves the items to the frame's
  // own update handling.
  virtual bool GetCommandState(int commandId, bool& enabled, bool& checked) const {
    (void)commandId, (void)enabled, (void)checked;
    return false;
  }
};
