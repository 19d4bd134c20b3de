#pragma once
// The picture view without a window: the layout of its picture, the mouse tools and gestures as state
// machines over the document (PictureViewHost), and what a paint draws. The window feeds it its events and
// carries out the reactions.
#include <cstdint>
#include <optional>
#include <vector>

#include "pictures/view/PictureViewHost.h"
#include "pictures/view/PictureViewLayout.h"
#include "pictures/view/PictureViewRenderer.h"
#include "pictures/view/ViewCanvas.h"

// A mouse event: the client point, the buttons held after it and the keys held.
struct ViewMouse {
  double x = 0, y = 0;
  bool left = false, right = false;
  bool shift = false, ctrl = false;
};

enum class ViewCursor { kDefault, kMove, kZoom, kCross, kSizeAll, kSizeNWSE, kSizeNESW, kSizeNS, kSizeWE };

struct ViewReaction {
  bool redraw = false;   // repaint (at once: gestures show every step)
  bool scroll = false;   // canvas size or scroll position changed: apply Layout()
  bool startAnts = false;
  bool stopAnts = false;
  bool handled = false;  // the event ends here (no default handling)
  std::optional<ClientRect> area;  // with redraw: only this part of the client area changed
  std::optional<ViewCursor> cursor;
};

class CPictureViewModel {
 public:
  // Most selections: the last point is kept free for closing the polygon.
  static constexpr size_t kMaxFreehandPoints = PictureViewSelection::kMaxPoints - 2;

  explicit CPictureViewModel(PictureViewHost& host) : m_host(host) {}

  // The layout with the document's zoom, mode and picture size as they are now.
  const PictureViewLayout& Layout();

  ViewReaction SetClientSize(int32_t width, int32_t height);
  ViewReaction SetScrollPosition(int32_t x, int32_t y);
  // The document's update hints (UpdateHint values).
  ViewReaction Update(int hint);
  // The status bar shows the zoom in force once the view knows it (its picture and client size), over the
  // document's own texts: as the picture opens and when its view comes forward.
  ViewReaction ShowZoom();

  ViewReaction MouseMove(const ViewMouse& mouse);
  ViewReaction LeftDown(const ViewMouse& mouse);
  ViewReaction LeftUp(const ViewMouse& mouse);
  ViewReaction RightDown(const ViewMouse& mouse);
  ViewReaction RightUp(const ViewMouse& mouse);
  // After a right press: the zoom tool and a right-button gesture on the selection keep the menu away.
  bool WantsContextMenu() const;
  // `delta` as the wheel gives it (120 a notch, positive away from the user).
  ViewReaction Wheel(const ViewMouse& mouse, int delta);
  // A tick of the 333 ms timer while the selection outline animates.
  ViewReaction AdvanceAnts();
  int AntsPhase() const { return m_antsPhase; }
  bool AntsRunning() const { return m_antsRunning; }
  ViewCursor CursorAt(const ViewMouse& mouse);

  // The tracker's rectangle in client coordinates, none while it is empty.
  std::optional<ClientRect> TrackerRect();
  // Draws the background, the picture, the selection outline and the tracker or rubber band into `canvas`
  // (allocated for the client area to paint). Background and picture come from a drawing of the whole client
  // area that is kept until the layout, the picture or its content change, so the outline's steps and the
  // gestures never redraw the picture.
  void Render(ViewCanvas& canvas, const ViewBackground& background);
  // How many times the kept drawing was made (for tests of what a paint costs).
  uint64_t PictureRenders() const { return m_pictureRenders; }

 private:
  enum class Drag { kNone, kTool, kZoomBand, kTrackerBand, kTrackerEdit };
  struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
  };

  // A change of zoom or mode keeps the picture point under client point `from` at client point `to`.
  struct Anchor {
    double fromX = 0, fromY = 0, toX = 0, toY = 0;
  };

  const CPicture* Picture() const;
  void Sync();
  ViewReaction Relayout(std::optional<Anchor> anchor = std::nullopt);
  void CentreInClient();
  ViewReaction StartAnts();
  ViewReaction StopAnts();
  PictureViewLayout::Point PictureAt(const ViewMouse& mouse) const;
  ClientRect ToClient(const Rect& picture) const;
  Rect ToPicture(const ClientRect& client) const;
  void SelectTracker();
  int TrackerHit(const ViewMouse& mouse);
  void MoveTool(const ViewMouse& mouse);
  void SelectTool(const ViewMouse& mouse);
  std::optional<Anchor> FinishZoomBand();
  void EditTracker(const ViewMouse& mouse);

  struct CacheKey {
    PictureViewLayout layout;
    const CPicture* picture = nullptr;
    uint32_t frame = 0;  // a shown frame is the same picture object with other pixels
    bool smooth = false;
    ViewBackground background;
    bool operator==(const CacheKey&) const = default;
  };

  PictureViewHost& m_host;
  PictureViewLayout m_layout;
  std::optional<PictureViewLayout> m_shown;  // as last laid out: what the window shows
  // In normal mode a picture smaller than the client area stays centred in it, until the move tool places it.
  bool m_centred = true;
  bool m_zoomToShow = false;
  ViewCanvas m_cache;
  std::optional<CacheKey> m_cacheKey;  // none: the picture's content changed
  uint64_t m_pictureRenders = 0;
  Drag m_drag = Drag::kNone;
  ViewMouse m_down;
  int32_t m_downScrollX = 0, m_downScrollY = 0;
  int32_t m_downOffsetX = 0, m_downOffsetY = 0;
  ClientRect m_band;              // rubber band from its start to the pointer
  std::optional<Rect> m_tracker;  // picture coordinates, so that it stays on its pixels while scrolling
  Rect m_trackerAtDown;
  int m_trackerHandle = -1;       // 0..7 a handle (TrackerHandles), 8 the inside
  bool m_rotateGesture = false;
  bool m_gestureMoved = false;
  PicturePoint m_lastPoint;
  double m_centerX = 0, m_centerY = 0;
  double m_corners[5][2] = {};
  int m_antsPhase = 0;
  bool m_antsRunning = false;
};
