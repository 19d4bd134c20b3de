/*
 * Draws the program's small pictures from filled shapes, chosen by name. Two tables map names to
 * functions that paint on a Canvas in design units, using shared helpers for arrows, pages,
 * windows and the like; DrawGlyph and DrawBadge look a name up and run its function on the
 * caller's image. DrawThumbnail combines those two on a scratch image, while DrawCursor holds its
 * own shapes and places them around the hot spot. Shapes are painted back to front, so the order
 * of calls within a drawing matters. An unknown name gives false.
 */
#include "tools/makepictures/Glyphs.h"

#include <cmath>
#include <functional>
#include <map>

#include "tools/makepictures/Canvas.h"

using namespace tango;

namespace {

constexpr float kPi = 3.14159265f;

Rgba WithAlpha(Rgba c, uint8_t a) { return {c.r, c.g, c.b, a}; }

// The base is centred one size behind the tip and is 1.5 sizes wide. Angles are in degrees with y
// down, so 90 points down: a tip at (12.5, 14.5) with size 4 has its base at y 10.5, from x 9.5 to
// 15.5.
void ArrowHead(Canvas& c, float tipX, float tipY, float angleDeg, float size, Rgba colour) {
  float a = angleDeg * kPi / 180;
  float bx = tipX - std::cos(a) * size, by = tipY - std::sin(a) * size;
  float nx = -std::sin(a) * size * 0.75f, ny = std::cos(a) * size * 0.75f;
  c.Polygon({{tipX, tipY}, {bx + nx, by + ny}, {bx - nx, by - ny}}, colour);
}

// The shaft stops 0.8 of a head short of the end, so it overlaps the head a little but never shows
// beside the tip. In "sort" the length is 13 and the head 4: the shaft ends at y 11.3, inside a
// head that begins at 10.5. The two ends must differ, because k divides by the length.
void Arrow(Canvas& c, float x0, float y0, float x1, float y1, float width, float head, Rgba colour) {
  float angle = std::atan2(y1 - y0, x1 - x0) * 180 / kPi;
  float len = std::hypot(x1 - x0, y1 - y0);
  float k = (len - head * 0.8f) / len;
  c.Line(x0, y0, x0 + (x1 - x0) * k, y0 + (y1 - y0) * k, width, colour);
  ArrowHead(c, x1, y1, angle, head, colour);
}

// An arc of travel from a0 to a1 (degrees, y down) with a head at a1.
void CurvedArrow(Canvas& c, float cx, float cy, float r, float width, float a0, float a1, float head, Rgba colour) {
  // Arc is given its angles in rising order, so the direction of travel survives only in the
  // comparison of a1 with a0: rising angles run clockwise on the screen.
  float lo = std::min(a0, a1), hi = std::max(a0, a1);
  // Turns a length of 0.6 heads along the circle into degrees. With head 3.5 and r 5.5 that is
  // about 22 degrees, taken off the a1 end, so travel from 180 to 380 draws the band from 180 to
  // about 358.
  float trim = head * 0.6f / r * 180 / kPi;
  if (a1 > a0) hi -= trim; else lo += trim;
  // r is the middle of the band, while Arc takes the outer radius, hence the added half width.
  c.Arc(cx, cy, r + width / 2, width, lo, hi, colour);
  float ar = a1 * kPi / 180;
  float tx = cx + r * std::cos(ar), ty = cy + r * std::sin(ar);
  // The head follows the tangent at a1, a quarter turn ahead in the direction of travel. For 180
  // to 380 this is 470, the same as 110: down and slightly left.
  float dir = a1 + (a1 > a0 ? 90.0f : -90.0f);
  float back = head * 0.6f;
  float dr = dir * kPi / 180;
  // The tip is pushed 0.6 heads beyond the point at a1, so the head straddles that point instead
  // of ending on it.
  ArrowHead(c, tx + std::cos(dr) * back, ty + std::sin(dr) * back, dir, head, colour);
}

// White lies beneath the dark dashes, so the gaps are white too and the outline shows on light and
// dark backgrounds. The min calls clip the last dash: from 1.5 to 14.5 dashes start at 1.5, 5.5,
// 9.5 and 13.5, and the last is one unit long instead of two.
void DashedRect(Canvas& c, float x0, float y0, float x1, float y1, float w) {
  c.Frame(x0, y0, x1, y1, w, kWhite);
  float dash = 2;
  for (float x = x0; x < x1; x += dash * 2) {
    c.Rect(x, y0, std::min(x + dash, x1), y0 + w, kAlu6);
    c.Rect(x, y1 - w, std::min(x + dash, x1), y1, kAlu6);
  }
  for (float y = y0; y < y1; y += dash * 2) {
    c.Rect(x0, y, x0 + w, std::min(y + dash, y1), kAlu6);
    c.Rect(x1 - w, y, x1, std::min(y + dash, y1), kAlu6);
  }
}

// A small landscape: the base of most picture commands.
void Landscape(Canvas& c, float x0, float y0, float x1, float y1) {
  c.Rect(x0, y0, x1, y1, kAlu5);
  // The border is a fixed one unit, while sun and hills are fractions of the size, so the same
  // drawing serves a 6.5-unit tile in "view_large" and larger rectangles.
  c.Rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kBlue1);
  float w = x1 - x0, h = y1 - y0;
  c.Circle(x0 + w * 0.7f, y0 + h * 0.32f, std::min(w, h) * 0.13f, kButter1);
  c.Polygon({{x0 + 1, y1 - 1}, {x0 + 1, y0 + h * 0.7f}, {x0 + w * 0.35f, y0 + h * 0.45f}, {x0 + w * 0.65f, y0 + h * 0.75f},
             {x1 - 1, y0 + h * 0.6f}, {x1 - 1, y1 - 1}},
            kGreen3);
}

// The fill is opaque, so a window drawn later hides the part of an earlier one that it overlaps;
// "cascade" depends on this.
void Window(Canvas& c, float x0, float y0, float x1, float y1) {
  c.Rect(x0, y0, x1, y1, kAlu5);
  c.Rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kWhite);
  c.Rect(x0 + 1, y0 + 1, x1 - 1, y0 + 3, kBlue2);
}

void Page(Canvas& c, float x0, float y0, float x1, float y1, bool lines) {
  // The folded corner is 30 percent of the width: 3.3 units on the 11-unit page of "document".
  float fold = (x1 - x0) * 0.3f;
  c.Polygon({{x0, y0}, {x1 - fold, y0}, {x1, y0 + fold}, {x1, y1}, {x0, y1}}, kAlu4);
  // The extra 0.4 moves the slanted edge in by 1.4 horizontally, which is about one unit measured
  // across the slant, so the border is as thick there as on the straight sides.
  c.Polygon({{x0 + 1, y0 + 1}, {x1 - fold - 0.4f, y0 + 1}, {x1 - 1, y0 + fold + 0.4f}, {x1 - 1, y1 - 1}, {x0 + 1, y1 - 1}},
            kWhite);
  c.Polygon({{x1 - fold, y0}, {x1 - fold, y0 + fold}, {x1, y0 + fold}}, kAlu3);
  if (!lines) return;
  // Text lines start below the fold and stop short of the bottom border. For "document" they fall
  // at 5.8, 7.8, 9.8 and 11.8; the next, 13.8, is past the limit of 13.5.
  for (float y = y0 + fold + 1.5f; y < y1 - 1.5f; y += 2) c.Rect(x0 + 2.5f, y, x1 - 2.5f, y + 0.8f, kAlu3);
}

void Folder(Canvas& c, bool open) {
  c.Polygon({{1, 3}, {6, 3}, {7.5f, 4.5f}, {15, 4.5f}, {15, 14}, {1, 14}}, kAlu5);
  c.Polygon({{2, 4}, {5.6f, 4}, {7.1f, 5.5f}, {14, 5.5f}, {14, 13}, {2, 13}}, kAlu2);
  // The back panel is shared. The open form adds a slanted flap that leans out to x 16, the closed
  // one a straight front, so the two states differ in outline as well as colour.
  if (open) {
    c.Polygon({{1, 14}, {3.5f, 7.5f}, {16, 7.5f}, {14.5f, 14}}, kButter3);
    c.Polygon({{2.2f, 13.2f}, {4.2f, 8.3f}, {14.8f, 8.3f}, {13.8f, 13.2f}}, kButter1);
  } else {
    c.Rect(1, 7, 15, 14, kChoc3);
    c.Rect(2, 8, 14, 13, kChoc1);
  }
}

void Tag(Canvas& c, Rgba fill, Rgba edge) {
  // The inner outline is the outer one drawn in by about a unit. Both must change together, or the
  // border becomes uneven.
  std::vector<Point> outer{{0.5f, 8}, {5, 3}, {15.5f, 3}, {15.5f, 13}, {5, 13}};
  std::vector<Point> inner{{1.9f, 8}, {5.4f, 4}, {14.5f, 4}, {14.5f, 12}, {5.4f, 12}};
  c.Polygon(outer, edge);
  c.Polygon(inner, fill);
  c.Circle(5.2f, 8, 1.5f, edge);
  c.Circle(5.2f, 8, 0.8f, kWhite);
  c.Rect(8, 6.5f, 13.5f, 7.3f, Shade(edge, 0.8f));
  c.Rect(8, 8.7f, 12, 9.5f, Shade(edge, 0.8f));
}

void CategoryTree(Canvas& c, Rgba root) {
  // The connecting lines come first so that the three boxes cover their ends.
  c.Rect(4, 6, 5, 14, kAlu5);
  c.Rect(4, 8.5f, 9, 9.5f, kAlu5);
  c.Rect(4, 13, 9, 14, kAlu5);
  c.Box(1, 1, 10, 6.5f, root, Shade(root, 0.6f));
  c.Box(8, 6.5f, 15.5f, 11, kGreen1, kGreen3);
  c.Box(8, 11.5f, 15.5f, 16, kBlue1, kBlue3);
}

void ColourGrid(Canvas& c, int n) {
  const Rgba colours[] = {kRed1, kOrange1, kButter1, kGreen1, kBlue1, kPlum1, kChoc1, kAlu4, kWhite};
  // The grid always spans 14 units, so n sets only the cell size: 4.67 for 3 and 7 for 2. Colours
  // run row by row and start again after nine; n = 2 shows just the first four.
  float cell = 14.0f / n;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      c.Box(1 + i * cell, 1 + j * cell, 1 + (i + 1) * cell, 1 + (j + 1) * cell, colours[(j * n + i) % 9], kAlu5);
}

// The handle starts inside the lens, 0.85 r from its centre, so there is no gap between them. The
// ring goes on last to give a clean edge over both the handle and the partly see-through lens.
void Magnifier(Canvas& c, float cx, float cy, float r, float w) {
  c.Line(cx + r * 0.6f, cy + r * 0.6f, cx + r * 1.9f, cy + r * 1.9f, w * 1.6f, kAlu6);
  c.Circle(cx, cy, r, WithAlpha(kBlue1, 160));
  c.Ring(cx, cy, r, w, kAlu5);
}

using GlyphFn = std::function<void(Canvas&)>;

// Built on the first call and kept until the program ends. Names are matched exactly, and a map
// holds one entry per name, so a repeated name would lose one of its drawings without any message.
const std::map<std::string, GlyphFn>& Glyphs() {
  static const std::map<std::string, GlyphFn> table = {
      {"sort",
       [](Canvas& c) {
         c.Rect(1, 2.5f, 9, 4.5f, kAlu5);
         c.Rect(1, 6.5f, 7, 8.5f, kAlu5);
         c.Rect(1, 10.5f, 5, 12.5f, kAlu5);
         Arrow(c, 12.5f, 1.5f, 12.5f, 14.5f, 2, 4, kBlue2);
       }},
      {"viewtype",
       [](Canvas& c) {
         c.Box(1, 1, 7.5f, 7.5f, kBlue1, kBlue3);
         c.Box(8.5f, 1, 15, 7.5f, kGreen1, kGreen3);
         c.Box(1, 8.5f, 7.5f, 15, kButter1, kButter3);
         c.Box(8.5f, 8.5f, 15, 15, kRed1, kRed3);
       }},
      {"view_large",
       [](Canvas& c) {
         Landscape(c, 1, 1, 7.5f, 7.5f);
         Landscape(c, 8.5f, 1, 15, 7.5f);
         Landscape(c, 1, 8.5f, 7.5f, 15);
         Landscape(c, 8.5f, 8.5f, 15, 15);
       }},
      {"view_small",
       [](Canvas& c) {
         for (int j = 0; j < 3; ++j)
           for (int i = 0; i < 2; ++i) {
             // Columns are 7.5 apart and rows 5 apart. The bar ends at x + 6.8, which leaves 0.7
             // free before the next column.
             float x = 1 + i * 7.5f, y = 1.5f + j * 5;
             c.Box(x, y, x + 3.5f, y + 3.5f, kBlue1, kBlue3);
             c.Rect(x + 4.3f, y + 1.3f, x + 6.8f, y + 2.3f, kAlu5);
           }
       }},
      {"view_list",
       [](Canvas& c) {
         for (int j = 0; j < 4; ++j) {
           // A step of 3.6 puts the rows at 1.5, 5.1, 8.7 and 12.3, and the last box ends at 14.9,
           // within the grid.
           float y = 1.5f + j * 3.6f;
           c.Box(1, y, 3.6f, y + 2.6f, kBlue1, kBlue3);
           c.Rect(4.5f, y + 0.8f, 15, y + 1.8f, kAlu5);
         }
       }},
      {"view_details",
       [](Canvas& c) {
         c.Rect(1, 1.5f, 15, 4, kAlu4);
         for (int j = 0; j < 4; ++j) {
           float y = 5.5f + j * 2.6f;
           c.Rect(1, y, 6, y + 1.2f, kAlu5);
           c.Rect(7, y, 11, y + 1.2f, kAlu4);
           c.Rect(12, y, 15, y + 1.2f, kAlu4);
         }
       }},
      {"tag", [](Canvas& c) { Tag(c, kButter1, kButter3); }},
      {"tag_open", [](Canvas& c) { Tag(c, kOrange1, kOrange3); }},
      {"category", [](Canvas& c) { CategoryTree(c, kPlum1); }},
      {"category_open", [](Canvas& c) { CategoryTree(c, kOrange1); }},
      {"folder", [](Canvas& c) { Folder(c, false); }},
      {"folder_open", [](Canvas& c) { Folder(c, true); }},
      {"document", [](Canvas& c) { Page(c, 2.5f, 1, 13.5f, 15, true); }},
      {"missing",
       [](Canvas& c) {
         Page(c, 2.5f, 1, 13.5f, 15, false);
         // Together with the stem and dot below it this forms a question mark. The arc runs from
         // the left over the top to 40 degrees past the right; 400 is used instead of 40 so that
         // the end stays above the start.
         c.Arc(8, 6.5f, 3, 1.4f, 180, 400, kRed2);
         c.Rect(7.3f, 8.2f, 8.7f, 10.5f, kRed2);
         c.Rect(7.3f, 11.6f, 8.7f, 13, kRed2);
       }},
      {"move",
       [](Canvas& c) {
         // The first pass lays down four wide dark arrows, the second four slimmer light ones,
         // which leaves a dark rim. Outlining and filling one arrow at a time would let the dark
         // shaft of the next cut across the light centre.
         for (int pass = 0; pass < 2; ++pass) {
           Rgba col = pass ? kBlue1 : kBlue3;
           float w = pass ? 0.9f : 2.4f, head = pass ? 2.4f : 4.2f, reach = pass ? 6.3f : 7.4f;
           Arrow(c, 8, 8, 8, 8 - reach, w, head, col);
           Arrow(c, 8, 8, 8, 8 + reach, w, head, col);
           Arrow(c, 8, 8, 8 - reach, 8, w, head, col);
           Arrow(c, 8, 8, 8 + reach, 8, w, head, col);
         }
       }},
      {"fit",
       [](Canvas& c) {
         c.Frame(1, 1, 15, 15, 1.2f, kAlu5);
         Arrow(c, 6, 6, 2.5f, 2.5f, 1.3f, 3, kBlue2);
         Arrow(c, 10, 6, 13.5f, 2.5f, 1.3f, 3, kBlue2);
         Arrow(c, 6, 10, 2.5f, 13.5f, 1.3f, 3, kBlue2);
         Arrow(c, 10, 10, 13.5f, 13.5f, 1.3f, 3, kBlue2);
       }},
      {"stretch",
       [](Canvas& c) {
         Landscape(c, 3.5f, 3.5f, 12.5f, 12.5f);
         Arrow(c, 8, 1.5f, 15.5f, 1.5f, 1.2f, 2.5f, kAlu6);
         Arrow(c, 8, 1.5f, 0.5f, 1.5f, 1.2f, 2.5f, kAlu6);
         Arrow(c, 8, 14.5f, 15.5f, 14.5f, 1.2f, 2.5f, kAlu6);
         Arrow(c, 8, 14.5f, 0.5f, 14.5f, 1.2f, 2.5f, kAlu6);
       }},
      {"maxframe",
       [](Canvas& c) {
         Window(c, 1, 1.5f, 15, 14.5f);
         c.Rect(1, 1.5f, 15, 5, kBlue3);
         c.Frame(4, 7, 12, 12.5f, 1.2f, kAlu5);
       }},
      {"cascade",
       [](Canvas& c) {
         Window(c, 1, 1, 10, 8);
         Window(c, 3.5f, 4, 12.5f, 11);
         Window(c, 6, 7, 15, 14.5f);
       }},
      {"tile_h",
       [](Canvas& c) {
         Window(c, 1, 1, 15, 7.5f);
         Window(c, 1, 8.5f, 15, 15);
       }},
      {"tile_v",
       [](Canvas& c) {
         Window(c, 1, 1, 7.5f, 15);
         Window(c, 8.5f, 1, 15, 15);
       }},
      {"window", [](Canvas& c) { Window(c, 1, 1.5f, 15, 14.5f); }},
      {"arrange",
       [](Canvas& c) {
         c.Frame(1, 1, 15, 15, 1, kAlu5);
         c.Box(2.5f, 10, 6, 13.5f, kBlue1, kBlue3);
         c.Box(6.5f, 10, 10, 13.5f, kGreen1, kGreen3);
         c.Box(10.5f, 10, 14, 13.5f, kButter1, kButter3);
       }},
      {"one_to_one",
       [](Canvas& c) {
         c.RoundRect(0.5f, 1, 15.5f, 15, 1.5f, kAlu4);
         c.RoundRect(1.3f, 1.8f, 14.7f, 14.2f, 1, kAlu1);
         c.Polygon({{2.5f, 4.5f}, {4.5f, 2.5f}, {5.8f, 2.5f}, {5.8f, 13.5f}, {4.2f, 13.5f}, {4.2f, 5}, {3.3f, 5.8f}}, kAlu6);
         c.Rect(7.3f, 5.5f, 8.7f, 7, kAlu6);
         c.Rect(7.3f, 10, 8.7f, 11.5f, kAlu6);
         c.Polygon({{10.2f, 4.5f}, {12.2f, 2.5f}, {13.5f, 2.5f}, {13.5f, 13.5f}, {11.9f, 13.5f}, {11.9f, 5}, {11, 5.8f}}, kAlu6);
       }},
      {"mirror",
       [](Canvas& c) {
         c.Polygon({{0.5f, 13.5f}, {7, 13.5f}, {7, 2.5f}}, kBlue2);
         c.Polygon({{9, 2.5f}, {9, 13.5f}, {15.5f, 13.5f}}, kBlue3);
         c.Polygon({{9.8f, 5.5f}, {9.8f, 12.7f}, {13.8f, 12.7f}}, kBlue1);
         // The dashes mark the axis, centred on x 8, about which the two triangles are reflected;
         // "flip" does the same about y 8.
         for (float y = 0.5f; y < 16; y += 3) c.Rect(7.6f, y, 8.4f, y + 1.8f, kAlu6);
       }},
      {"flip",
       [](Canvas& c) {
         c.Polygon({{2.5f, 0.5f}, {2.5f, 7}, {13.5f, 7}}, kBlue2);
         c.Polygon({{2.5f, 9}, {2.5f, 15.5f}, {13.5f, 9}}, kBlue3);
         c.Polygon({{3.3f, 9.8f}, {3.3f, 13.8f}, {10.5f, 9.8f}}, kBlue1);
         for (float x = 0.5f; x < 16; x += 3) c.Rect(x, 7.6f, x + 1.8f, 8.4f, kAlu6);
       }},
      {"rotate_left",
       [](Canvas& c) {
         Landscape(c, 5, 6, 15, 15);
         // Falling angles turn the arrow anticlockwise. This drawing and "rotate_right" are
         // reflections of each other about x 8: centre 7 becomes 9, and angles 0 and -200 become
         // 180 and 380. A change to one needs the same change in the other.
         CurvedArrow(c, 7, 8, 5.5f, 1.8f, 0, -200, 3.5f, kGreen3);
       }},
      {"rotate_right",
       [](Canvas& c) {
         Landscape(c, 1, 6, 11, 15);
         CurvedArrow(c, 9, 8, 5.5f, 1.8f, 180, 380, 3.5f, kGreen3);
       }},
      {"rotate",
       [](Canvas& c) {
         c.Polygon({{4.5f, 2}, {15, 5.5f}, {11.5f, 16}, {1, 12.5f}}, kAlu5);
         c.Polygon({{5.1f, 3.3f}, {13.7f, 6.1f}, {10.9f, 14.7f}, {2.3f, 11.9f}}, kBlue1);
         c.Polygon({{2.3f, 11.9f}, {6, 8}, {9, 11}, {12.8f, 9}, {10.9f, 14.7f}}, kGreen3);
         CurvedArrow(c, 8, 9, 7, 1.4f, 200, 290, 3, kGreen3);
       }},
      {"select", [](Canvas& c) { DashedRect(c, 1.5f, 2.5f, 14.5f, 13.5f, 1.2f); }},
      {"tracker",
       [](Canvas& c) {
         c.Frame(2.5f, 2.5f, 13.5f, 13.5f, 0.8f, kAlu5);
         for (float x : {1.5f, 6.8f, 12.1f})
           for (float y : {1.5f, 6.8f, 12.1f})
             if (x != 6.8f || y != 6.8f) c.Box(x, y, x + 2.4f, y + 2.4f, kWhite, kAlu6);
       }},
      {"palette", [](Canvas& c) { ColourGrid(c, 3); }},
      {"bpp", [](Canvas& c) { ColourGrid(c, 2); }},
      {"smooth",
       [](Canvas& c) {
         const Rgba rings[] = {kBlue3, kBlue2, kBlue1, kAlu2, kAlu1, kWhite};
         // Radii shrink from 7.5 to 1.5 while alpha rises from 120 to 255, so the edge is faint
         // and the middle solid. Alpha is a byte and the sixth disc already reaches 255; a seventh
         // would wrap round to 26.
         for (int i = 0; i < 6; ++i) c.Circle(8, 8, 7.5f - i * 1.2f, WithAlpha(rings[i], 120 + i * 27));
       }},
      {"canvas",
       [](Canvas& c) {
         Landscape(c, 5, 5, 11, 11);
         Arrow(c, 8, 4.5f, 8, 0.5f, 1.2f, 2.5f, kAlu6);
         Arrow(c, 8, 11.5f, 8, 15.5f, 1.2f, 2.5f, kAlu6);
         Arrow(c, 4.5f, 8, 0.5f, 8, 1.2f, 2.5f, kAlu6);
         Arrow(c, 11.5f, 8, 15.5f, 8, 1.2f, 2.5f, kAlu6);
       }},
      {"crop",
       [](Canvas& c) {
         c.Rect(3.5f, 0.5f, 5.5f, 12.5f, kAlu5);
         c.Rect(3.5f, 10.5f, 15.5f, 12.5f, kAlu5);
         c.Rect(0.5f, 3.5f, 12.5f, 5.5f, kAlu5);
         c.Rect(10.5f, 3.5f, 12.5f, 15.5f, kAlu5);
         c.Rect(5.5f, 5.5f, 10.5f, 10.5f, kBlue1);
       }},
      {"resample",
       [](Canvas& c) {
         c.Frame(1, 1, 15, 15, 1, kAlu4);
         Landscape(c, 1, 9, 7, 15);
         Arrow(c, 6.5f, 9.5f, 14, 2, 1.4f, 3.5f, kBlue2);
       }},
      {"contrast",
       [](Canvas& c) {
         c.Circle(8, 8, 7, kAlu6);
         c.Circle(8, 8, 6, kWhite);
         // A width equal to the radius fills the arc to its centre, giving a half disc. With y
         // down, 90 to 270 passes through 180 and so is the left half.
         c.Arc(8, 8, 6, 6, 90, 270, kBlack);
       }},
      {"saturation",
       [](Canvas& c) {
         const Rgba bars[] = {kRed2, kOrange2, kButter2, kGreen2, kBlue2, kPlum2};
         c.Rect(1, 2, 15, 14, kAlu5);
         // Six bars of 2.17 span 13.02 units, which fills the frame from 1.5 to about 14.5 and
         // leaves a half-unit border.
         for (int i = 0; i < 6; ++i) c.Rect(1.5f + i * 2.17f, 2.5f, 1.5f + (i + 1) * 2.17f, 13.5f, bars[i]);
       }},
      {"saturation_yuv",
       [](Canvas& c) {
         c.Rect(1, 1.5f, 15, 14.5f, kAlu5);
         c.Rect(1.5f, 2, 14.5f, 6, kAlu2);
         c.Rect(1.5f, 6, 14.5f, 10, kBlue2);
         c.Rect(1.5f, 10, 14.5f, 14, kRed2);
       }},
      {"desaturate",
       [](Canvas& c) {
         const Rgba bars[] = {kAlu1, kAlu2, kAlu3, kAlu4, kAlu5, kAlu6};
         c.Rect(1, 2, 15, 14, kAlu5);
         for (int i = 0; i < 6; ++i) c.Rect(1.5f + i * 2.17f, 2.5f, 1.5f + (i + 1) * 2.17f, 13.5f, bars[i]);
       }},
      {"grayscale",
       [](Canvas& c) {
         const Rgba bands[] = {kWhite, kAlu2, kAlu3, kAlu4, kAlu5, kAlu6};
         c.Rect(1, 1, 15, 15, kAlu6);
         for (int i = 0; i < 6; ++i) c.Rect(1.5f, 1.5f + i * 2.17f, 14.5f, 1.5f + (i + 1) * 2.17f, bands[i]);
       }},
      {"threshold",
       [](Canvas& c) {
         c.Rect(1, 1, 15, 15, kAlu6);
         c.Rect(2, 2, 14, 14, kWhite);
         c.Polygon({{2, 2}, {2, 14}, {14, 14}}, kBlack);
       }},
      {"adaptive_threshold",
       [](Canvas& c) {
         c.Rect(1, 1, 15, 15, kAlu6);
         c.Rect(2, 2, 14, 14, kWhite);
         c.Polygon({{2, 14}, {2, 8}, {5, 5}, {8, 9}, {11, 4}, {14, 7}, {14, 14}}, kBlack);
       }},
      {"redeye",
       [](Canvas& c) {
         std::vector<Point> eye;
         // The upper lid runs from the left corner (0.5, 8) over (8, 3.5) to the right corner
         // (15.5, 8), with both corners included.
         for (int i = 0; i <= 24; ++i) {
           float t = kPi * i / 24;
           eye.push_back({8 - 7.5f * std::cos(t), 8 - 4.5f * std::sin(t)});
         }
         // The lower lid returns from right to left. It leaves out i = 0 and i = 24, as the
         // corners are already in the list; the outline has 25 + 23 = 48 points.
         for (int i = 1; i < 24; ++i) {
           float t = kPi * i / 24;
           eye.push_back({8 + 7.5f * std::cos(t), 8 + 4.5f * std::sin(t)});
         }
         c.Polygon(eye, kAlu5);
         c.Circle(8, 8, 3.8f, kWhite);
         c.Circle(8, 8, 3.3f, kRed1);
         c.Circle(8, 8, 1.5f, kBlack);
       }},
      {"noise",
       [](Canvas& c) {
         c.Rect(1, 1, 15, 15, kAlu5);
         c.Rect(1.5f, 1.5f, 14.5f, 14.5f, kAlu2);
         // A fixed seed makes the speckles identical on every run, so the picture files stay
         // reproducible. The unsigned multiplication is meant to wrap at 32 bits.
         uint32_t seed = 12345;
         for (int i = 0; i < 34; ++i) {
           seed = seed * 1103515245u + 12345u;
           // The shift drops the low bits, which repeat quickly in this kind of generator. The
           // remainder gives 0 to 10.9, so a dot starts between 2 and 12.9 and ends by 14, inside
           // the frame.
           float x = 2 + (seed >> 8) % 110 / 10.0f;
           seed = seed * 1103515245u + 12345u;
           float y = 2 + (seed >> 8) % 110 / 10.0f;
           c.Rect(x, y, x + 1.1f, y + 1.1f, i % 3 ? kAlu6 : kWhite);
         }
       }},
      {"median",
       [](Canvas& c) {
         // The only coloured cell is index 4, the centre of the 3 x 3 block, so it stands out from
         // its grey neighbours.
         const Rgba cells[] = {kAlu2, kAlu4, kAlu3, kAlu3, kBlue2, kAlu2, kAlu4, kAlu2, kAlu3};
         for (int j = 0; j < 3; ++j)
           for (int i = 0; i < 3; ++i) c.Box(1 + i * 4.7f, 1 + j * 4.7f, 1 + (i + 1) * 4.7f, 1 + (j + 1) * 4.7f, cells[j * 3 + i], kAlu5);
       }},
      {"negative",
       [](Canvas& c) {
         c.Rect(1, 1, 15, 15, kAlu6);
         c.Rect(2, 2, 8, 14, kBlue1);
         c.Rect(8, 2, 14, 14, kOrange1);
         c.Circle(8, 8, 3.5f, kWhite);
         // The right half of the disc: from the top at 270, through 360 at the right, to 450 at
         // the bottom.
         c.Arc(8, 8, 3.5f, 3.5f, 270, 450, kBlack);
       }},
      {"expand_all",
       [](Canvas& c) {
         c.Box(1, 1.5f, 6, 6.5f, kWhite, kAlu5);
         c.Rect(2.3f, 3.6f, 4.7f, 4.4f, kAlu6);
         c.Rect(3.1f, 2.8f, 3.9f, 5.2f, kAlu6);
         c.Rect(3.1f, 6.5f, 3.9f, 13.8f, kAlu4);
         c.Rect(3.1f, 9.6f, 7, 10.4f, kAlu4);
         c.Rect(3.1f, 13, 7, 13.8f, kAlu4);
         c.Rect(7.5f, 3.3f, 15, 4.7f, kAlu5);
         c.Rect(8, 9.3f, 15, 10.7f, kBlue2);
         c.Rect(8, 12.7f, 15, 14.1f, kBlue2);
       }},
      {"check",
       [](Canvas& c) {
         c.Polygon({{1, 8.5f}, {3.5f, 6}, {6.5f, 9}, {13, 2.5f}, {15.5f, 5}, {6.5f, 14}}, kGreen3);
         c.Polygon({{2.4f, 8.5f}, {3.5f, 7.4f}, {6.5f, 10.4f}, {13, 3.9f}, {14.1f, 5}, {6.5f, 12.6f}}, kGreen1);
       }},
      {"prev_frame",
       [](Canvas& c) {
         c.Rect(2, 3, 4.5f, 13, kBlue3);
         c.Polygon({{4, 8}, {14, 2.5f}, {14, 13.5f}}, kBlue3);
         c.Polygon({{6.2f, 8}, {12.8f, 4.4f}, {12.8f, 11.6f}}, kBlue1);
       }},
      {"next_frame",
       [](Canvas& c) {
         c.Rect(11.5f, 3, 14, 13, kBlue3);
         c.Polygon({{12, 8}, {2, 2.5f}, {2, 13.5f}}, kBlue3);
         c.Polygon({{9.8f, 8}, {3.2f, 4.4f}, {3.2f, 11.6f}}, kBlue1);
       }},
      {"play",
       [](Canvas& c) {
         c.Polygon({{3, 1.5f}, {14.5f, 8}, {3, 14.5f}}, kGreen3);
         c.Polygon({{4.3f, 3.8f}, {12, 8}, {4.3f, 12.2f}}, kGreen1);
       }},
      {"film",
       [](Canvas& c) {
         c.RoundRect(0.5f, 2, 15.5f, 14, 1.2f, kAlu6);
         for (float x = 1.5f; x < 15; x += 2.6f) {
           c.Rect(x, 2.8f, x + 1.4f, 4, kWhite);
           c.Rect(x, 12, x + 1.4f, 13.2f, kWhite);
         }
         c.Polygon({{6, 5.5f}, {11, 8}, {6, 10.5f}}, kWhite);
       }},
  };
  return table;
}

// Kept apart from Glyphs because several names, such as "tag", "folder" and "play", occur in both
// with different drawings.
const std::map<std::string, GlyphFn>& Badges() {
  // Badges live in the 8..16 square of the design grid.
  static const std::map<std::string, GlyphFn> table = {
      {"plus",
       [](Canvas& c) {
         c.Circle(12, 12, 4, kGreen3);
         c.Circle(12, 12, 3.2f, kGreen2);
         c.Rect(9.8f, 11.3f, 14.2f, 12.7f, kWhite);
         c.Rect(11.3f, 9.8f, 12.7f, 14.2f, kWhite);
       }},
      {"minus",
       [](Canvas& c) {
         c.Circle(12, 12, 4, kRed3);
         c.Circle(12, 12, 3.2f, kRed1);
         c.Rect(9.8f, 11.3f, 14.2f, 12.7f, kWhite);
       }},
      {"cross",
       [](Canvas& c) {
         c.Circle(12, 12, 4, kRed3);
         c.Circle(12, 12, 3.2f, kRed1);
         c.Line(10.2f, 10.2f, 13.8f, 13.8f, 1.4f, kWhite);
         c.Line(13.8f, 10.2f, 10.2f, 13.8f, 1.4f, kWhite);
       }},
      {"down",
       [](Canvas& c) {
         c.Polygon({{10.5f, 8}, {13.5f, 8}, {13.5f, 11.5f}, {15.8f, 11.5f}, {12, 15.8f}, {8.2f, 11.5f}, {10.5f, 11.5f}}, kGreen3);
         c.Polygon({{11.3f, 8.8f}, {12.7f, 8.8f}, {12.7f, 12.3f}, {14, 12.3f}, {12, 14.6f}, {10, 12.3f}, {11.3f, 12.3f}}, kGreen1);
       }},
      {"up",
       [](Canvas& c) {
         c.Polygon({{10.5f, 16}, {13.5f, 16}, {13.5f, 12.5f}, {15.8f, 12.5f}, {12, 8.2f}, {8.2f, 12.5f}, {10.5f, 12.5f}}, kBlue3);
         c.Polygon({{11.3f, 15.2f}, {12.7f, 15.2f}, {12.7f, 11.7f}, {14, 11.7f}, {12, 9.4f}, {10, 11.7f}, {11.3f, 11.7f}}, kBlue1);
       }},
      {"refresh",
       [](Canvas& c) {
         // A nearly opaque white disc separates the thin arrow from whatever glyph lies beneath.
         c.Circle(12, 12, 4.2f, WithAlpha(kWhite, 220));
         CurvedArrow(c, 12, 12, 3, 1.3f, 200, 470, 2.6f, kBlue2);
       }},
      {"find", [](Canvas& c) { Magnifier(c, 11, 11, 2.8f, 1.1f); }},
      {"star",
       [](Canvas& c) {
         std::vector<Point> pts;
         // Points alternate between radius 4.3 and 1.9 in steps of 36 degrees. Starting at -90
         // puts the first tip straight up.
         for (int i = 0; i < 10; ++i) {
           float a = (-90 + i * 36) * kPi / 180, r = i % 2 ? 1.9f : 4.3f;
           pts.push_back({12 + r * std::cos(a), 12 + r * std::sin(a)});
         }
         c.Polygon(pts, kButter3);
         // Overwrites the points with a copy shrunk to 70 percent about the centre (12, 12), so
         // the dark star must be painted before this line.
         for (Point& p : pts) p = {12 + (p.x - 12) * 0.7f, 12 + (p.y - 12) * 0.7f};
         c.Polygon(pts, kButter1);
       }},
      {"check",
       [](Canvas& c) {
         c.Polygon({{8.3f, 12}, {9.8f, 10.5f}, {11.5f, 12.2f}, {14.6f, 9}, {16, 10.5f}, {11.5f, 15}}, kGreen3);
       }},
      {"gear",
       [](Canvas& c) {
         // Eight spokes 45 degrees apart reach 4.2 units out. The disc of radius 3.1 painted next
         // hides their inner parts, leaving teeth about 1.1 long.
         for (int i = 0; i < 8; ++i) {
           float a = i * 45 * kPi / 180;
           c.Line(12, 12, 12 + 4.2f * std::cos(a), 12 + 4.2f * std::sin(a), 1.6f, kAlu5);
         }
         c.Circle(12, 12, 3.1f, kAlu5);
         c.Circle(12, 12, 2.3f, kAlu2);
         c.Circle(12, 12, 1, kAlu5);
       }},
      {"play",
       [](Canvas& c) {
         c.Polygon({{9, 8.5f}, {15.5f, 12}, {9, 15.5f}}, kGreen3);
         c.Polygon({{9.8f, 9.9f}, {14, 12}, {9.8f, 14.1f}}, kGreen1);
       }},
      {"lock",
       [](Canvas& c) {
         // The two legs below continue this half ring: 12 - 2.8 = 9.2 and 12 + 2.8 = 14.8 are
         // their outer sides, and 1.2 is their width. The body is painted later and covers their
         // lower ends.
         c.Arc(12, 10.5f, 2.8f, 1.2f, 180, 360, kAlu5);
         c.Rect(9.2f, 10.3f, 10.4f, 11.5f, kAlu5);
         c.Rect(13.6f, 10.3f, 14.8f, 11.5f, kAlu5);
         c.Box(8.3f, 11.2f, 15.7f, 16, kButter2, kChoc3);
         c.Rect(11.4f, 12.6f, 12.6f, 14.6f, kChoc3);
       }},
      {"tag",
       [](Canvas& c) {
         c.Polygon({{7.5f, 12}, {10, 9}, {16, 9}, {16, 15}, {10, 15}}, kButter3);
         c.Polygon({{8.8f, 12}, {10.4f, 10}, {15, 10}, {15, 14}, {10.4f, 14}}, kButter1);
         c.Circle(10.5f, 12, 0.8f, kButter3);
       }},
      {"category",
       [](Canvas& c) {
         c.Box(8, 8, 13, 11.5f, kPlum1, kPlum3);
         c.Rect(9.8f, 11.5f, 10.6f, 15, kAlu5);
         c.Box(11, 12, 16, 16, kGreen1, kGreen3);
       }},
      {"image", [](Canvas& c) { Landscape(c, 8, 8.5f, 16, 15.5f); }},
      {"folder",
       [](Canvas& c) {
         c.Polygon({{8, 9}, {11, 9}, {12, 10}, {16, 10}, {16, 16}, {8, 16}}, kChoc3);
         c.Rect(9, 11, 15, 15, kChoc1);
       }},
  };
  return table;
}

}  // namespace

// Paints over what img already holds, which is how a badge can be added on top of a glyph. With an
// unknown name img is left untouched.
bool DrawGlyph(const std::string& name, Image& img) {
  auto it = Glyphs().find(name);
  if (it == Glyphs().end()) return false;
  Canvas c(img);
  it->second(c);
  return true;
}

// Takes the whole picture, not its corner: the coordinates in the table already put the badge at
// the lower right.
bool DrawBadge(const std::string& name, Image& img) {
  auto it = Badges().find(name);
  if (it == Badges().end()) return false;
  Canvas c(img);
  it->second(c);
  return true;
}

bool DrawThumbnail(const std::string& name, Image& img) {
  // Kind pictures are the kind's glyph, large, on the list's neutral canvas colour.
  static const std::map<std::string, std::vector<std::string>> kinds = {
      {"document", {"document"}},
      {"folder", {"folder"}},
      {"tag", {"tag"}},
      {"tag_folder", {"folder", "badge:tag"}},
      {"category", {"category"}},
  };
  if (name == "video_overlay") {
    // Blended onto video thumbnails: a film badge in the top-left corner, everything else see-through.
    Image badge(96, 96);
    DrawGlyph("film", badge);
    // The strip in "film" does not begin at the top of its grid, so the negative offset moves it
    // nearer the top edge and only empty pixels are lost.
    BlendOver(img, badge, 6, -6);
    return true;
  }
  auto it = kinds.find(name);
  if (it == kinds.end()) return false;
  // Three quarters of the shorter side, in whole pixels: a 96 x 96 thumbnail gets a 72-pixel
  // square with a margin of 12. Working in a square keeps the glyph's proportions when the
  // thumbnail is oblong.
  int side = std::min(img.width, img.height) * 3 / 4;
  Image art(side, side);
  // Parts are painted in list order, so a badge must follow the glyph it sits on. If a part is
  // unknown the function returns before the blend, and img keeps its old content.
  for (const std::string& part : it->second) {
    // A test for the prefix; its six characters are then cut off, so "badge:tag" looks up "tag"
    // among the badges.
    if (part.rfind("badge:", 0) == 0) {
      if (!DrawBadge(part.substr(6), art)) return false;
    } else if (!DrawGlyph(part, art)) {
      return false;
    }
  }
  BlendOver(img, art, (img.width - side) / 2, (img.height - side) / 2);
  return true;
}

// Shapes are placed relative to (hx, hy), so moving the hot spot moves the whole drawing with it.
// The caller must leave room around it: "zoom", for example, reaches 7 units up and left but more
// than 12 down and right.
bool DrawCursor(const std::string& name, Image& img, float hx, float hy) {
  Canvas c(img, 32);
  if (name == "move") {
    // All the black goes down before any white, as in the "move" glyph. The shaft keeps a black
    // rim of 1.1 units on each side, so the cursor can be seen on any background.
    for (int pass = 0; pass < 2; ++pass) {
      Rgba col = pass ? kWhite : kBlack;
      float w = pass ? 1.2f : 3.4f, head = pass ? 3.6f : 6.0f, reach = pass ? 7.0f : 8.6f;
      Arrow(c, hx, hy, hx, hy - reach, w, head, col);
      Arrow(c, hx, hy, hx, hy + reach, w, head, col);
      Arrow(c, hx, hy, hx - reach, hy, w, head, col);
      Arrow(c, hx, hy, hx + reach, hy, w, head, col);
    }
    return true;
  }
  if (name == "zoom") {
    // The handle starts about 5.7 units from the centre, under the disc of radius 7 painted next,
    // so the two join without a gap.
    c.Line(hx + 4, hy + 4, hx + 12, hy + 12, 4.5f, kBlack);
    c.Circle(hx, hy, 7, kBlack);
    c.Circle(hx, hy, 5, kWhite);
    c.Rect(hx - 3, hy - 0.75f, hx + 3, hy + 0.75f, kBlack);
    c.Rect(hx - 0.75f, hy - 3, hx + 0.75f, hy + 3, kBlack);
    return true;
  }
  if (name == "cross") {
    for (int pass = 0; pass < 2; ++pass) {
      Rgba col = pass ? kWhite : kBlack;
      float w = pass ? 1.0f : 3.0f, reach = pass ? 7.5f : 8.5f;
      // Each arm stops 1.5 units from the hot spot, leaving the point being aimed at uncovered.
      // Both passes share that inner end, so the black rim shows along the sides and at the outer
      // tips only.
      c.Rect(hx - reach, hy - w / 2, hx - 1.5f, hy + w / 2, col);
      c.Rect(hx + 1.5f, hy - w / 2, hx + reach, hy + w / 2, col);
      c.Rect(hx - w / 2, hy - reach, hx + w / 2, hy - 1.5f, col);
      c.Rect(hx - w / 2, hy + 1.5f, hx + w / 2, hy + reach, col);
    }
    return true;
  }
  if (name == "pick") {
    c.Circle(hx, hy, 6, kBlack);
    c.Circle(hx, hy, 4.5f, kWhite);
    c.Circle(hx, hy, 2, kBlack);
    // Starts about 5.7 units out, within the black rim between radius 4.5 and 6, so the handle
    // grows out of the ring.
    c.Line(hx + 4, hy + 4, hx + 10, hy + 14, 3, kBlack);
    return true;
  }
  return false;
}
