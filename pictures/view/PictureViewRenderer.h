#pragma once
// Draws what a view shows of its picture into an off-screen canvas: the background, then the picture at the
// layout's mapping. Only the canvas's pixels are computed, so the cost and the memory follow the client area,
// never the zoomed picture's size.
#include <cstdint>

#include "imaging/Picture.h"
#include "imaging/PictureOptions.h"
#include "pictures/view/PictureViewLayout.h"
#include "pictures/view/ViewCanvas.h"

struct ViewBackground {
  enum Kind { kSolid, kHatch, kNone };
  Kind kind = kNone;
  uint32_t color = 0xFFFFFF;   // 0xRRGGBB of the solid fill
  uint32_t window = 0xFFFFFF;  // the window's own colour: without a fill and between hatch lines
  int hatch = 5;               // Windows hatch style 0..5
  // The options' "BackgroundType" (0 solid, 1 hatch in 0xBFBFBF, else none), "BackgroundColor" (a COLORREF,
  // 0x00BBGGRR) and "BackgroundHatch".
  static ViewBackground FromOptions(const PictureOptions& options, uint32_t windowColor);
  bool operator==(const ViewBackground&) const = default;
  // The colour at a canvas point (the pattern is fixed to the canvas, so it moves with the picture).
  uint32_t At(int64_t canvasX, int64_t canvasY) const;
};

void RenderPictureView(const CPicture* picture, const PictureViewLayout& layout, const ViewBackground& background,
                       bool smooth, ViewCanvas& canvas);
