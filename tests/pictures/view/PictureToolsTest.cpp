// The view's mouse tools and gestures on a recording document: what each gesture leaves in the selection, the
// zoom and the layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>

#include "app/shell/UpdateHint.h"
#include "imaging/PictureSelection.h"
#include "pictures/view/PictureViewModel.h"
#include "pictures/view/PictureZoom.h"
#include "resources/resource.h"
#include "tests/pictures/view/FakeViewHost.h"

namespace {

struct ViewFixture : ::testing::Test {
  FakeViewHost host;
  CPictureViewModel view{host};

  void Show(uint32_t width, uint32_t height, int32_t clientWidth, int32_t clientHeight) {
    host.MakeGradient(width, height);
    view.SetClientSize(clientWidth, clientHeight);
    view.Update(kHintPictureLoaded);
  }
  static ViewMouse At(double x, double y, bool left = false, bool right = false) {
    ViewMouse m;
    m.x = x, m.y = y, m.left = left, m.right = right;
    return m;
  }
  // A drag through the points with one button; Shift (left) or Ctrl (right) held throughout when `key`.
  void Drag(bool right, std::initializer_list<std::pair<double, double>> points, bool key) {
    auto it = points.begin();
    ViewMouse m = At(it->first, it->second, !right, right);
    (right ? m.ctrl : m.shift) = key;
    right ? view.RightDown(m) : view.LeftDown(m);
    for (++it; it != points.end(); ++it) {
      m.x = it->first, m.y = it->second;
      view.MouseMove(m);
    }
    m.left = m.right = false;
    right ? view.RightUp(m) : view.LeftUp(m);
  }
  void LeftDrag(std::initializer_list<std::pair<double, double>> points, bool shift = false) {
    Drag(false, points, shift);
  }
  void RightDrag(std::initializer_list<std::pair<double, double>> points, bool ctrl = false) {
    Drag(true, points, ctrl);
  }
};

using PictureTools = ViewFixture;

// The default zoom-extent layout puts the picture off the client's origin and scales it: freehand points and
// the mask they build land on the pixels under the pointer.
TEST_F(PictureTools, FreehandSelectionInZoomExtentHitsThePixelsUnderThePointer) {
  Show(400, 100, 200, 200);  // zoom 0.5, picture drawn at (0, 75)-(200, 125)
  host.tool = kToolSelect;
  LeftDrag({{20, 80}, {20, 80}, {100, 80}, {100, 120}, {20, 120}});
  const std::vector<PicturePoint> expected = {{40, 10}, {200, 10}, {200, 90}, {40, 90}, {40, 10}};
  EXPECT_EQ(host.selection.points, expected);
  EXPECT_FALSE(host.selection.rectangle);
  ASSERT_TRUE(host.picture.HasSelection());
  EXPECT_EQ(host.picture.GetSelectionBox(), (PictureBox{40, 10, 200, 90}));
  EXPECT_TRUE(view.AntsRunning());
  // The status text names the pixel under the pointer: (20, 120) shows pixel (40, 90).
  EXPECT_EQ(host.status, "x: 40 y: 90  idx: 0  RGBA: (40, 90, 7, 0)");
}

TEST_F(PictureTools, TooFewPointsClearTheMaskAndAFreshPressStopsTheOutline) {
  Show(100, 100, 100, 100);
  host.tool = kToolSelect;
  LeftDrag({{10, 10}, {10, 10}, {30, 10}, {20, 30}});
  ASSERT_TRUE(host.picture.HasSelection());
  LeftDrag({{10, 10}, {10, 10}, {20, 20}});
  EXPECT_FALSE(host.picture.HasSelection());
  EXPECT_EQ(host.maskChanges.back(), SelectionMaskChange::kClear);
  EXPECT_FALSE(view.AntsRunning());
}

TEST_F(PictureTools, ShiftRectangleTurnsAboutItsCentreAndMovesWithCtrl) {
  Show(200, 200, 200, 200);  // zoom 1, no offset
  host.tool = kToolSelect;
  LeftDrag({{10, 10}, {10, 10}, {30, 20}, {50, 30}}, true);
  const std::vector<PicturePoint> rectangle = {{10, 10}, {50, 10}, {50, 30}, {10, 30}, {10, 10}};
  ASSERT_EQ(host.selection.points, rectangle);
  EXPECT_TRUE(host.selection.rectangle);
  RectangleCrop crop;
  ASSERT_TRUE(RectangleCropFromPoints(host.selection.points, crop));
  EXPECT_EQ(crop.width, 40u);
  EXPECT_EQ(crop.height, 20u);

  // A quarter turn about the centre (30, 20): the pointer goes from right of it to below it.
  RightDrag({{60, 20}, {30, 50}});
  EXPECT_FALSE(view.WantsContextMenu());
  const std::vector<PicturePoint> turned = {{40, 0}, {40, 40}, {20, 40}, {20, 0}, {40, 0}};
  ASSERT_EQ(host.selection.points.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(host.selection.points[i].x, turned[i].x, 1) << i;
    EXPECT_NEAR(host.selection.points[i].y, turned[i].y, 1) << i;
  }
  // The mask follows the turned outline.
  EXPECT_EQ(host.maskChanges.back(), SelectionMaskChange::kFromPoints);
  EXPECT_NEAR(host.picture.GetSelectionBox().left, 20, 1);
  EXPECT_NEAR(host.picture.GetSelectionBox().bottom, 40, 1);

  // A second turn continues from the turned corners, about the same centre.
  RightDrag({{30, 50}, {0, 20}});
  const std::vector<PicturePoint> halfTurned = {{50, 30}, {10, 30}, {10, 10}, {50, 10}, {50, 30}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(host.selection.points[i].x, halfTurned[i].x, 1) << i;
    EXPECT_NEAR(host.selection.points[i].y, halfTurned[i].y, 1) << i;
  }

  // Ctrl moves every point, and the mask with them.
  const std::vector<PicturePoint> before = host.selection.points;
  const PictureBox boxBefore = host.picture.GetSelectionBox();
  RightDrag({{100, 100}, {105, 103}, {112, 107}}, true);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(host.selection.points[i].x, before[i].x + 12);
    EXPECT_EQ(host.selection.points[i].y, before[i].y + 7);
  }
  EXPECT_EQ(host.picture.GetSelectionBox().left, boxBefore.left + 12);
  EXPECT_EQ(host.picture.GetSelectionBox().top, boxBefore.top + 7);
}

TEST_F(PictureTools, ContextMenuAndZoomToolRightClick) {
  Show(100, 100, 100, 100);
  host.tool = kToolSelect;
  view.RightDown(At(5, 5, false, true));
  EXPECT_TRUE(view.WantsContextMenu());  // no rectangle to turn
  host.tool = kToolZoom;
  EXPECT_TRUE(view.RightDown(At(5, 5, false, true)).handled);
  EXPECT_FALSE(view.WantsContextMenu());
  EXPECT_EQ(host.commands, std::vector<int>{ID_VIEW_ZOOMOUT});
}

TEST_F(PictureTools, NoGestureTakesTheZoomOutOfRange) {
  Show(100, 100, 100, 100);
  struct Case {
    const char* name;
    float start;
    std::function<void(ViewFixture&)> act;
    float expected;
  } cases[] = {
      {"zoom tool dragged down a client height", 1,
       [](ViewFixture& f) { f.LeftDrag({{50, 0}, {50, 100}}); }, kMinZoom},
      {"zoom tool dragged far up", 40,
       [](ViewFixture& f) { f.LeftDrag({{50, 100}, {50, 0}, {50, -5000}}); }, kMaxZoom},
      {"ctrl+wheel away, more than the client height", 1.5f,
       [](ViewFixture& f) {
         ViewMouse m = At(1, 1);
         m.ctrl = true;
         f.view.Wheel(m, 1000);
       },
       3},
      {"ctrl+wheel toward, more than the client height", 1,
       [](ViewFixture& f) {
         ViewMouse m = At(1, 1);
         m.ctrl = true;
         f.view.Wheel(m, -1000);
       },
       kMinZoom},
      {"ctrl+wheel in a client of no height", 2,
       [](ViewFixture& f) {
         f.view.SetClientSize(100, 0);
         ViewMouse m = At(1, 1);
         m.ctrl = true;
         f.view.Wheel(m, -120);
       },
       2},
  };
  for (Case& c : cases) {
    host.tool = kToolZoom;
    host.mode = kViewNormal;
    host.zoom = c.start;
    view.SetClientSize(100, 100);
    c.act(*this);
    EXPECT_FLOAT_EQ(host.zoom, c.expected) << c.name;
    EXPECT_EQ(host.mode, kViewNormal) << c.name;
  }
}

TEST_F(PictureTools, WheelStepsThroughDepositsWhereThePictureIsFitted) {
  Show(100, 100, 100, 100);
  struct Case {
    PictureViewMode mode;
    bool fullScreen, shift;
    int delta;
    int previous, next;
    bool handled;
  } cases[] = {
      {kViewZoomExtent, false, false, 120, 1, 0, true}, {kViewStretch, false, false, -120, 0, 1, true},
      {kViewNormal, true, false, -120, 0, 1, true},     {kViewNormal, false, false, -120, 0, 0, false},
      {kViewStretch, false, true, 120, 0, 0, true},     {kViewStretch, false, false, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    host.mode = c.mode, host.fullScreen = c.fullScreen, host.previous = host.next = 0;
    ViewMouse m = At(1, 1);
    m.shift = c.shift;
    EXPECT_EQ(view.Wheel(m, c.delta).handled, c.handled) << int(c.mode) << " " << c.delta;
    EXPECT_EQ(host.previous, c.previous) << int(c.mode) << " " << c.delta;
    EXPECT_EQ(host.next, c.next) << int(c.mode) << " " << c.delta;
  }
}

TEST_F(PictureTools, MoveToolDragsThePictureInsideItsCanvas) {
  Show(100, 100, 50, 50);
  host.mode = kViewNormal;
  host.zoom = 2;
  host.tool = kToolMove;
  view.Update(kHintViewChanged);
  view.SetScrollPosition(0, 0);  // the zoom kept the picture's centre in the middle; start from its corner
  // Up and left: the canvas scrolls.
  LeftDrag({{40, 40}, {20, 30}});
  EXPECT_EQ(view.Layout().scrollX, 20);
  EXPECT_EQ(view.Layout().scrollY, 10);
  // Right past the canvas's left edge: the picture moves into the canvas by the rest, in picture pixels.
  LeftDrag({{10, 10}, {50, 10}});
  EXPECT_EQ(view.Layout().scrollX, 0);
  EXPECT_EQ(view.Layout().offsetX, 10);
  EXPECT_EQ(view.Layout().PixelAt(20, 0).x, 0);
  // Far left: the canvas grows to the right, so the scroll position follows the pointer.
  LeftDrag({{50, 10}, {-400, 10}});
  EXPECT_EQ(view.Layout().scrollX, 450);
  EXPECT_GE(view.Layout().CanvasWidth(), 500);
}

TEST_F(PictureTools, TrackerAndZoomWindowRectangles) {
  Show(100, 100, 200, 200);  // zoom 2
  host.tool = kToolTracker;
  LeftDrag({{20, 20}, {60, 40}, {100, 60}});
  ASSERT_TRUE(host.picture.HasSelection());
  EXPECT_EQ(host.picture.GetSelectionBox(), (PictureBox{10, 10, 49, 29}));
  ASSERT_TRUE(view.TrackerRect());
  EXPECT_EQ(*view.TrackerRect(), (ClientRect{20, 20, 100, 60}));
  // Dragging its inside moves it; its bottom-right handle resizes it.
  LeftDrag({{50, 50}, {70, 60}});
  EXPECT_EQ(host.picture.GetSelectionBox(), (PictureBox{20, 15, 59, 34}));
  LeftDrag({{123, 73}, {103, 53}});  // inside the bottom-right handle square
  EXPECT_EQ(host.picture.GetSelectionBox(), (PictureBox{20, 15, 49, 24}));
  // A click outside clears it.
  LeftDrag({{190, 190}});
  EXPECT_FALSE(host.picture.HasSelection());
  EXPECT_FALSE(view.TrackerRect());

  // The zoom window: the band fills the client area.
  host.zoomWindow = true;
  LeftDrag({{0, 0}, {50, 100}});
  EXPECT_FALSE(host.zoomWindow);
  EXPECT_EQ(host.mode, kViewNormal);
  EXPECT_FLOAT_EQ(host.zoom, 4);
  // A click without a band zooms nothing.
  host.zoomWindow = true;
  LeftDrag({{10, 10}});
  EXPECT_FLOAT_EQ(host.zoom, 4);
  EXPECT_FALSE(host.zoomWindow);
}

TEST_F(PictureTools, WithoutAPictureTheToolsDoNothing) {
  view.SetClientSize(100, 100);
  host.tool = kToolSelect;
  LeftDrag({{10, 10}, {20, 20}, {30, 10}});
  EXPECT_TRUE(host.selection.points.empty());
  EXPECT_TRUE(host.status.empty());
  host.MakeGradient(10, 10);
  host.readable = false;  // being replaced
  LeftDrag({{10, 10}, {20, 20}, {30, 10}});
  EXPECT_TRUE(host.selection.points.empty());
}

}  // namespace

namespace {

// The outline marches over the kept drawing of the picture: its steps never draw the picture again, a change
// of content does.
TEST_F(PictureTools, OutlineStepsRepaintOverTheKeptPicture) {
  Show(400, 100, 200, 200);
  host.tool = kToolSelect;
  LeftDrag({{20, 80}, {20, 80}, {100, 80}, {100, 120}, {20, 120}});
  ViewBackground background;
  ViewCanvas canvas;
  ASSERT_TRUE(canvas.Allocate({0, 0, 200, 200}));
  view.Render(canvas, background);
  EXPECT_EQ(view.PictureRenders(), 1u);
  // The outline's top edge runs along client row 80 from x 20: 4 white, 4 black.
  EXPECT_EQ(canvas.GetPixel(20, 80), 0xFFFFFFu);
  EXPECT_EQ(canvas.GetPixel(24, 80), 0u);
  EXPECT_EQ(canvas.GetPixel(21, 90), (uint32_t(42) << 16 | uint32_t(30) << 8 | 7));  // the picture inside
  for (int i = 0; i < 4; ++i) {
    const ViewReaction step = view.AdvanceAnts();
    EXPECT_TRUE(step.redraw);
    ASSERT_TRUE(step.area);
    EXPECT_EQ(*step.area, (ClientRect{20, 80, 101, 121}));
  }
  view.Render(canvas, background);
  EXPECT_EQ(canvas.GetPixel(20, 80), 0u);
  EXPECT_EQ(canvas.GetPixel(24, 80), 0xFFFFFFu);
  EXPECT_EQ(view.PictureRenders(), 1u);
  view.Update(kHintContentChanged);
  view.Render(canvas, background);
  EXPECT_EQ(view.PictureRenders(), 2u);
  // A fresh press stops the outline; the picture shows again where it ran.
  view.LeftDown(At(150, 150, true));
  view.Render(canvas, background);
  EXPECT_EQ(canvas.GetPixel(20, 80), (uint32_t(40) << 16 | uint32_t(10) << 8 | 7));
}

}  // namespace

// Every change of zoom or mode out of the fit keeps the picture point under the client's centre (the pointer's,
// for the wheel) where it was, draws the picture from the client's edge (or centred, where it is the smaller),
// and writes the zoom now in force into the status bar.
TEST_F(PictureTools, ZoomChangesKeepTheCentreAndLeaveNoBand) {
  struct Case {
    const char* name;
    PictureViewMode mode;  // the layout before
    float zoom;
    float nextZoom;        // the command's zoom, in normal mode; 0 for the wheel
    double atX, atY;       // the client point that must keep its picture point
  } cases[] = {
      {"zoom in from the fit", kViewZoomExtent, 1, 0.625f, 100, 100},
      {"one to one from the fit", kViewZoomExtent, 1, 1, 100, 100},
      {"normal from the fit", kViewZoomExtent, 1, -1, 100, 100},
      {"zoom in, zoomed", kViewNormal, 2, 2.5f, 100, 100},
      {"from stretched to one to one", kViewStretch, 1, 1, 100, 100},
      {"ctrl+wheel from the fit", kViewZoomExtent, 1, 0, 30, 100},
      {"ctrl+wheel, zoomed", kViewNormal, 1.5f, 0, 150, 40},
  };
  for (const Case& c : cases) {
    FakeViewHost host;
    CPictureViewModel view{host};
    host.MakeGradient(400, 300);
    host.mode = c.mode, host.zoom = c.zoom;
    view.SetClientSize(200, 200);
    view.Update(kHintPictureLoaded);
    if (c.mode == kViewNormal) view.SetScrollPosition(130, 70);
    const auto before = view.Layout().ClientToPicture(c.atX, c.atY);
    if (c.nextZoom == 0) {
      ViewMouse m = At(c.atX, c.atY);
      m.ctrl = true;
      view.Wheel(m, 120);
    } else {
      host.mode = kViewNormal;
      if (c.nextZoom > 0) host.zoom = c.nextZoom;
      view.Update(kHintViewChanged);
    }
    const PictureViewLayout& layout = view.Layout();
    const auto after = layout.ClientToPicture(c.atX, c.atY);
    EXPECT_NEAR(after.x, before.x, 1 / layout.zoom) << c.name;
    EXPECT_NEAR(after.y, before.y, 1 / layout.zoom) << c.name;
    // No band: the picture reaches the client's edges where it is larger, and is centred where smaller.
    const ClientRect rect = layout.PictureRect();
    const auto expectEdge = [&](int64_t from, int64_t to, int32_t client, const char* axis) {
      if (to - from >= client) {
        EXPECT_LE(from, 0) << c.name << " " << axis;
        EXPECT_GE(to, client) << c.name << " " << axis;
      } else {
        EXPECT_NEAR(double(from), double(client - to), 2) << c.name << " " << axis;
      }
    };
    expectEdge(rect.left, rect.right, layout.clientWidth, "across");
    expectEdge(rect.top, rect.bottom, layout.clientHeight, "down");
    char zoom[32];
    std::snprintf(zoom, sizeof zoom, "%4.0f %%", double(layout.zoom) * 100);
    EXPECT_EQ(host.zoomStatus, zoom) << c.name;
  }
}
