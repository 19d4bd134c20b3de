#pragma once
// Selections of the picture: rectangles and polygons add to the selection mask and grow its box.
#include <cstdint>
#include <vector>

#include "imaging/Picture.h"

struct PicturePoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PicturePoint&) const = default;
};

// Adds the rectangle (right and bottom inclusive, clipped to the picture); false when nothing of it is inside.
bool SelectionAddRect(CPicture& picture, const PictureBox& box);
// Adds the polygon's inside and border (even-odd rule); false for fewer than 3 points or nothing inside.
bool SelectionAddPolygon(CPicture& picture, const std::vector<PicturePoint>& points);

// The crop of a rectangle of 5 points (the fifth closing it, possibly turned): the top corner T (smallest y,
// then smallest x, the later point on a full tie), the side lengths to the next (width) and previous point
// (height) cut to integers, and the angle of T -> next.
struct RectangleCrop {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  float radians = 0;
};
bool RectangleCropFromPoints(const std::vector<PicturePoint>& points, RectangleCrop& crop);
