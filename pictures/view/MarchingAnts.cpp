/*
 * Draws the selection's decorations pixel by pixel into a canvas. The outline walks each polygon
 * edge one pixel per step along its longer axis; NarrowSteps first cuts the steps to those near
 * the canvas, and a running counter carries the dash pattern from edge to edge. The tracker frame
 * takes its squares from TrackerHandles, which also serves hit-testing.
 */
#include "pictures/view/MarchingAnts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The range of steps i in [0, n) at which start + delta * i / n can fall inside [low, high).
void NarrowSteps(double start, double delta, int64_t n, int64_t low, int64_t high, int64_t& first, int64_t& last) {
  if (delta == 0) {
    if (start < low - 1 || start >= high + 1) last = -1;
    return;
  }
  // One pixel wider on both sides, so that rounding to whole pixels loses no visible step. From
  // -100 with 200 steps of one pixel and [0, 50), steps 99 to 151 remain.
  double a = (low - 1 - start) * n / delta, b = (high + 1 - start) * n / delta;
  if (a > b) std::swap(a, b);
  first = std::max<int64_t>(first, int64_t(std::floor(a)));
  last = std::min<int64_t>(last, int64_t(std::ceil(b)));
}

}  // namespace

void DrawMarchingAnts(ViewCanvas& canvas, const std::vector<PictureViewLayout::Point>& points, int phase) {
  if (points.size() < 3) return;
  int64_t counter = ((phase % kAntsPhases) + kAntsPhases) % kAntsPhases;
  const ClientRect& area = canvas.area;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const double x0 = std::trunc(points[i].x), y0 = std::trunc(points[i].y);
    const double dx = std::trunc(points[i + 1].x) - x0, dy = std::trunc(points[i + 1].y) - y0;
    const int64_t n = int64_t(std::max(std::fabs(dx), std::fabs(dy)));
    if (n <= 0) continue;
    int64_t first = 0, last = n - 1;
    NarrowSteps(x0, dx, n, area.left, area.right, first, last);
    NarrowSteps(y0, dy, n, area.top, area.bottom, first, last);
    for (int64_t step = first; step <= last; ++step) {
      const int64_t x = int64_t(std::floor(x0 + dx * step / n + 0.5));
      const int64_t y = int64_t(std::floor(y0 + dy * step / n + 0.5));
      const bool white = (counter + step) % kAntsPhases < kAntsPhases / 2;
      canvas.SetPixel(x, y, white ? 0xFFFFFF : 0x000000);
    }
    // Advances by the whole edge, cut steps included, so the dashes turn corners unbroken: 10
    // steps from 0 start the next edge at 2.
    counter = (counter + n) % kAntsPhases;
  }
}

std::vector<ClientRect> TrackerHandles(const ClientRect& r) {
  constexpr int64_t s = kTrackerHandle;
  const int64_t midX = (r.left + r.right) / 2 - s / 2, midY = (r.top + r.bottom) / 2 - s / 2;
  auto square = [](int64_t x, int64_t y) { return ClientRect{x, y, x + s, y + s}; };
  // The position in this list is the handle number that the cursor table and the edge dragging
  // rely on, so the order must stay.
  return {square(r.left - s, r.top - s), square(r.right, r.top - s), square(r.right, r.bottom),
          square(r.left - s, r.bottom), square(midX, r.top - s),   square(r.right, midY),
          square(midX, r.bottom),       square(r.left - s, midY)};
}

void DrawTrackerFrame(ViewCanvas& canvas, const ClientRect& r, bool handles) {
  for (int64_t x = r.left; x < r.right; x += 2) {
    canvas.SetPixel(x, r.top, 0);
    canvas.SetPixel(x, r.bottom - 1, 0);
  }
  for (int64_t y = r.top; y < r.bottom; y += 2) {
    canvas.SetPixel(r.left, y, 0);
    canvas.SetPixel(r.right - 1, y, 0);
  }
  if (handles)
    for (const ClientRect& h : TrackerHandles(r)) canvas.FillRect(h, 0);
}
