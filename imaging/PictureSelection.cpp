/*
 * Marks pixels of rectangles and polygons in the selection mask and works out the crop for a
 * turned rectangle. The two adding functions create the mask if needed, set pixels through Mark,
 * which also grows a box of what was touched, and hand that box to Merge, which joins it with the
 * picture's own. RectangleCropFromPoints works on the points alone and touches no picture.
 */
#include "imaging/PictureSelection.h"

#include <algorithm>
#include <cmath>

namespace {

// Needs x and y already clipped, since they index the mask directly. The callers start the box at
// INT32_MAX and -1, so the first marked pixel sets all four sides.
void Mark(CPicture& picture, int32_t x, int32_t y, PictureBox& added) {
  picture.SelectionMask()[size_t(y) * picture.GetWidth() + uint32_t(x)] = 255;
  added.left = std::min(added.left, x), added.right = std::max(added.right, x);
  added.top = std::min(added.top, y), added.bottom = std::max(added.bottom, y);
}

bool Merge(CPicture& picture, const PictureBox& added) {
  if (added.IsEmpty()) return false;
  PictureBox box = picture.GetSelectionBox();
  if (box.IsEmpty()) box = added;
  else box = PictureBox{std::min(box.left, added.left), std::min(box.top, added.top), std::max(box.right, added.right),
                        std::max(box.bottom, added.bottom)};
  picture.SetSelectionBox(box);
  return true;
}

}  // namespace

bool SelectionAddRect(CPicture& picture, const PictureBox& box) {
  if (!picture.IsValid() || (!picture.HasSelection() && !picture.SelectionCreate())) return false;
  const int32_t left = std::max(box.left, 0), top = std::max(box.top, 0);
  const int32_t right = std::min<int32_t>(box.right, int32_t(picture.GetWidth()) - 1);
  const int32_t bottom = std::min<int32_t>(box.bottom, int32_t(picture.GetHeight()) - 1);
  PictureBox added{INT32_MAX, INT32_MAX, -1, -1};
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) Mark(picture, x, y, added);
  return Merge(picture, added);
}

bool SelectionAddPolygon(CPicture& picture, const std::vector<PicturePoint>& points) {
  if (!picture.IsValid() || points.size() < 3) return false;
  if (!picture.HasSelection() && !picture.SelectionCreate()) return false;
  const int32_t w = int32_t(picture.GetWidth()), h = int32_t(picture.GetHeight());
  PictureBox added{INT32_MAX, INT32_MAX, -1, -1};
  // Inside by scanning pixel centres.
  std::vector<double> crossings;
  for (int32_t y = 0; y < h; ++y) {
    crossings.clear();
    const double cy = y;
    for (size_t i = 0; i < points.size(); ++i) {
      const PicturePoint& a = points[i];
      const PicturePoint& b = points[(i + 1) % points.size()];
      // Counts an edge only when its ends lie on different sides of the row, an end on the row
      // going with the smaller y. A closed outline so gives an even number of crossings, and
      // horizontal edges drop out before the division by their zero height.
      if ((a.y <= cy) == (b.y <= cy)) continue;
      crossings.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Crossings at 1.5 and 4.2 mark pixels 2 to 4.
      const int32_t from = std::max(0, int32_t(std::ceil(crossings[i])));
      const int32_t to = std::min(w - 1, int32_t(std::floor(crossings[i + 1])));
      for (int32_t x = from; x <= to; ++x) Mark(picture, x, y, added);
    }
  }
  // The border itself, so thin and axis-aligned edges are inside too.
  for (size_t i = 0; i < points.size(); ++i) {
    const PicturePoint& a = points[i];
    const PicturePoint& b = points[(i + 1) % points.size()];
    // One step per pixel of the longer axis leaves no gaps: (0,0) to (4,2) takes 4 steps with y 0,
    // 1, 1, 2, 2.
    const int32_t steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int32_t s = 0; s <= steps; ++s) {
      const int32_t x = steps == 0 ? a.x : a.x + int32_t(std::lround(double(b.x - a.x) * s / steps));
      const int32_t y = steps == 0 ? a.y : a.y + int32_t(std::lround(double(b.y - a.y) * s / steps));
      if (x >= 0 && y >= 0 && x < w && y < h) Mark(picture, x, y, added);
    }
  }
  return Merge(picture, added);
}

bool RectangleCropFromPoints(const std::vector<PicturePoint>& points, RectangleCrop& crop) {
  if (points.size() != 5) return false;
  size_t t = 0;
  for (size_t i = 1; i < 4; ++i)
    if (points[i].y < points[t].y || (points[i].y == points[t].y && points[i].x <= points[t].x)) t = i;
  const PicturePoint& top = points[t];
  const PicturePoint& previous = points[t == 0 ? 3 : t - 1];
  // With t at 3 this is the fifth point, which repeats the first.
  const PicturePoint& next = points[t + 1];
  auto length = [&](const PicturePoint& p) {
    const int64_t dx = p.x - top.x, dy = p.y - top.y;
    return uint32_t(std::sqrt(float(dx * dx + dy * dy)));
  };
  crop = RectangleCrop{top.x, top.y, length(next), length(previous),
                       std::atan2(float(next.y - top.y), float(next.x - top.x))};
  return true;
}
