// A small anti-aliased vector painter for the glyphs the icon theme has no picture for.
// Coordinates are in design units (a 16 x 16 square unless told otherwise) and scaled to the target image.
#pragma once

#include <vector>

#include "tools/makepictures/Image.h"

struct Point {
  float x = 0, y = 0;
};

class Canvas {
 public:
  // unitsWide design units span the image's width; the height is scaled by the same factor.
  Canvas(Image& target, float unitsWide = 16.0f, float offsetX = 0, float offsetY = 0);

  void Polygon(const std::vector<Point>& points, Rgba colour);
  void Rect(float x0, float y0, float x1, float y1, Rgba colour);
  void RoundRect(float x0, float y0, float x1, float y1, float radius, Rgba colour);
  void Circle(float cx, float cy, float r, Rgba colour);
  void Ring(float cx, float cy, float r, float width, Rgba colour);
  // A ring segment from angle a0 to a1 (degrees, clockwise from the positive x axis, y down).
  void Arc(float cx, float cy, float r, float width, float a0, float a1, Rgba colour);
  void Line(float x0, float y0, float x1, float y1, float width, Rgba colour);
  // A filled frame of the given border width.
  void Frame(float x0, float y0, float x1, float y1, float width, Rgba colour);
  // A solid rectangle with a darker one-unit outline: the basic shape of most glyphs.
  void Box(float x0, float y0, float x1, float y1, Rgba fill, Rgba outline);

  float Scale() const { return scale_; }

 private:
  void FillCoverage(const std::vector<std::vector<Point>>& contours, Rgba colour);

  Image& img_;
  float scale_;
  float offsetX_, offsetY_;
};

Rgba Shade(Rgba c, float factor);  // factor < 1 darkens, > 1 lightens towards white
