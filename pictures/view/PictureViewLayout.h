#pragma once
// Where a view shows its picture, and the one mapping between client points and picture points that drawing,
// the status text and every tool use, with its inverse.
#include <cstdint>

#include "imaging/PictureSelection.h"
#include "pictures/view/PictureViewMode.h"

struct ClientRect {
  int64_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool operator==(const ClientRect&) const = default;
};

struct PictureViewLayout {
  PictureViewMode mode = kViewZoomExtent;
  float zoom = 1;                    // the document's
  int32_t scrollX = 0, scrollY = 0;  // canvas point at the client's top-left (normal mode only)
  int32_t offsetX = 0, offsetY = 0;  // the picture's top-left on the canvas, picture pixels
  int32_t extraX = 0, extraY = 0;    // canvas to the right of and below the picture, picture pixels
  int32_t clientWidth = 0, clientHeight = 0;
  uint32_t width = 0, height = 0;    // the picture's; 0 without one
  bool operator==(const PictureViewLayout&) const = default;

  struct Point {
    double x = 0, y = 0;
  };
  // A client point on the picture, rows counted from the top; the point may lie outside the picture.
  Point ClientToPicture(double px, double py) const;
  Point PictureToClient(double x, double y) const;
  // The picture pixel under a client point (the pixel whose area holds it), possibly outside the picture.
  PicturePoint PixelAt(double px, double py) const;
  bool IsInside(const PicturePoint& pixel) const;

  // The picture's rectangle in client coordinates.
  ClientRect PictureRect() const;
  // The scrollable size in normal mode (0 x 0 in the others); int32 limits stand in for what does not fit.
  int64_t CanvasWidth() const;
  int64_t CanvasHeight() const;

  // Brings the layout in line with its mode: the zoom-extent fit (zoom and offsets), or the scroll position
  // kept inside the canvas. Returns the zoom the mode gives (the document keeps it).
  float Relayout();
};
