// What a paint computes: the picture's pixels at the layout's mapping over the background, the marching ants
// and the pointer's status text.
#include <gtest/gtest.h>

#include "imaging/PictureSelection.h"
#include "pictures/view/MarchingAnts.h"
#include "pictures/view/PicturePrintCopy.h"
#include "pictures/view/PictureViewRenderer.h"
#include "pictures/view/PointerStatusText.h"

namespace {

// None of the painted pictures contains this colour, so a canvas pixel with this value must be
// background.
constexpr uint32_t kBackground = 0x102030;

ViewBackground Solid() {
  ViewBackground background;
  background.kind = ViewBackground::kSolid;
  background.color = kBackground;
  return background;
}

// The canvas covers exactly the client area from its origin, so canvas and client coordinates
// agree. EXPECT is used because gtest's fatal assertions cannot return from a function with a
// result.
ViewCanvas Paint(const CPicture& picture, const PictureViewLayout& layout, bool smooth = false) {
  ViewCanvas canvas;
  EXPECT_TRUE(canvas.Allocate({0, 0, layout.clientWidth, layout.clientHeight}));
  RenderPictureView(&picture, layout, Solid(), smooth, canvas);
  return canvas;
}

PictureViewLayout LayoutFor(const CPicture& picture, PictureViewMode mode, int32_t cw, int32_t ch, float zoom = 1) {
  PictureViewLayout layout;
  layout.mode = mode, layout.zoom = zoom, layout.clientWidth = cw, layout.clientHeight = ch;
  layout.width = picture.GetWidth(), layout.height = picture.GetHeight();
  // The picture's size, the client size and the mode must all be set before this call, which
  // derives the fit and limits the scroll from them.
  layout.Relayout();
  return layout;
}

TEST(PictureRender, EachModeShowsThePixelsWhereTheMappingPutsThem) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(4, 2, 24));
  // Indexed by row, then column. All eight colours differ, so a swapped axis or a shift by one
  // pixel shows up.
  const uint32_t colors[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {0x800000, 0x008000, 0x000080, 0x808080}};
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) picture.SetPixelColor(x, y, RgbQuad::FromRgb(colors[y][x]));

  struct Case {
    const char* name;
    PictureViewLayout layout;
  } cases[] = {{"zoom extent", LayoutFor(picture, kViewZoomExtent, 100, 100)},
               {"stretch", LayoutFor(picture, kViewStretch, 90, 50)},
               {"normal, zoom 7", LayoutFor(picture, kViewNormal, 60, 40, 7)}};
  // The layout's own mapping serves as the expected value for every client pixel, so drawing and
  // pointer mapping cannot drift apart. Testing IsInside first also keeps the colour table from
  // being read out of range.
  for (const Case& c : cases) {
    const ViewCanvas canvas = Paint(picture, c.layout);
    for (int64_t y = 0; y < c.layout.clientHeight; ++y) {
      for (int64_t x = 0; x < c.layout.clientWidth; ++x) {
        const PicturePoint p = c.layout.PixelAt(double(x), double(y));
        const uint32_t expected = c.layout.IsInside(p) ? colors[p.y][p.x] : kBackground;
        ASSERT_EQ(canvas.GetPixel(x, y), expected) << c.name << " at " << x << "," << y;
      }
    }
  }
  // The fitted picture is centred: rows 25..74 of a 100 x 100 client.
  const ViewCanvas fitted = Paint(picture, LayoutFor(picture, kViewZoomExtent, 100, 100));
  EXPECT_EQ(fitted.GetPixel(50, 24), kBackground);
  EXPECT_EQ(fitted.GetPixel(10, 25), 0xFF0000u);
  EXPECT_EQ(fitted.GetPixel(99, 74), 0x808080u);
  EXPECT_EQ(fitted.GetPixel(50, 75), kBackground);
}

TEST(PictureRender, TransparencyBlendsIntoTheBackground) {
  CPicture rgba;
  ASSERT_TRUE(rgba.Create(2, 1, 32));
  rgba.SetPixelColor(0, 0, RgbQuad{0, 0, 255, 0});    // transparent red
  rgba.SetPixelColor(1, 0, RgbQuad{0, 0, 255, 255});  // opaque red
  // Stretching 2 x 1 onto a client of 2 x 1 gives each picture pixel exactly one canvas pixel, so
  // no scaling disturbs the blend.
  ViewCanvas canvas = Paint(rgba, LayoutFor(rgba, kViewStretch, 2, 1));
  EXPECT_EQ(canvas.GetPixel(0, 0), kBackground);
  EXPECT_EQ(canvas.GetPixel(1, 0), 0xFF0000u);

  CPicture indexed;
  ASSERT_TRUE(indexed.Create(2, 1, 4));
  // For an indexed picture the alpha comes from the palette entry: index 3 is red with alpha 0 and
  // must vanish, while index 5 is opaque green.
  indexed.Palette()[3] = RgbQuad{0, 0, 255, 0};
  indexed.Palette()[5] = RgbQuad{0, 255, 0, 255};
  indexed.SetPixelIndex(0, 0, 3);
  indexed.SetPixelIndex(1, 0, 5);
  canvas = Paint(indexed, LayoutFor(indexed, kViewStretch, 2, 1));
  EXPECT_EQ(canvas.GetPixel(0, 0), kBackground);
  EXPECT_EQ(canvas.GetPixel(1, 0), 0x00FF00u);
}

TEST(PictureRender, SmoothingBlendsNeighboursWhenZoomedIn) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(2, 1, 8));
  picture.Palette()[0] = RgbQuad::FromRgb(0);
  picture.Palette()[1] = RgbQuad::FromRgb(0xFFFFFF);
  // Only the second pixel is set; the first relies on a new picture starting with index 0, here
  // black.
  picture.SetPixelIndex(1, 0, 1);
  const ViewCanvas canvas = Paint(picture, LayoutFor(picture, kViewNormal, 20, 10, 10), true);
  EXPECT_EQ(canvas.GetPixel(0, 0), 0u);
  EXPECT_EQ(canvas.GetPixel(19, 0), 0xFFFFFFu);
  // Column 10 is where the white pixel begins, so without smoothing it would be 0xFF. The wide
  // bounds ask for a blend without fixing the exact filter; one channel is enough for a grey.
  const uint32_t middle = canvas.GetPixel(10, 0) & 0xFF;
  EXPECT_GT(middle, 0x40u);
  EXPECT_LT(middle, 0xC0u);
}

// A picture whose zoomed size is far beyond memory draws from a canvas of the client's size only.
TEST(PictureRender, AHugeZoomedPictureDrawsItsVisibleCorner) {
  CPicture picture;
  // At one bit a pixel the source takes about 12.5 MB, whereas its zoomed image would have 25.6
  // billion pixels.
  ASSERT_TRUE(picture.Create(10000, 10000, 1));  // zoomed 16 x: 160,000 pixels a side
  picture.Palette()[1] = RgbQuad::FromRgb(0xFFFFFF);
  picture.SetPixelIndex(9999, 9999, 1);
  PictureViewLayout layout = LayoutFor(picture, kViewNormal, 64, 64, 16);
  // Deliberately beyond the end: the greatest scroll is 160000 - 64, and Relayout brings it back
  // there.
  layout.scrollX = layout.scrollY = 160000 - 48;  // the last three pixels of both sides, then canvas edge
  layout.Relayout();
  ASSERT_EQ(layout.scrollX, 160000 - 64);
  const ViewCanvas canvas = Paint(picture, layout);
  EXPECT_EQ(canvas.Width() * canvas.Height(), 64 * 64);
  // Client column 48 lies at canvas column 159936 + 48 = 159984, which divided by 16 is exactly
  // 9999, the white pixel. Column 47 still belongs to pixel 9998 and is black.
  EXPECT_EQ(canvas.GetPixel(63, 63), 0xFFFFFFu);
  EXPECT_EQ(canvas.GetPixel(48, 48), 0xFFFFFFu);
  EXPECT_EQ(canvas.GetPixel(47, 63), 0u);
  EXPECT_EQ(canvas.GetPixel(0, 0), 0u);
}

TEST(PictureRender, HatchFollowsTheCanvasWhileScrolling) {
  ViewBackground hatch;
  hatch.kind = ViewBackground::kHatch;
  hatch.hatch = 1;  // vertical lines
  hatch.window = 0xFFFFFF;
  int lines = 0;
  for (int x = 0; x < 16; ++x) lines += hatch.At(x, 0) != 0xFFFFFF;
  // Two lines in 16 columns mean a period of 8, which the next loop confirms by shifting 8 columns
  // and changing the row.
  EXPECT_EQ(lines, 2);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(hatch.At(x, 0), hatch.At(x + 8, 5)) << x;

  PictureOptions options;
  options.backgroundType = 0;
  // COLORREF keeps red in the lowest byte while the canvas keeps it in the highest of three, so
  // the bytes are reversed on the way.
  options.backgroundColor = 0x00332211;  // COLORREF: red 0x11
  EXPECT_EQ(ViewBackground::FromOptions(options, 0).At(0, 0), 0x112233u);
  // With this type the colour passed as the second argument is used instead of the one in the
  // options.
  options.backgroundType = 7;
  EXPECT_EQ(ViewBackground::FromOptions(options, 0xABCDEF).At(3, 3), 0xABCDEFu);
}

TEST(MarchingAntsOutline, DashesMarchWithThePhaseAndSkipWhatIsOffTheCanvas) {
  // Four white steps are followed by four black ones, and the phase shifts the start: at phase 7
  // step 0 is black and step 1 white.
  auto colourAt = [](int phase, int64_t step) { return (phase + step) % 8 < 4 ? 0xFFFFFFu : 0u; };
  for (int phase : {0, 2, 7}) {
    ViewCanvas canvas;
    ASSERT_TRUE(canvas.Allocate({0, 0, 40, 10}));
    canvas.FillRect(canvas.area, 0x123456);
    DrawMarchingAnts(canvas, {{0, 5}, {30, 5}, {30, 9}, {0, 9}}, phase);
    for (int64_t x = 0; x < 30; ++x) EXPECT_EQ(canvas.GetPixel(x, 5), colourAt(phase, x)) << phase << " " << x;
    // The corner is step 30 counted from the first point. At phase 0, 30 % 8 is 6, so black; a
    // count restarted at the corner would give white.
    EXPECT_EQ(canvas.GetPixel(30, 5), colourAt(phase, 30));  // the second edge goes on counting
    EXPECT_EQ(canvas.GetPixel(35, 5), 0x123456u);
  }
  // An edge a million pixels long keeps its dash count on the part that is seen.
  ViewCanvas canvas;
  ASSERT_TRUE(canvas.Allocate({0, 0, 40, 10}));
  // Canvas column 0 is step 1000000 of this edge. Only the visible part needs drawing, but its
  // dashes must start from that count, not from the canvas edge.
  DrawMarchingAnts(canvas, {{-1000000, 3}, {1000000, 3}, {0, 9}}, 1);
  for (int64_t x = 0; x < 40; ++x) EXPECT_EQ(canvas.GetPixel(x, 3), colourAt(1, x + 1000000)) << x;
}

TEST(PointerStatus, NamesThePixelItsIndexAndAlpha) {
  CPicture rgba, rgb, indexed;
  ASSERT_TRUE(rgba.Create(3, 2, 32));
  rgba.SetPixelColor(2, 1, RgbQuad{3, 2, 1, 77});
  ASSERT_TRUE(rgb.Create(3, 2, 24));
  rgb.SetPixelColor(1, 0, RgbQuad{30, 20, 10, 255});
  ASSERT_TRUE(indexed.Create(3, 2, 8));
  indexed.Palette()[9] = RgbQuad{6, 5, 4, 128};
  indexed.SetPixelIndex(0, 1, 9);
  // Pictures without a palette report index 0, and the 24-bit one reports alpha 0 although 255 was
  // set. Points one past the width or height, or below zero, give a single space rather than an
  // empty string.
  struct Case {
    const CPicture* picture;
    PicturePoint pixel;
    const char* text;
  } cases[] = {
      {&rgba, {2, 1}, "x: 2 y: 1  idx: 0  RGBA: (1, 2, 3, 77)"},
      {&rgb, {1, 0}, "x: 1 y: 0  idx: 0  RGBA: (10, 20, 30, 0)"},
      {&indexed, {0, 1}, "x: 0 y: 1  idx: 9  RGBA: (4, 5, 6, 128)"},
      {&rgb, {3, 0}, " "},
      {&rgb, {-1, 0}, " "},
      {&rgb, {0, 2}, " "},
  };
  for (const Case& c : cases) EXPECT_EQ(PointerStatusText(*c.picture, c.pixel), c.text);
}

}  // namespace

namespace {

TEST(PicturePrintCopy, PrintsTheSelectionOnWhitePaper) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(60, 40, 32));
  // The left half is opaque red and the right half has the same colour with alpha 0, so only the
  // alpha can make the right half white.
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 60; ++x) picture.SetPixelColor(x, y, RgbQuad{0, 0, 200, uint8_t(x < 30 ? 255 : 0)});
  // Without a selection: all of it, the transparent half white.
  CPicture page = PrintCopy(picture, {});
  ASSERT_EQ(page.GetWidth(), 60u);
  // The copy has no alpha channel, so transparency has to be resolved into white before printing.
  EXPECT_EQ(page.GetBpp(), 24u);
  EXPECT_EQ(page.GetPixelColor(10, 10), (RgbQuad{0, 0, 200, 255}));
  EXPECT_EQ(page.GetPixelColor(50, 10), (RgbQuad{255, 255, 255, 255}));

  // A Shift rectangle: its upright cut; a freehand selection: its box.
  PictureViewSelection rectangle{{{10, 10}, {50, 10}, {50, 30}, {10, 30}, {10, 10}}, true};
  // The mask is built from the same points as the selection, since PrintCopy receives the picture
  // and the selection separately.
  ASSERT_TRUE(picture.SelectionCreate());
  ASSERT_TRUE(SelectionAddPolygon(picture, rectangle.points));
  page = PrintCopy(picture, rectangle);
  // A rectangle's far edges are excluded: 50 - 10 = 40 and 30 - 10 = 20.
  EXPECT_EQ(page.GetWidth(), 40u);
  EXPECT_EQ(page.GetHeight(), 20u);
  EXPECT_FALSE(page.HasSelection());
  PictureViewSelection freehand{{{5, 5}, {20, 5}, {5, 25}, {5, 5}}, false};
  picture.SelectionDelete();
  ASSERT_TRUE(picture.SelectionCreate());
  ASSERT_TRUE(SelectionAddPolygon(picture, freehand.points));
  page = PrintCopy(picture, freehand);
  // The freehand box includes both end pixels, so columns 5 to 20 make 16 and rows 5 to 25 make
  // 21.
  EXPECT_EQ(page.GetWidth(), 16u);
  EXPECT_EQ(page.GetHeight(), 21u);

  // A transparent palette entry prints as paper.
  CPicture indexed;
  ASSERT_TRUE(indexed.Create(2, 1, 8));
  indexed.Palette()[4] = RgbQuad{0, 0, 0, 0};
  indexed.SetPixelIndex(0, 0, 4);
  // The entry's colour is black, so a copy that ignored the transparency would print a black
  // pixel.
  indexed.SetTransparentIndex(4);
  page = PrintCopy(indexed, {});
  EXPECT_EQ(page.GetPixelColor(0, 0), (RgbQuad{255, 255, 255, 255}));
  // An empty picture yields an invalid copy, which a caller can test before printing.
  EXPECT_FALSE(PrintCopy(CPicture{}, {}).IsValid());
}

}  // namespace
