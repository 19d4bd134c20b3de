/*
 * Fills shapes by counting how many sample points of each pixel lie inside them. The shape methods
 * turn their arguments into closed contours in design units, and FillCoverage moves and scales
 * these to pixels, measures coverage and blends the colour into the target. The target is held by
 * reference, so it must outlive the canvas. Later shapes are painted over earlier ones.
 */
#include "tools/makepictures/Canvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSamples = 4;  // 4 x 4 samples per pixel
constexpr float kPi = 3.14159265f;

bool Inside(const std::vector<std::vector<Point>>& contours, float x, float y) {
  // Non-zero winding, so overlapping contours of one shape stay filled.
  int winding = 0;
  for (const auto& c : contours) {
    size_t n = c.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const Point& a = c[j];
      const Point& b = c[i];
      // An edge counts its smaller y and leaves out its larger one, so a corner shared by two
      // edges is not counted twice and horizontal edges never count.
      if (a.y <= y) {
        if (b.y > y && (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y) > 0) ++winding;
      } else if (b.y <= y && (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y) < 0) {
        --winding;
      }
    }
  }
  return winding != 0;
}

// Returns steps + 1 points with both ends included. With a1 below a0 the points run backwards,
// which Ring and Arc use for their inner edge.
std::vector<Point> CirclePoints(float cx, float cy, float r, float a0, float a1, int steps) {
  std::vector<Point> pts;
  for (int i = 0; i <= steps; ++i) {
    float a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0f;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

}  // namespace

Rgba Shade(Rgba c, float factor) {
  auto f = [&](uint8_t v) {
    // At factor 1.5 a value of 100 becomes 100 + 155 * 0.5 = 177.5, rounded to 178; factor 2 gives
    // white.
    float out = factor <= 1 ? v * factor : v + (255 - v) * (factor - 1);
    return static_cast<uint8_t>(std::clamp(std::lround(out), 0L, 255L));
  };
  return {f(c.r), f(c.g), f(c.b), c.a};
}

Canvas::Canvas(Image& target, float unitsWide, float offsetX, float offsetY)
    : img_(target), scale_(target.width / unitsWide), offsetX_(offsetX), offsetY_(offsetY) {}

void Canvas::FillCoverage(const std::vector<std::vector<Point>>& contoursIn, Rgba colour) {
  std::vector<std::vector<Point>> contours = contoursIn;
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (auto& c : contours)
    for (Point& p : c) {
      // The offset is added before scaling, so it is in design units: on a 32-pixel image 16 units
      // wide, an offset of 1 moves the shape 2 pixels.
      p.x = (p.x + offsetX_) * scale_;
      p.y = (p.y + offsetY_) * scale_;
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  // Clipping to the image keeps the pixel loops in bounds. With no points at all, the start values
  // leave the range empty and nothing is painted.
  int x0 = std::max(0, static_cast<int>(std::floor(minX))), x1 = std::min(img_.width - 1, static_cast<int>(maxX));
  int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(img_.height - 1, static_cast<int>(maxY));
  Image layer(1, 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (Inside(contours, x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples)) ++hits;
      if (!hits) continue;
      // Opaque colour with 8 of 16 samples inside gets alpha 255 * 8 / 16 = 127.
      layer.At(0, 0) = {colour.r, colour.g, colour.b,
                        static_cast<uint8_t>(colour.a * hits / (kSamples * kSamples))};
      BlendOver(img_, layer, x, y);
    }
}

void Canvas::Polygon(const std::vector<Point>& points, Rgba colour) { FillCoverage({points}, colour); }

void Canvas::Rect(float x0, float y0, float x1, float y1, Rgba colour) {
  Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, colour);
}

void Canvas::RoundRect(float x0, float y0, float x1, float y1, float r, Rgba colour) {
  std::vector<Point> pts;
  auto corner = [&](float cx, float cy, float a0) {
    auto arc = CirclePoints(cx, cy, r, a0, a0 + 90, 6);
    pts.insert(pts.end(), arc.begin(), arc.end());
  };
  // With y pointing down, 0 to 90 degrees is the bottom-right corner; the others follow in turn,
  // and the gaps between arcs become the straight sides.
  corner(x1 - r, y1 - r, 0);
  corner(x0 + r, y1 - r, 90);
  corner(x0 + r, y0 + r, 180);
  corner(x1 - r, y0 + r, 270);
  Polygon(pts, colour);
}

void Canvas::Circle(float cx, float cy, float r, Rgba colour) { Polygon(CirclePoints(cx, cy, r, 0, 360, 48), colour); }

void Canvas::Ring(float cx, float cy, float r, float width, Rgba colour) {
  auto outer = CirclePoints(cx, cy, r, 0, 360, 48);
  auto inner = CirclePoints(cx, cy, r - width, 360, 0, 48);  // reversed: cuts the hole
  FillCoverage({outer, inner}, colour);
}

void Canvas::Arc(float cx, float cy, float r, float width, float a0, float a1, Rgba colour) {
  auto pts = CirclePoints(cx, cy, r, a0, a1, 32);
  auto inner = CirclePoints(cx, cy, r - width, a1, a0, 32);
  pts.insert(pts.end(), inner.begin(), inner.end());
  Polygon(pts, colour);
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Rgba colour) {
  float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction, and the division below would be by zero.
  if (len <= 0) return;
  float nx = -dy / len * width / 2, ny = dx / len * width / 2;
  Polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, colour);
}

void Canvas::Frame(float x0, float y0, float x1, float y1, float w, Rgba colour) {
  // The inner rectangle runs the opposite way round, so the windings cancel and leave the hole.
  FillCoverage({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {{x0 + w, y0 + w}, {x0 + w, y1 - w}, {x1 - w, y1 - w}, {x1 - w, y0 + w}}},
               colour);
}

void Canvas::Box(float x0, float y0, float x1, float y1, Rgba fill, Rgba outline) {
  Rect(x0, y0, x1, y1, outline);
  Rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
}
