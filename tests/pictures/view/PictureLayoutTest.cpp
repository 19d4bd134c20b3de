// The pure layout functions: zoom limits, the zoom-extent and print fits, and the client <-> picture mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pictures/view/PictureViewLayout.h"
#include "pictures/view/PictureZoom.h"

namespace {

TEST(PictureZoom, EveryZoomStaysInsideItsRange) {
  // NaN fails every ordered comparison, so a clamp made of plain comparisons could let it through;
  // it is expected at the lower limit. The limits and 0.5 are compared exactly because no
  // arithmetic should alter them.
  struct Case {
    double zoom;
    float expected;
  } cases[] = {{0, kMinZoom},      {-3, kMinZoom}, {std::nan(""), kMinZoom}, {1.0 / 1000, kMinZoom},
               {0.5, 0.5f},        {64, 64},       {65, kMaxZoom},           {1e30, kMaxZoom},
               {std::numeric_limits<double>::infinity(), kMaxZoom}};
  for (const Case& c : cases) EXPECT_EQ(ClampZoom(c.zoom), c.expected) << c.zoom;

  // At zoom 2 a step is 0.5 in either direction, and a step from a limit stays on it.
  EXPECT_FLOAT_EQ(ZoomedIn(2), 2.5f);
  EXPECT_FLOAT_EQ(ZoomedOut(2), 1.5f);
  // Zooming in by steps ends at 16, although the range itself reaches further: 64 passes through
  // ClampZoom above unchanged.
  EXPECT_TRUE(CanZoomIn(15.9f));
  EXPECT_FALSE(CanZoomIn(16));
  EXPECT_TRUE(CanZoomOut(0.13f));
  EXPECT_FALSE(CanZoomOut(0.125f));
  EXPECT_EQ(ZoomedOut(kMinZoom), kMinZoom);
  EXPECT_EQ(ZoomedIn(kMaxZoom), kMaxZoom);
}

TEST(PictureLayout, ZoomExtentFitsAndCentresThePicture) {
  PictureViewLayout layout;
  layout.mode = kViewZoomExtent;
  layout.width = 400, layout.height = 100;
  layout.clientWidth = 200, layout.clientHeight = 200;
  // The smaller of 200/400 and 200/100 wins, giving 0.5. The picture is drawn 200 x 50, which
  // leaves 150 rows, so it covers rows 75 up to 125; ClientRect holds edges, not sizes.
  EXPECT_FLOAT_EQ(layout.Relayout(), 0.5f);
  EXPECT_EQ(layout.offsetX, 0);
  EXPECT_EQ(layout.offsetY, 150);
  EXPECT_EQ(layout.PictureRect(), (ClientRect{0, 75, 200, 125}));
  EXPECT_EQ(layout.CanvasWidth(), 0);

  // Tall pictures centre across.
  layout.width = 50, layout.height = 400;
  EXPECT_FLOAT_EQ(layout.Relayout(), 0.5f);
  EXPECT_EQ(layout.offsetX, 175);
  EXPECT_EQ(layout.offsetY, 0);

  // A client area of no size leaves the zoom usable.
  layout.clientWidth = layout.clientHeight = 0;
  // A fit to no area would be 0, and a zoom of 0 could not be divided by when mapping points back.
  layout.zoom = 0;
  EXPECT_GE(layout.Relayout(), kMinZoom);

  // Past the zoom range the picture is centred at the clamped zoom, never placed before the client area.
  layout.width = 1 << 20, layout.height = 1;
  layout.clientWidth = layout.clientHeight = 200;
  // The exact fit would be 200 / 1048576, about 0.0002, below the range. At the clamped zoom the
  // picture is wider than the client, and plain centring would give a negative offset; it is held
  // at 0.
  EXPECT_EQ(layout.Relayout(), kMinZoom);
  EXPECT_EQ(layout.offsetX, 0);
  EXPECT_GT(layout.offsetY, 0);
}

TEST(PictureLayout, PrintFitScalesToThePageAndCentres) {
  // The scale is the smaller of 5000/1000 and 5000/500, so 5, giving 5000 x 2500 with half of the
  // spare 2500 above. PageRect holds left, top, width and height.
  EXPECT_EQ(PrintFit(5000, 5000, 1000, 500), (PageRect{0, 1250, 5000, 2500}));
  EXPECT_EQ(PrintFit(5000, 5000, 500, 1000), (PageRect{1250, 0, 2500, 5000}));
  EXPECT_EQ(PrintFit(4000, 3000, 400, 300), (PageRect{0, 0, 4000, 3000}));
  // A page or picture without width gives an empty rectangle instead of a division by zero.
  EXPECT_EQ(PrintFit(0, 5000, 1000, 500), PageRect{});
  EXPECT_EQ(PrintFit(5000, 5000, 0, 500), PageRect{});
}

// In every mode, a client point lies inside the client rectangle of the picture pixel it maps to.
TEST(PictureLayout, ClientPointsMapToTheirPixelAndBack) {
  struct Case {
    const char* name;
    PictureViewLayout layout;
  };
  auto make = [](PictureViewMode mode, float zoom, int32_t sx, int32_t sy, int32_t ox, int32_t oy) {
    PictureViewLayout l;
    l.mode = mode, l.zoom = zoom, l.scrollX = sx, l.scrollY = sy, l.offsetX = ox, l.offsetY = oy;
    l.width = 120, l.height = 70, l.clientWidth = 300, l.clientHeight = 200;
    return l;
  };
  Case cases[] = {
      {"normal zoomed in, scrolled, moved", make(kViewNormal, 3, 17, 9, 4, 2)},
      {"normal zoomed out", make(kViewNormal, 0.75f, 5, 0, 0, 3)},
      {"stretch ignores zoom, scroll and offset", make(kViewStretch, 3, 17, 9, 4, 2)},
      {"zoom extent", make(kViewZoomExtent, 1, 0, 0, 0, 0)},
  };
  for (Case& c : cases) {
    // In zoom-extent mode this replaces the zoom and offsets given above, so the mapping is
    // meaningful only afterwards.
    c.layout.Relayout();
    int inside = 0;
    for (int py = 0; py < c.layout.clientHeight; py += 3) {
      for (int px = 0; px < c.layout.clientWidth; px += 3) {
        // Each pixel owns a half-open range of client points: its own corner is included, the next
        // pixel's corner is not. The small tolerance absorbs rounding on the lower edge only.
        const PicturePoint pixel = c.layout.PixelAt(px, py);
        const auto from = c.layout.PictureToClient(pixel.x, pixel.y);
        const auto to = c.layout.PictureToClient(pixel.x + 1, pixel.y + 1);
        ASSERT_LE(from.x, px + 1e-9) << c.name << " at " << px << "," << py;
        ASSERT_GT(to.x, px) << c.name << " at " << px << "," << py;
        ASSERT_LE(from.y, py + 1e-9) << c.name << " at " << px << "," << py;
        ASSERT_GT(to.y, py) << c.name << " at " << px << "," << py;
        // Points beside the picture map to pixels outside it and still satisfy the checks, so this
        // count proves that some points really hit the picture.
        inside += c.layout.IsInside(pixel);
      }
    }
    EXPECT_GT(inside, 0) << c.name;
  }

  // Known points: the picture's corners in stretch mode, and a pixel just above the fitted picture.
  PictureViewLayout stretch = make(kViewStretch, 3, 17, 9, 4, 2);
  EXPECT_EQ(stretch.PixelAt(0, 0), (PicturePoint{0, 0}));
  // 299 * 120 / 300 is 119.6 and 199 * 70 / 200 is 69.65; both round down to the last column and
  // row.
  EXPECT_EQ(stretch.PixelAt(299, 199), (PicturePoint{119, 69}));
  PictureViewLayout fitted = make(kViewZoomExtent, 1, 0, 0, 0, 0);
  fitted.width = 400, fitted.height = 100, fitted.clientWidth = fitted.clientHeight = 200;
  fitted.Relayout();
  EXPECT_EQ(fitted.PixelAt(100, 100), (PicturePoint{200, 50}));
  // The top edge is at 75 and the zoom 0.5, so 74.9 maps to row -0.2. It has to round down to -1;
  // cutting off the fraction would give row 0 and count as inside.
  EXPECT_FALSE(fitted.IsInside(fitted.PixelAt(100, 74.9)));
  EXPECT_TRUE(fitted.IsInside(fitted.PixelAt(100, 75)));
}

TEST(PictureLayout, NormalModeCanvasAndScrollStayInRange) {
  PictureViewLayout layout;
  layout.mode = kViewNormal;
  layout.width = 100, layout.height = 50, layout.offsetX = 10, layout.extraY = 6;
  layout.clientWidth = 80, layout.clientHeight = 40;
  layout.zoom = 2;
  layout.scrollX = 5000, layout.scrollY = -7;
  // The canvas is (100 + 10) * 2 = 220 wide and (50 + 6) * 2 = 112 high. Horizontal scroll stops
  // at 220 - 80 = 140, and the negative one rises to 0.
  layout.Relayout();
  EXPECT_EQ(layout.CanvasWidth(), 220);
  EXPECT_EQ(layout.CanvasHeight(), 112);
  EXPECT_EQ(layout.scrollX, 140);
  EXPECT_EQ(layout.scrollY, 0);
  // A canvas beyond int32 is held at the limit rather than wrapping.
  layout.width = 1u << 28, layout.zoom = 64;
  EXPECT_EQ(layout.CanvasWidth(), std::numeric_limits<int32_t>::max());
}

}  // namespace
