/*
 * Turns mouse, wheel, size and update events into changes of the layout, the tracker and the
 * host's state, and answers with a ViewReaction that tells the window what to do. Sync pulls
 * picture size, zoom and mode from the host before they are used; Relayout then settles the
 * layout, writes the zoom back and remembers the result in m_shown for the next anchored zoom. A
 * gesture stores its starting state on the button press, follows in MouseMove and builds the mask
 * on release. Render puts the outline and tracker over a cached picture.
 */
#include "pictures/view/PictureViewModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/shell/UpdateHint.h"
#include "pictures/view/MarchingAnts.h"
#include "pictures/view/PictureZoom.h"
#include "pictures/view/PointerStatusText.h"
#include "resources/resource.h"

namespace {

// A band dragged up or to the left has its edges swapped; this puts them in order.
ClientRect Normalised(const ClientRect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

// Right and bottom are exclusive, so a point on the border between a handle and the rectangle
// belongs to just one of them.
bool Inside(const ClientRect& r, double x, double y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

const CPicture* CPictureViewModel::Picture() const {
  // The pointer is asked for only while the host allows reading; a null result covers a locked,
  // absent or invalid picture alike.
  const CPicture* picture = m_host.CanReadPicture() ? m_host.GetPicture() : nullptr;
  return picture && picture->IsValid() ? picture : nullptr;
}

// Offsets, scroll position and client size are not touched here, as they belong to the view.
// Without a picture the size becomes 0, which the layout code takes as nothing to place.
void CPictureViewModel::Sync() {
  const CPicture* picture = Picture();
  m_layout.width = picture ? picture->GetWidth() : 0;
  m_layout.height = picture ? picture->GetHeight() : 0;
  m_layout.zoom = ClampZoom(m_host.GetZoom());
  m_layout.mode = m_host.GetViewMode();
}

const PictureViewLayout& CPictureViewModel::Layout() {
  Sync();
  return m_layout;
}

void CPictureViewModel::CentreInClient() {
  const double z = m_layout.zoom;
  auto spare = [z](int32_t client, uint32_t size) {
    // The spare room is halved and turned into picture pixels: a client of 800 and a picture of
    // 200 at zoom 2 give (800 - 400) * 0.5 / 2 = 100. A picture larger than the client gets 0 and
    // is scrolled instead.
    return int32_t(std::clamp(std::trunc((client - size * z) * 0.5 / z), 0.0, double(1 << 30)));
  };
  m_layout.offsetX = spare(m_layout.clientWidth, m_layout.width);
  m_layout.offsetY = spare(m_layout.clientHeight, m_layout.height);
}

// Callers set the host's mode and zoom first, because Sync reads them back here. With an anchor,
// the picture point that was under its `from` position ends up under its `to` position, as far as
// the scroll range allows.
ViewReaction CPictureViewModel::Relayout(std::optional<Anchor> anchor) {
  Sync();
  if (m_layout.mode != kViewNormal) {
    // The fitted modes place the picture themselves; back in normal mode it starts out centred again.
    m_centred = true;
  } else if (m_layout.width != 0 && m_layout.height != 0) {
    // Compares with the layout last shown, so a zoom or mode set by another view or a command is
    // also noticed.
    const bool moved = m_shown && (m_shown->mode != kViewNormal || m_shown->zoom != m_layout.zoom);
    // Must come before the scroll position is worked out, which uses the new offsets.
    if (m_centred) CentreInClient();
    if (m_shown && (moved || anchor)) {
      // The picture point under the anchor (the client's centre unless told) stays where it was.
      const double cx = m_layout.clientWidth * 0.5, cy = m_layout.clientHeight * 0.5;
      const Anchor a = anchor.value_or(Anchor{cx, cy, cx, cy});
      // The old layout finds the point, the new zoom places it.
      const PictureViewLayout::Point p = m_shown->ClientToPicture(a.fromX, a.fromY);
      const double z = m_layout.zoom;
      auto scroll = [](double v) { return int32_t(std::clamp(std::round(v), 0.0, 2147483647.0)); };
      // PictureToClient solved for the scroll position: picture point 100 held at client 50 with
      // zoom 2 and no offset needs 200 - 50 = 150. The layout's own Relayout limits it to the
      // canvas afterwards.
      m_layout.scrollX = scroll((p.x + m_layout.offsetX) * z - a.toX);
      m_layout.scrollY = scroll((p.y + m_layout.offsetY) * z - a.toY);
    }
  }
  const float zoom = m_layout.Relayout();
  // The zoom differs when the fit chose its own or the host's value was out of range.
  if (zoom != m_host.GetZoom()) m_host.SetZoom(zoom);
  // Has to be read before m_shown is overwritten below.
  const bool changed = m_shown && (zoom != m_shown->zoom || m_layout.mode != m_shown->mode);
  if (m_layout.mode == kViewStretch) {
    m_zoomToShow = false;  // a stretched picture has no one zoom
  } else if (m_layout.width != 0 && m_layout.clientWidth > 0 && m_layout.clientHeight > 0 &&
             (changed || m_zoomToShow)) {
    m_zoomToShow = false;
    char text[32];
    std::snprintf(text, sizeof text, "%4.0f %%", double(zoom) * 100);
    m_host.SetStatusText(kStatusPaneZoom, text);
  }
  m_shown = m_layout;
  ViewReaction reaction;
  reaction.redraw = reaction.scroll = true;
  return reaction;
}

ViewReaction CPictureViewModel::SetClientSize(int32_t width, int32_t height) {
  // A negative size counts as an empty client area, which the layout and the tools test for.
  m_layout.clientWidth = std::max(0, width);
  m_layout.clientHeight = std::max(0, height);
  return Relayout();
}

ViewReaction CPictureViewModel::SetScrollPosition(int32_t x, int32_t y) {
  m_layout.scrollX = x;
  m_layout.scrollY = y;
  // The position may be out of range: Relayout pulls it into the canvas, or sets it to 0 in the
  // fitted modes.
  return Relayout();
}

ViewReaction CPictureViewModel::Update(int hint) {
  // The cache key identifies the picture by its pointer, which stays equal when the pixels behind
  // it change, so hints outside this range drop the cached rendering.
  if (hint < kHintFolderChanged || hint > kHintArchiveChanged) m_cacheKey.reset();
  switch (hint) {
    case kHintNone:
    case kHintContentChanged:
    case kHintViewChanged: return Relayout();
    case kHintPictureLoaded: {
      // The tracker is kept in pixels of the picture before, so it does not carry over to the
      // loaded one.
      m_tracker.reset();
      const CPicture* picture = Picture();
      ViewReaction reaction = ShowZoom();
      // Only the stop request is taken over, leaving the redraw and scroll requests of ShowZoom in
      // place.
      if (picture && !picture->HasSelection()) reaction.stopAnts = StopAnts().stopAnts;
      return reaction;
    }
    case kHintFolderChanged:
    case kHintSelectDeposit:
    case kHintArchiveChanged: return {};
    default: {
      ViewReaction reaction;
      reaction.redraw = true;
      return reaction;
    }
  }
}

ViewReaction CPictureViewModel::ShowZoom() {
  // Relayout otherwise writes the zoom pane only on a change. Without a picture or client area the
  // request stays pending until there is something to show.
  m_zoomToShow = true;
  return Relayout();
}

// The flag lets Render draw the outline outside a gesture; the reaction asks the window to start
// the ticks that lead to AdvanceAnts.
ViewReaction CPictureViewModel::StartAnts() {
  m_antsRunning = true;
  ViewReaction reaction;
  reaction.startAnts = true;
  return reaction;
}

ViewReaction CPictureViewModel::StopAnts() {
  m_antsRunning = false;
  ViewReaction reaction;
  reaction.stopAnts = true;
  return reaction;
}

ViewReaction CPictureViewModel::AdvanceAnts() {
  // Moves on even without an outline to draw, wrapping from 7 to 0.
  m_antsPhase = (m_antsPhase + 1) % kAntsPhases;
  ViewReaction reaction;
  const std::vector<PicturePoint>& points = m_host.GetSelection().points;
  reaction.redraw = points.size() >= 3;
  if (!reaction.redraw) return reaction;
  // Only the outline's pixels change.
  Sync();
  // Starts inside out, so that the first point sets all four edges.
  ClientRect bounds{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (const PicturePoint& p : points) {
    const auto c = m_layout.PictureToClient(p.x, p.y);
    // Cut toward zero like the points in DrawMarchingAnts, so the area covers the pixels drawn
    // there. The clamp keeps far-off points within what the integer cast can hold.
    const int64_t x = int64_t(std::trunc(std::clamp(c.x, -1e15, 1e15)));
    const int64_t y = int64_t(std::trunc(std::clamp(c.y, -1e15, 1e15)));
    bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
              std::max(bounds.bottom, y + 1)};
  }
  bounds = {std::max<int64_t>(bounds.left, 0), std::max<int64_t>(bounds.top, 0),
            std::min<int64_t>(bounds.right, m_layout.clientWidth), std::min<int64_t>(bounds.bottom, m_layout.clientHeight)};
  if (bounds.left < bounds.right && bounds.top < bounds.bottom) reaction.area = bounds;
  return reaction;
}

PictureViewLayout::Point CPictureViewModel::PictureAt(const ViewMouse& mouse) const {
  return m_layout.ClientToPicture(mouse.x, mouse.y);
}

ClientRect CPictureViewModel::ToClient(const Rect& r) const {
  // Rounding removes the small errors of the division by the zoom: a client rectangle sent through
  // ToPicture and back under the same layout returns unchanged.
  const auto a = m_layout.PictureToClient(r.left, r.top), b = m_layout.PictureToClient(r.right, r.bottom);
  return {int64_t(std::lround(a.x)), int64_t(std::lround(a.y)), int64_t(std::lround(b.x)),
          int64_t(std::lround(b.y))};
}

CPictureViewModel::Rect CPictureViewModel::ToPicture(const ClientRect& r) const {
  const auto a = m_layout.ClientToPicture(double(r.left), double(r.top));
  const auto b = m_layout.ClientToPicture(double(r.right), double(r.bottom));
  return {a.x, a.y, b.x, b.y};
}

// Also empty when the tracker covers no whole client pixel at this zoom or its edges are swapped;
// m_tracker itself is then kept, and only LeftUp drops it.
std::optional<ClientRect> CPictureViewModel::TrackerRect() {
  Sync();
  if (!m_tracker) return std::nullopt;
  const ClientRect r = ToClient(*m_tracker);
  if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  return r;
}

void CPictureViewModel::SelectTracker() {
  const CPicture* picture = Picture();
  if (!picture || !m_tracker) return;
  // The pixels the rectangle covers: its right and bottom edges lie after the last pixel it holds.
  const Rect& r = *m_tracker;
  PictureBox box;
  // The box is inclusive, so a tracker from 10.2 to 20.0 selects pixels 10 to 19, and one ending
  // at 20.5 selects up to 20.
  box.left = int32_t(std::floor(r.left));
  box.top = int32_t(std::floor(r.top));
  box.right = int32_t(std::ceil(r.right)) - 1;
  box.bottom = int32_t(std::ceil(r.bottom)) - 1;
  PictureViewSelection selection = m_host.GetSelection();
  // The tracker's frame shows this selection, so no polygon is left for the marching outline.
  selection.points.clear();
  m_host.SetSelection(selection, SelectionMaskChange::kFromBox, box);
}

// Gives 0 to 7 for a handle in the order of TrackerHandles, 8 for the inside and -1 for a miss.
// Around a very small rectangle the squares overlap, and the corners win because they come first.
int CPictureViewModel::TrackerHit(const ViewMouse& mouse) {
  const std::optional<ClientRect> rect = TrackerRect();
  if (!rect) return -1;
  const std::vector<ClientRect> handles = TrackerHandles(*rect);
  for (size_t i = 0; i < handles.size(); ++i)
    if (Inside(handles[i], mouse.x, mouse.y)) return int(i);
  return Inside(*rect, mouse.x, mouse.y) ? 8 : -1;
}

ViewCursor CPictureViewModel::CursorAt(const ViewMouse& mouse) {
  if (m_host.GetTool() != kToolTracker) return ViewCursor::kDefault;
  // Indexed by the result of TrackerHit, so it has to follow the order of TrackerHandles, with the
  // inside last.
  static constexpr ViewCursor kHandleCursors[9] = {
      ViewCursor::kSizeNWSE, ViewCursor::kSizeNESW, ViewCursor::kSizeNWSE, ViewCursor::kSizeNESW,
      ViewCursor::kSizeNS,   ViewCursor::kSizeWE,   ViewCursor::kSizeNS,   ViewCursor::kSizeWE,
      ViewCursor::kSizeAll};
  const int hit = TrackerHit(mouse);
  return hit < 0 ? ViewCursor::kDefault : kHandleCursors[hit];
}

ViewReaction CPictureViewModel::LeftDown(const ViewMouse& mouse) {
  Sync();
  ViewReaction reaction;
  m_down = mouse;
  const CPicture* picture = Picture();
  PictureViewSelection selection = m_host.GetSelection();
  // A pending zoom window takes the press whatever the tool is.
  if (m_host.IsZoomWindow()) {
    m_drag = Drag::kZoomBand;
    m_band = {int64_t(mouse.x), int64_t(mouse.y), int64_t(mouse.x), int64_t(mouse.y)};
    reaction.cursor = ViewCursor::kCross;
  } else if (m_host.GetTool() == kToolTracker) {
    if (picture) {
      m_trackerHandle = TrackerHit(mouse);
      // A press beside the tracker clears the old mask at once and starts a new band.
      if (m_trackerHandle < 0) {
        selection.points.clear();
        m_host.SetSelection(selection, SelectionMaskChange::kClear, {});
        m_tracker.reset();
        m_drag = Drag::kTrackerBand;
        m_band = {int64_t(mouse.x), int64_t(mouse.y), int64_t(mouse.x), int64_t(mouse.y)};
      } else {
        m_drag = Drag::kTrackerEdit;
        // A hit implies that m_tracker is set. The copy lets EditTracker apply the whole distance
        // from the press, so rounding does not add up from move to move.
        m_trackerAtDown = *m_tracker;
      }
    }
    reaction.redraw = true;
  } else if (m_host.GetTool() != kToolNone) {
    selection.rectangle = mouse.shift;
    if (picture) {
      m_drag = Drag::kTool;
      // MoveTool computes each position from these values, which makes dragging back undo a shift.
      m_downScrollX = m_layout.scrollX;
      m_downScrollY = m_layout.scrollY;
      m_downOffsetX = m_layout.offsetX;
      m_downOffsetY = m_layout.offsetY;
    }
  }
  // Any press ends the outline; the mask stays until a new one is built.
  reaction.stopAnts = StopAnts().stopAnts;
  m_antsPhase = 0;
  selection.points.clear();
  // Runs for every tool, kToolNone included, and hands over the empty outline together with the
  // new `rectangle` flag.
  m_host.SetSelection(selection, SelectionMaskChange::kKeep, {});
  return reaction;
}

// Works out scroll position, offset and canvas growth from the state at the press. The mode is set
// to normal first, because the canvas size is 0 in the other modes.
void CPictureViewModel::MoveTool(const ViewMouse& mouse) {
  m_host.SetViewMode(kViewNormal);
  Sync();
  const double z = m_layout.zoom;
  int64_t sx = int64_t(m_downScrollX + m_down.x - mouse.x);
  int64_t sy = int64_t(m_downScrollY + m_down.y - mouse.y);
  m_layout.offsetX = m_downOffsetX;
  m_layout.offsetY = m_downOffsetY;
  // Dragged past the canvas's top-left: the picture moves inside the canvas instead.
  if (sx < 0) {
    // With scroll 30 and the pointer 50 to the right, sx is -20; at zoom 2 the offset grows by 10
    // picture pixels and the scroll stays at 0.
    m_layout.offsetX = int32_t(std::min<double>(m_downOffsetX + std::trunc(-sx / z), 1 << 30));
    sx = 0;
  }
  if (sy < 0) {
    m_layout.offsetY = int32_t(std::min<double>(m_downOffsetY + std::trunc(-sy / z), 1 << 30));
    sy = 0;
  }
  // Past its bottom-right, the canvas grows so that the scroll position can follow.
  const int64_t passX = sx + m_layout.clientWidth - m_layout.CanvasWidth();
  const int64_t passY = sy + m_layout.clientHeight - m_layout.CanvasHeight();
  if (passX > 0) m_layout.extraX = int32_t(std::min<double>(m_layout.extraX + std::ceil(passX / z), 1 << 30));
  if (passY > 0) m_layout.extraY = int32_t(std::min<double>(m_layout.extraY + std::ceil(passY / z), 1 << 30));
  m_layout.scrollX = int32_t(std::min<int64_t>(sx, INT32_MAX));
  m_layout.scrollY = int32_t(std::min<int64_t>(sy, INT32_MAX));
  m_layout.Relayout();
  // From here on the picture's place is the user's, so later layouts must not centre it again.
  m_centred = false;
  // Without this the next Relayout would compare with the layout before the drag and could shift
  // the scroll position again.
  m_shown = m_layout;
}

// Called from MouseMove only, so the first point is the pixel of the first move after the press,
// which itself adds none.
void CPictureViewModel::SelectTool(const ViewMouse& mouse) {
  PictureViewSelection selection = m_host.GetSelection();
  const PicturePoint point = m_layout.PixelAt(mouse.x, mouse.y);
  if (mouse.shift) {
    selection.rectangle = true;
    if (selection.points.empty()) {
      selection.points.push_back(point);
    } else {
      const PicturePoint first = selection.points.front();
      // The five points close the rectangle: from (10, 10) to (30, 20) they are (10, 10), (30,
      // 10), (30, 20), (10, 20), (10, 10). Freehand points drawn before Shift was pressed are
      // dropped, except the first.
      selection.points = {first, {point.x, first.y}, point, {first.x, point.y}, first};
    }
  } else {
    if (selection.points.size() >= kMaxFreehandPoints) return;
    // The pointer resting on one pixel adds no point.
    if (!selection.points.empty() && selection.points.back() == point) return;
    selection.points.push_back(point);
  }
  m_host.SetSelection(selection, SelectionMaskChange::kKeep, {});
}

void CPictureViewModel::EditTracker(const ViewMouse& mouse) {
  ClientRect r = ToClient(m_trackerAtDown);
  const int64_t dx = int64_t(mouse.x - m_down.x), dy = int64_t(mouse.y - m_down.y);
  const int h = m_trackerHandle;
  // The numbers are those of TrackerHit: a corner moves two edges, an edge middle one, and the
  // inside (8) all four.
  const bool moveLeft = h == 8 || h == 0 || h == 3 || h == 7, moveRight = h == 8 || h == 1 || h == 2 || h == 5;
  const bool moveTop = h == 8 || h == 0 || h == 1 || h == 4, moveBottom = h == 8 || h == 2 || h == 3 || h == 6;
  if (moveLeft) r.left += dx;
  if (moveRight) r.right += dx;
  if (moveTop) r.top += dy;
  if (moveBottom) r.bottom += dy;
  // An edge pulled past its opposite leaves the rectangle inside out until LeftUp puts it in
  // order.
  m_tracker = ToPicture(r);
}

ViewReaction CPictureViewModel::MouseMove(const ViewMouse& mouse) {
  Sync();
  ViewReaction reaction;
  const CPicture* picture = Picture();
  if (!picture) return reaction;
  const PicturePoint pixel = m_layout.PixelAt(mouse.x, mouse.y);
  const PictureTool tool = m_host.GetTool();

  if (m_drag == Drag::kZoomBand || m_drag == Drag::kTrackerBand) {
    m_band.right = int64_t(mouse.x);
    m_band.bottom = int64_t(mouse.y);
    reaction.redraw = true;
  } else if (m_drag == Drag::kTrackerEdit) {
    EditTracker(mouse);
    reaction.redraw = true;
  } else if (mouse.right && !mouse.left && tool == kToolSelect && m_rotateGesture) {
    PictureViewSelection selection = m_host.GetSelection();
    if (mouse.ctrl) {
      // The step since the last move, not since the press, as m_lastPoint advances below.
      const int32_t dx = pixel.x - m_lastPoint.x, dy = pixel.y - m_lastPoint.y;
      for (PicturePoint& p : selection.points) p.x += dx, p.y += dy;
      // Corners and centre move along, so that letting go of Ctrl turns the rectangle about its
      // new centre.
      for (auto& c : m_corners) c[0] += dx, c[1] += dy;
      m_centerX += dx, m_centerY += dy;
    } else if (selection.rectangle && selection.points.size() == 5) {
      const double a = std::atan2(pixel.y - m_centerY, pixel.x - m_centerX);
      const double b = std::atan2(m_lastPoint.y - m_centerY, m_lastPoint.x - m_centerX);
      // The turn since the last move, as the difference of two angles around the centre. With the
      // centre at (0, 0), going from (10, 0) to (0, 10) is a quarter turn and takes corner (5, 0)
      // to (0, 5).
      const double d = a - b, c = std::cos(d), s = std::sin(d);
      for (size_t i = 0; i < 5; ++i) {
        const double x = m_corners[i][0] - m_centerX, y = m_corners[i][1] - m_centerY;
        // The unrounded corners are kept between moves and only the outline's points are cut to
        // pixels, so many small turns do not distort the rectangle.
        m_corners[i][0] = x * c - y * s + m_centerX;
        m_corners[i][1] = y * c + x * s + m_centerY;
        selection.points[i] = {int32_t(std::trunc(m_corners[i][0])), int32_t(std::trunc(m_corners[i][1]))};
      }
    }
    m_lastPoint = pixel;
    m_gestureMoved = true;
    m_host.SetSelection(selection, SelectionMaskChange::kKeep, {});
    reaction.redraw = true;
  } else if (mouse.left && m_drag == Drag::kTool) {
    if (tool == kToolMove) {
      reaction.cursor = ViewCursor::kMove;
      MoveTool(mouse);
      reaction.redraw = reaction.scroll = true;
    } else if (tool == kToolSelect) {
      reaction.cursor = ViewCursor::kCross;
      SelectTool(mouse);
      reaction.redraw = true;
    } else if (tool == kToolZoom) {
      reaction.cursor = ViewCursor::kZoom;
      m_host.SetViewMode(kViewNormal);
      if (m_layout.clientHeight > 0)
        m_host.SetZoom(ClampZoom(m_layout.zoom * (1 - (mouse.y - m_down.y) / m_layout.clientHeight)));
      // Both ends of the anchor are the pressed point, which therefore stays in place while the
      // zoom changes.
      const ViewReaction relaid = Relayout(Anchor{m_down.x, m_down.y, m_down.x, m_down.y});
      reaction.redraw = relaid.redraw;
      reaction.scroll = relaid.scroll;
    }
  }
  m_host.SetStatusText(kStatusPanePointer, PointerStatusText(*picture, pixel));
  return reaction;
}

std::optional<CPictureViewModel::Anchor> CPictureViewModel::FinishZoomBand() {
  // Cleared before the band is checked, so an empty band also ends the zoom window.
  m_host.SetZoomWindow(false);
  const ClientRect band = Normalised(m_band);
  const double bandWidth = double(band.right - band.left), bandHeight = double(band.bottom - band.top);
  if (bandWidth <= 0 || bandHeight <= 0 || m_layout.clientWidth <= 0 || m_layout.clientHeight <= 0)
    return std::nullopt;
  m_host.SetViewMode(kViewNormal);
  // The smaller ratio lets the whole band fit: 200 x 100 in a client of 800 x 600 gives min(6, 4)
  // = 4.
  const double wanted = std::min(m_layout.clientHeight / bandHeight, m_layout.clientWidth / bandWidth);
  m_host.SetZoom(ClampZoom(m_layout.zoom * wanted));
  // The band's top-left corner goes to the client's.
  return Anchor{double(band.left), double(band.top), 0, 0};
}

ViewReaction CPictureViewModel::LeftUp(const ViewMouse& mouse) {
  Sync();
  ViewReaction reaction;
  const Drag drag = m_drag;
  // Ended before anything else, so every return below leaves no gesture under way.
  m_drag = Drag::kNone;
  if (drag == Drag::kZoomBand) {
    m_band.right = int64_t(mouse.x);
    m_band.bottom = int64_t(mouse.y);
    return Relayout(FinishZoomBand());
  }
  if (drag == Drag::kTrackerBand || drag == Drag::kTrackerEdit) {
    if (drag == Drag::kTrackerBand) {
      m_band.right = int64_t(mouse.x);
      m_band.bottom = int64_t(mouse.y);
      m_tracker = ToPicture(Normalised(m_band));
    } else {
      EditTracker(mouse);
      // An edge may have been pulled past its opposite, and TrackerRect rejects swapped edges.
      m_tracker = ToPicture(Normalised(ToClient(*m_tracker)));
    }
    // A click without a drag gives an empty band, so the tracker goes away; the mask was already
    // cleared on the press.
    if (TrackerRect())
      SelectTracker();
    else
      m_tracker.reset();
    reaction.redraw = true;
    return reaction;
  }
  if (drag != Drag::kTool || m_host.GetTool() != kToolSelect || !Picture()) return reaction;
  PictureViewSelection selection = m_host.GetSelection();
  // Fewer than three points enclose nothing: a plain click removes the selection.
  if (selection.points.size() < 3) {
    m_host.SetSelection(selection, SelectionMaskChange::kClear, {});
  } else {
    // A freehand outline is closed by repeating its first point; a Shift rectangle already ends on
    // it.
    if (!selection.rectangle) selection.points.push_back(selection.points.front());
    reaction.startAnts = StartAnts().startAnts;
    m_host.SetSelection(selection, SelectionMaskChange::kFromPoints, {});
    m_host.UpdateStatusBar();
  }
  reaction.redraw = true;
  return reaction;
}

ViewReaction CPictureViewModel::RightDown(const ViewMouse& mouse) {
  Sync();
  ViewReaction reaction;
  m_rotateGesture = false;
  m_gestureMoved = false;
  const PictureTool tool = m_host.GetTool();
  if (tool == kToolZoom) {
    m_host.RequestCommand(ID_VIEW_ZOOMOUT);
    reaction.handled = true;
    return reaction;
  }
  if (tool != kToolSelect || !Picture()) return reaction;
  const PictureViewSelection& selection = m_host.GetSelection();
  const bool rectangle = selection.rectangle && selection.points.size() == 5;
  // Without Ctrl only a rectangle can be turned; other outlines leave the right button to the
  // context menu.
  if (!mouse.ctrl && !rectangle) return reaction;
  if (rectangle) {
    // The centre of the rectangle, turned or not: the middle of its diagonal.
    const PicturePoint& p0 = selection.points[0];
    const PicturePoint& p2 = selection.points[2];
    m_centerX = (p0.x + p2.x) / 2;
    m_centerY = (p0.y + p2.y) / 2;
    for (size_t i = 0; i < 5; ++i) {
      m_corners[i][0] = selection.points[i].x;
      m_corners[i][1] = selection.points[i].y;
    }
  }
  // The first move measures its shift or turn from here.
  m_lastPoint = m_layout.PixelAt(mouse.x, mouse.y);
  m_rotateGesture = true;
  return reaction;
}

ViewReaction CPictureViewModel::RightUp(const ViewMouse&) {
  ViewReaction reaction;
  // A right click without movement leaves the mask as it was.
  if (!m_gestureMoved) return reaction;
  // The mask follows the moved or turned outline, so that Copy and Crop take what the outline shows.
  m_gestureMoved = false;
  // A copy, so that SetSelection is not handed a reference to the very selection it replaces.
  const PictureViewSelection selection = m_host.GetSelection();
  if (selection.points.size() >= 3) m_host.SetSelection(selection, SelectionMaskChange::kFromPoints, {});
  reaction.redraw = true;
  return reaction;
}

bool CPictureViewModel::WantsContextMenu() const {
  // RightUp leaves m_rotateGesture set and the next RightDown clears it, so no menu opens at the
  // end of a gesture.
  return m_host.GetTool() != kToolZoom && !m_rotateGesture;
}

ViewReaction CPictureViewModel::Wheel(const ViewMouse& mouse, int delta) {
  Sync();
  ViewReaction reaction;
  reaction.handled = true;
  if (mouse.shift) return reaction;
  if (mouse.ctrl) {
    const double height = m_layout.clientHeight;
    if (height <= 0) return reaction;
    // Keeps the factor below between 0 and 2. In a client 480 high a delta of 120 gives 1.25, and
    // -120 gives 0.75.
    const double d = std::clamp(double(delta), -height, height);
    m_host.SetViewMode(kViewNormal);
    m_host.SetZoom(ClampZoom(m_layout.zoom * (1 + d / height)));
    reaction = Relayout(Anchor{mouse.x, mouse.y, mouse.x, mouse.y});
    // Relayout returned a fresh reaction, so the flag has to be set again.
    reaction.handled = true;
    return reaction;
  }
  const PictureViewMode mode = m_host.GetViewMode();
  if (m_host.IsFrameFullScreenOrMaximised() || mode == kViewStretch || mode == kViewZoomExtent) {
    if (delta > 0) m_host.RequestPreviousDeposit();
    if (delta < 0) m_host.RequestNextDeposit();
    return reaction;
  }
  reaction.handled = false;  // the window scrolls
  return reaction;
}

void CPictureViewModel::Render(ViewCanvas& canvas, const ViewBackground& background) {
  Sync();
  // Holds what the picture's rendering depends on. The outline's phase is not part of it, so a
  // tick of the ants reuses the cache.
  const CacheKey key{m_layout, Picture(), m_host.GetCurrentFrame(), m_host.IsSmooth(), background};
  if (!m_cacheKey || !(*m_cacheKey == key)) {
    // Reset before the allocation, so that a failure leaves no key and the picture is drawn
    // straight into the canvas below.
    m_cacheKey.reset();
    if (m_cache.Allocate({0, 0, m_layout.clientWidth, m_layout.clientHeight})) {
      RenderPictureView(key.picture, m_layout, background, key.smooth, m_cache);
      m_cacheKey = key;
      ++m_pictureRenders;
    }
  }
  if (m_cacheKey) {
    canvas.CopyFrom(m_cache);
  } else {
    RenderPictureView(key.picture, m_layout, background, key.smooth, canvas);
  }
  const PictureViewSelection& selection = m_host.GetSelection();
  // LeftDown stops the ants, so an outline being drawn needs its own condition to stay visible.
  const bool drawing = m_drag == Drag::kTool || m_rotateGesture;
  if (Picture() && selection.points.size() >= 3 && (m_antsRunning || drawing)) {
    std::vector<PictureViewLayout::Point> outline;
    outline.reserve(selection.points.size());
    for (const PicturePoint& p : selection.points) outline.push_back(m_layout.PictureToClient(p.x, p.y));
    DrawMarchingAnts(canvas, outline, m_antsPhase);
  }
  // The overlays go onto the canvas and not into m_cache. A band under way hides the tracker and
  // has no handles.
  if (m_drag == Drag::kZoomBand || m_drag == Drag::kTrackerBand)
    DrawTrackerFrame(canvas, Normalised(m_band), false);
  else if (const std::optional<ClientRect> tracker = TrackerRect())
    DrawTrackerFrame(canvas, *tracker, true);
}
