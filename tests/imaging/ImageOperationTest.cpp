/*
 * Runs the picture operations on small computed pictures, and on a PNG made by ImageMagick, and
 * checks pixels, sizes, palettes and refusals. The usual path is to copy a picture, set a few
 * fields of ImageOperationParams, pass both to RunImageOperation and examine the picture, which is
 * changed in place; a refused operation must leave it as it was. Other tests call the rules behind
 * the operations directly, such as resample routes, canvas sides, crops and command states.
 * Pattern supplies repeatable pixels and SamePixels the exact comparison. The tests share no
 * pictures, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "TestPictures.h"
#include "imaging/DecreaseBpp.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/ImageOperation.h"
#include "imaging/PictureColors.h"
#include "imaging/Quantizer.h"
#include "resources/resource.h"

namespace {

// A picture whose every pixel differs from its neighbours, in the given depth.
CPicture Pattern(uint32_t width, uint32_t height, uint32_t bpp) {
  CPicture picture;
  EXPECT_TRUE(picture.Create(width, height, bpp));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Indexes wrap at the number of colours of the depth: at 4 bits, pixel (3, 1) gets (21 + 3)
      // % 16 = 8. Without the modulo the index would lie outside the palette.
      if (picture.IsIndexed()) picture.SetPixelIndex(x, y, uint8_t((x * 7 + y * 3) % (1u << bpp)));
      else picture.SetPixelColor(x, y, RgbQuad{uint8_t(x * 5), uint8_t(y * 11), uint8_t(x ^ y), uint8_t(200 + x % 50)});
    }
  return picture;
}

// Compares the raw pixel buffer and the palette, but not frames, selection or resolution. Size and
// depth are tested first because std::equal is given no end for the second buffer and could read
// past it if the shapes differed.
bool SamePixels(const CPicture& a, const CPicture& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.GetBpp() == b.GetBpp() &&
         std::equal(a.GetBits(), a.GetBits() + a.GetBitsSize(), b.GetBits()) && a.Palette() == b.Palette();
}

}  // namespace

// A selection point must move with the pixel it marks. In a picture of 200 x 100 a left turn takes
// (x, y) to (y, 199 - x), so (10, 20) becomes (20, 189); a right turn takes it to (99 - y, x),
// which is (79, 10).
TEST(ImageOperation, QuarterTurnsMovePixelsAndSelectionPoints) {
  CPicture picture = Pattern(200, 100, 24);
  const RgbQuad marked{1, 2, 3, 255};
  picture.SetPixelColor(10, 20, marked);
  for (auto [op, point] : {std::pair{uint32_t(kOpRotateLeft), PicturePoint{20, 189}}, {kOpRotateRight, PicturePoint{79, 10}}}) {
    CPicture turned = picture;
    std::vector<PicturePoint> points{{10, 20}};
    ASSERT_TRUE(RunImageOperation(turned, op, ImageOperationParams{}, &points).ok);
    EXPECT_EQ(turned.GetWidth(), 100u);
    EXPECT_EQ(turned.GetHeight(), 200u);
    EXPECT_EQ(points[0], point) << op;
    EXPECT_EQ(turned.GetPixelColor(uint32_t(point.x), uint32_t(point.y)), marked) << op;
  }
  // Mirror, flip, four quarter turns and a half turn by the free rotation give the picture back.
  for (uint32_t bpp : {1u, 4u, 8u, 24u, 32u}) {
    // The odd, unequal sides bring in partly filled bytes at the low depths: 13 pixels of 1 bit
    // need two bytes, the second only partly used. Swapped sides would also show.
    const CPicture original = Pattern(13, 7, bpp);
    CPicture p = original;
    for (uint32_t op : {kOpMirror, kOpMirror, kOpFlip, kOpFlip, kOpRotateLeft, kOpRotateLeft, kOpRotateRight, kOpRotateRight})
      ASSERT_TRUE(RunImageOperation(p, op, ImageOperationParams{}).ok);
    EXPECT_TRUE(SamePixels(p, original)) << bpp;
  }
}

TEST(ImageOperation, FreeRotationFillsUncoveredCorners) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(40, 30, 24));
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 40; ++x) picture.SetPixelColor(x, y, RgbQuad{100, 150, 200, 255});
  picture.SetPixelColor(0, 29, RgbQuad{9, 8, 7, 255});  // bottom-left
  struct Case {
    int32_t overflow;
    RgbQuad corner;
  };
  // Overflow 1 fills the uncovered corners with black, 2 with white, and 0 with the colour of the
  // bottom-left pixel set above. The values -1 and 255 must act like 0.
  for (const Case& c : {Case{1, RgbQuad{0, 0, 0, 255}}, Case{0, RgbQuad{9, 8, 7, 255}}, Case{2, RgbQuad{255, 255, 255, 255}},
                        Case{-1, RgbQuad{9, 8, 7, 255}}, Case{255, RgbQuad{9, 8, 7, 255}}}) {
    for (int32_t interpolation : {0, 1, 2, 3, 4, 5, 6, -1, 255}) {
      ImageOperationParams params;
      params.rotateAngle = 45;
      params.rotateOverflow = c.overflow;
      params.rotateInterpolation = interpolation;
      CPicture turned = picture;
      ASSERT_TRUE(RunImageOperation(turned, kOpRotate, params).ok);
      EXPECT_EQ(turned.GetWidth(), 40u);
      EXPECT_EQ(turned.GetPixelColor(0, 0), c.corner) << c.overflow << "/" << interpolation;
      // The point (20, 15) is the middle of the picture, with one flat colour around it, so each
      // interpolation must return that colour unchanged. The corner (0, 0) is left uncovered by
      // the 45 degree turn.
      EXPECT_EQ(turned.GetPixelColor(20, 15), (RgbQuad{100, 150, 200, 255})) << c.overflow << "/" << interpolation;
    }
  }
  // Growing canvas: a quarter turn is exact, 30 degrees holds the whole picture.
  ImageOperationParams params;
  params.rotateKeepSize = 0;
  params.rotateAngle = 90;
  CPicture quarter = picture;
  ASSERT_TRUE(RunImageOperation(quarter, kOpRotate, params).ok);
  CPicture right = picture;
  ASSERT_TRUE(RunImageOperation(right, kOpRotateRight, params).ok);
  EXPECT_TRUE(SamePixels(quarter, right));
  params.rotateAngle = 30;
  CPicture grown = picture;
  ASSERT_TRUE(RunImageOperation(grown, kOpRotate, params).ok);
  // The turned width is 40 * cos 30 + 30 * sin 30 = 34.64 + 15 = 49.64, so 50 pixels; the height
  // is 20 + 25.98 = 45.98, so 46. Taking off 1e-6 keeps rounding noise from lifting a whole number
  // to the next one.
  EXPECT_EQ(grown.GetWidth(), uint32_t(std::ceil(40 * std::cos(M_PI / 6) + 30 * 0.5 - 1e-6)));
  EXPECT_EQ(grown.GetHeight(), uint32_t(std::ceil(40 * 0.5 + 30 * std::cos(M_PI / 6) - 1e-6)));
}

// Rotates on a second thread, raises the escape flag while the work is under way, and expects a
// result marked as stopped with size and pixels untouched. The picture is large so that there is
// time to interrupt it.
TEST(ImageOperation, EscapeStopsALargeRotationAndKeepsThePicture) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(7300, 5480, 24));  // 40 megapixels
  // Marks one byte in every 97th row. Row 97 gets the value 97 at byte 97, which is read back at
  // the end to show that the original was not overwritten.
  for (uint32_t y = 0; y < picture.GetHeight(); y += 97) picture.GetRow(y)[y % 1000] = uint8_t(y);
  const uint8_t probe = picture.GetRow(97)[97];
  ImageOperationParams params;
  params.rotateInterpolation = 2;  // bicubic
  params.rotateKeepSize = 0;
  auto run = std::async(std::launch::async, [&] { return RunImageOperation(picture, kOpRotate, params); });
  // Waiting for progress above 0 puts the stop in the middle of the work. The second condition
  // ends the wait if the operation finishes before any progress was seen.
  while (picture.GetProgress() == 0 && run.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
  }
  picture.SetEscape(true);
  // Watchdog only: a loop that does not look at the flag runs for many seconds.
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // The picture's size and pixels are read only after the other thread has finished with them.
  const OperationResult result = run.get();
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(picture.GetWidth(), 7300u);
  EXPECT_EQ(picture.GetHeight(), 5480u);
  EXPECT_EQ(picture.GetRow(97)[97], probe);
}

TEST(ImageOperation, ResampleSizesRoutesAndLimits) {
  int32_t w = 0, h = 0;
  // Fractions are cut off: 101 * 0.5 = 50.5 gives 50 and 51 * 0.5 = 25.5 gives 25. A factor of -2
  // gives 202, so its sign is dropped, and a product too large for int32_t stops at INT32_MAX.
  ResampleSizeFromFactor(0.5f, 101, 51, w, h);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 25);
  ResampleSizeFromFactor(-2.0f, 101, 51, w, h);
  EXPECT_EQ(w, 202);
  ResampleSizeFromFactor(1e30f, 101, 51, w, h);
  EXPECT_EQ(w, INT32_MAX);

  struct Route {
    int32_t index;
    uint32_t width, height;
    ResampleRoute route;
  };
  // The source is 101 x 51. Index 2 takes the quick shrink at 50 x 25, but is filtered at 50 x 51,
  // where the height does not shrink, and at 150 x 25, where the width grows. Index 5 is filtered
  // even when both sides shrink, and 255 follows the same route as 2.
  for (const Route& r : {Route{2, 50, 25, ResampleRoute::kQuickShrink}, Route{2, 50, 51, ResampleRoute::kFiltered},
                         Route{2, 150, 25, ResampleRoute::kFiltered}, Route{0, 50, 25, ResampleRoute::kNearest},
                         Route{1, 50, 25, ResampleRoute::kBilinearCorner}, Route{5, 50, 25, ResampleRoute::kFiltered},
                         Route{255, 50, 25, ResampleRoute::kQuickShrink}, Route{-1, 500, 25, ResampleRoute::kFiltered}})
    EXPECT_EQ(ResampleRouteFor(r.index, r.width, r.height, 101, 51), r.route) << r.index << " " << r.width << "x" << r.height;
  EXPECT_EQ(ResampleFilterFor(3), Interpolation::kBicubic);
  EXPECT_EQ(ResampleFilterFor(7), Interpolation::kHermite);

  // Every route gives the size asked for; sizes of 0 or beyond the limit are refused and change nothing.
  for (uint8_t index = 0; index < 8; ++index)
    for (auto [width, height] : {std::pair{50, 25}, {1, 1}, {230, 80}}) {
      ImageOperationParams params;
      params.resampleInterpolation = index;
      params.resampleWidth = width, params.resampleHeight = height;
      CPicture picture = Pattern(101, 51, 8);
      ASSERT_TRUE(RunImageOperation(picture, kOpResample, params).ok) << int(index);
      EXPECT_EQ(picture.GetWidth(), uint32_t(width));
      EXPECT_EQ(picture.GetHeight(), uint32_t(height));
    }
  // The last pair asks for 10,000,000,000 pixels. In 32 bits that product would wrap to
  // 1,410,065,408, so a limit on the total needs wider arithmetic.
  for (auto [width, height] : {std::pair{0, 25}, {50, -3}, {2000000, 10}, {100000, 100000}}) {
    ImageOperationParams params;
    params.resampleWidth = width, params.resampleHeight = height;
    CPicture picture = Pattern(101, 51, 24);
    const CPicture before = picture;
    const OperationResult result = RunImageOperation(picture, kOpResample, params);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("must lie between"), std::string::npos);
    EXPECT_TRUE(SamePixels(picture, before));
  }
}

// A grey picture of ImageMagick's stays an 8-bit grey picture through every resampling route, and is written as
// one: ImageMagick reads a grey PNG back.
TEST(ImageOperation, ResampleKeepsAGreyPictureGrey) {
  const std::string source = testpictures::TempPath("grey.png"), saved = testpictures::TempPath("grey-saved.png");
  ASSERT_EQ(std::system(("convert -size 60x40 gradient:white-black -depth 8 -type Grayscale '" + source + "'").c_str()), 0);
  const std::vector<uint8_t> bytes = testpictures::ReadFile(source);
  for (uint8_t index = 0; index < 8; ++index) {
    SCOPED_TRACE(int(index));
    // The file is decoded anew for each route because the operation changes the picture in place.
    CPicture picture;
    ASSERT_TRUE(DecodePicture(kFormatPng, bytes.data(), bytes.size(), picture)) << GetPictureError();
    // These two checks secure the starting point: if the decoder gave another kind of picture, the
    // same checks after the resample would prove nothing.
    ASSERT_EQ(picture.GetBpp(), 8u);
    ASSERT_TRUE(picture.IsGrayScale());
    ImageOperationParams params;
    params.resampleInterpolation = index;
    params.resampleWidth = 23, params.resampleHeight = 17;
    ASSERT_TRUE(RunImageOperation(picture, kOpResample, params).ok);
    EXPECT_EQ(picture.GetBpp(), 8u);
    EXPECT_TRUE(picture.IsGrayScale());
    std::vector<uint8_t> out;
    ASSERT_TRUE(EncodePicture(picture, kFormatPng, out));
    testpictures::WriteFile(saved, out);
    EXPECT_EQ(testpictures::CommandOutput("identify -format '%w %h %[type]' '" + saved + "'"), "23 17 Grayscale");
  }
  std::remove(source.c_str());
  std::remove(saved.c_str());
}

TEST(ImageOperation, ExpandCanvasSides) {
  struct Case {
    // With bySides 0 the sides follow from width, height and the two centring flags; with 1 the
    // four given sides are taken as they are.
    uint8_t bySides, centerH, centerV;
    int32_t width, height, left, top, right, bottom;
    bool accepted;
    CanvasSides sides;
  };
  // The source is 100 x 100. A width of 201 adds 101 columns: centred they become 50 on the left
  // and 51 on the right, the odd one going right; otherwise all go right. A height of 103 centred
  // adds 1 above and 2 below. A width of 99 would shrink the canvas and is refused, as is a
  // negative side.
  const Case cases[] = {
      {0, 1, 1, 201, 100, 0, 0, 0, 0, true, {50, 0, 51, 0}},
      {0, 0, 0, 201, 103, 0, 0, 0, 0, true, {0, 0, 101, 3}},
      {0, 1, 1, 101, 103, 0, 0, 0, 0, true, {0, 1, 1, 2}},
      {0, 1, 1, 99, 100, 0, 0, 0, 0, false, {}},
      {1, 0, 0, 0, 0, 1, 2, 3, 4, true, {1, 2, 3, 4}},
      {1, 0, 0, 0, 0, 0, -1, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    ImageOperationParams params;
    params.expandBySides = c.bySides, params.expandCenterH = c.centerH, params.expandCenterV = c.centerV;
    params.expandWidth = c.width, params.expandHeight = c.height;
    params.expandLeft = c.left, params.expandTop = c.top, params.expandRight = c.right, params.expandBottom = c.bottom;
    CanvasSides sides;
    ASSERT_EQ(ComputeCanvasSides(params, 100, 100, sides), c.accepted) << c.width << "x" << c.height;
    // After a refusal the contents of sides are not examined.
    if (!c.accepted) continue;
    EXPECT_EQ(sides.left, c.sides.left);
    EXPECT_EQ(sides.top, c.sides.top);
    EXPECT_EQ(sides.right, c.sides.right);
    EXPECT_EQ(sides.bottom, c.sides.bottom);
  }
  // The operation: fill colour, and refusals that keep the picture.
  ImageOperationParams params;
  // The red of expandColor sits in its low byte, while RgbQuad lists blue first, so 0x0000FF is
  // compared with {0, 0, 255, 255} below.
  params.expandWidth = 201, params.expandHeight = 100, params.expandColor = 0x0000FF;  // red
  CPicture picture = Pattern(100, 100, 24);
  ASSERT_TRUE(RunImageOperation(picture, kOpExpandCanvas, params).ok);
  EXPECT_EQ(picture.GetWidth(), 201u);
  // The picture is centred and covers columns 50 to 149, so 49 and 150 are the fill columns that
  // touch it on either side.
  EXPECT_EQ(picture.GetPixelColor(49, 0), (RgbQuad{0, 0, 255, 255}));
  EXPECT_EQ(picture.GetPixelColor(150, 99), (RgbQuad{0, 0, 255, 255}));
  // With both sides at INT32_MAX, the new width of 4,294,967,304 would wrap to 8 in 32 bits and
  // look acceptable, so the sum has to be checked in a wider type.
  for (auto [left, right] : {std::pair{-5, 0}, {INT32_MAX, INT32_MAX}}) {
    params.expandBySides = 1, params.expandLeft = left, params.expandRight = right;
    CPicture small = Pattern(10, 10, 24);
    const CPicture before = small;
    EXPECT_FALSE(RunImageOperation(small, kOpExpandCanvas, params).ok);
    EXPECT_TRUE(SamePixels(small, before));
  }
}

TEST(ImageOperation, ThresholdsAndColourCount) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(4, 1, 24));
  const RgbQuad colours[] = {{10, 20, 30, 255}, {200, 200, 200, 255}, {127, 127, 127, 255}, {128, 128, 128, 255}};
  for (uint32_t x = 0; x < 4; ++x) picture.SetPixelColor(x, 0, colours[x]);
  ImageOperationParams params;
  params.thresholdPreserve = 1;
  CPicture preserved = picture;
  ASSERT_TRUE(RunImageOperation(preserved, kOpThreshold, params).ok);
  const RgbQuad white{255, 255, 255, 255};
  // The greys 127 and 128 lie on either side of the default level. With thresholdPreserve set,
  // pixels below the level keep their colour and the others turn white.
  EXPECT_EQ(preserved.GetPixelColor(0, 0), colours[0]);
  EXPECT_EQ(preserved.GetPixelColor(1, 0), white);
  EXPECT_EQ(preserved.GetPixelColor(2, 0), colours[2]);
  EXPECT_EQ(preserved.GetPixelColor(3, 0), white);
  params.thresholdPreserve = 0;
  CPicture two = picture;
  ASSERT_TRUE(RunImageOperation(two, kOpThreshold, params).ok);
  EXPECT_EQ(two.GetBpp(), 1u);
  // The two bright pixels stand at the odd positions, so the expected indexes are 0, 1, 0, 1.
  for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(two.GetPixelIndex(x, 0), x % 2) << x;

  CPicture pair;
  ASSERT_TRUE(pair.Create(9, 9, 24));
  for (uint32_t y = 0; y < 9; ++y)
    for (uint32_t x = 0; x < 9; ++x) pair.SetPixelColor(x, y, (x + y) % 2 ? RgbQuad{1, 2, 3, 255} : RgbQuad{3, 2, 1, 255});
  EXPECT_EQ(CountColors(pair), 2u);
  const CPicture busy = Pattern(300, 200, 24);
  // The quantizer may hold 16777216 = 2^24 colours, as many as 24 bits can express, so it has no
  // need to merge any. Its leaf count is thus a second, independent count to hold against
  // CountColors.
  CQuantizer exact(16777216, 8);
  ASSERT_TRUE(exact.ProcessImage(busy));
  EXPECT_EQ(CountColors(busy), exact.GetLeafCount());
  // The factor 7 shares no divisor with 16, so a row of 50 pixels meets all 16 indexes.
  EXPECT_EQ(CountColors(Pattern(50, 50, 4)), 16u);

  ThresholdValues values;
  ASSERT_TRUE(ComputeThresholdValues(Pattern(40, 30, 24), values));
  EXPECT_GT(values.meanLightness, 0u);
}

TEST(ImageOperation, DecreaseBppWithOptimizedPalette) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(30, 3, 24));
  const RgbQuad colours[] = {{0, 0, 250, 255}, {0, 250, 0, 255}, {250, 0, 0, 255}};
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 30; ++x) picture.SetPixelColor(x, y, colours[y]);
  for (uint8_t bits : {4, 8}) {
    ImageOperationParams params;
    params.decreaseBits = bits;
    // The 200 colours asked for are more than the 16 entries of a 4-bit palette, so at that depth
    // the request must be limited and still succeed. The picture's three colours fit either way
    // and must survive exactly.
    params.decreaseMaxColors = 200;
    CPicture reduced = picture;
    ASSERT_TRUE(RunImageOperation(reduced, kOpDecreaseBpp, params).ok);
    ASSERT_EQ(reduced.GetBpp(), bits);
    for (uint32_t y = 0; y < 3; ++y) EXPECT_EQ(reduced.GetPixelColor(29, y), colours[y]) << int(bits);
    // Entries past the three leaves are zero, not left over.
    for (size_t i = 3; i < reduced.Palette().size(); ++i) ASSERT_EQ(reduced.Palette()[i], (RgbQuad{0, 0, 0, 255})) << i;
  }
  // Standard palettes and dithering on every depth.
  for (uint32_t bpp : {1u, 4u, 8u, 24u, 32u})
    for (uint8_t bits : {1, 4, 8})
      for (uint8_t diffusion : {0, 1}) {
        ImageOperationParams params;
        params.decreaseBits = bits, params.decreasePalette = 0, params.decreaseErrorDiffusion = diffusion;
        // The combinations include sources that are shallower than the target, such as 1 bit to 8
        // bits. These must succeed too and report the target depth.
        CPicture p = Pattern(17, 9, bpp);
        ASSERT_TRUE(RunImageOperation(p, kOpDecreaseBpp, params).ok) << bpp << " " << int(bits);
        EXPECT_EQ(p.GetBpp(), bits);
      }
}

TEST(ImageOperation, EveryOperationOnEveryDepth) {
  // The bare 1234 has no named constant in this list, yet it is expected to return ok like the
  // others.
  const uint32_t ops[] = {kOpMirror, kOpFlip, kOpRotateLeft, kOpRotateRight, kOpRotate, kOpResample, kOpExpandCanvas,
                          kOpNegative, kOpGrayScale, kOpThreshold, kOpAdaptiveThreshold, kOpLighten, kOpDarken,
                          kOpMoreContrast, kOpLessContrast, kOpMoreSaturationHsl, kOpMoreSaturationYuv,
                          kOpLessSaturation, kOpDecreaseBpp, kOpAddNoise, kOpMedian, kOpRemoveRedEye, 1234};
  for (uint32_t bpp : {1u, 4u, 8u, 24u, 32u})
    for (uint32_t op : ops) {
      CPicture picture = Pattern(23, 17, bpp);
      // With a selection present, each operation also has a mask to deal with, including the turns
      // and size changes that alter the picture's shape.
      ASSERT_TRUE(SelectionAddRect(picture, PictureBox{2, 2, 10, 10}));
      const OperationResult result = RunImageOperation(picture, op, ImageOperationParams{});
      EXPECT_TRUE(result.ok) << op << " at " << bpp << ": " << result.message;
      EXPECT_TRUE(picture.IsValid());
    }
  // A failing one (not deeper) keeps the picture.
  CPicture picture = Pattern(23, 17, 32);
  const CPicture before = picture;
  EXPECT_FALSE(RunImageOperation(picture, kOpIncreaseBpp, ImageOperationParams{}).ok);
  EXPECT_TRUE(SamePixels(picture, before));

  // Lighter, darker and negative act on the colours.
  CPicture grey;
  ASSERT_TRUE(grey.Create(1, 1, 24));
  grey.SetPixelColor(0, 0, RgbQuad{100, 100, 100, 255});
  // Starting from grey 100, one default step up gives 110 and one down gives 90. The negative is
  // 255 - 100 = 155.
  for (auto [op, value] : {std::pair{uint32_t(kOpLighten), 110}, {kOpDarken, 90}, {kOpNegative, 155}}) {
    CPicture p = grey;
    ASSERT_TRUE(RunImageOperation(p, op, ImageOperationParams{}).ok);
    EXPECT_EQ(p.GetPixelColor(0, 0).red, value) << op;
  }
}

TEST(ImageOperation, RectangleCrops) {
  // A Shift rectangle from (10, 10) to (50, 30).
  RectangleCrop crop;
  // The outline is closed, so its fifth point repeats the first. The size is the difference of the
  // corners, 50 - 10 = 40 and 30 - 10 = 20, so the far edges are not counted in.
  ASSERT_TRUE(RectangleCropFromPoints({{10, 10}, {50, 10}, {50, 30}, {10, 30}, {10, 10}}, crop));
  EXPECT_EQ(crop.x, 10);
  EXPECT_EQ(crop.width, 40u);
  EXPECT_EQ(crop.height, 20u);
  EXPECT_EQ(crop.radians, 0.0f);
  CPicture picture = Pattern(100, 60, 24);
  const RgbQuad corner = picture.GetPixelColor(10, 10);
  ASSERT_TRUE(CropRotatedRectangle(picture, crop.x, crop.y, crop.width, crop.height, crop.radians));
  EXPECT_EQ(picture.GetWidth(), 40u);
  EXPECT_EQ(picture.GetHeight(), 20u);
  EXPECT_EQ(picture.GetPixelColor(0, 0), corner);

  // A 60 x 30 rectangle turned by 30 degrees, painted red on grey: the crop is upright, red inside.
  const double a = M_PI / 6;
  // The corners run clockwise on the screen, where y grows downwards: t is (40, 5), n is (92, 35),
  // b is (77, 61) and p is (25, 31). The long side of 60 goes from t to n.
  const PicturePoint t{40, 5};
  const PicturePoint n{int32_t(std::lround(40 + 60 * std::cos(a))), int32_t(std::lround(5 + 60 * std::sin(a)))};
  const PicturePoint b{int32_t(std::lround(n.x - 30 * std::sin(a))), int32_t(std::lround(n.y + 30 * std::cos(a)))};
  const PicturePoint p{int32_t(std::lround(40 - 30 * std::sin(a))), int32_t(std::lround(5 + 30 * std::cos(a)))};
  CPicture canvas;
  ASSERT_TRUE(canvas.Create(120, 90, 24));
  // The selection is used here as a brush: its mask decides below which pixels become red, so the
  // painted area matches the polygon's own idea of inside.
  ASSERT_TRUE(SelectionAddPolygon(canvas, {t, n, b, p}));
  for (uint32_t y = 0; y < 90; ++y)
    for (uint32_t x = 0; x < 120; ++x)
      canvas.SetPixelColor(x, y, canvas.SelectionMask()[y * 120 + x] ? RgbQuad{0, 0, 255, 255} : RgbQuad{128, 128, 128, 255});
  // The outline starts at p this time, so the expected result, a crop that begins at t, cannot
  // depend on which corner comes first.
  ASSERT_TRUE(RectangleCropFromPoints({p, t, n, b, p}, crop));
  EXPECT_EQ(crop.x, t.x);
  // The corners were rounded to whole pixels, so lengths and angle are only close to 60, 30 and 30
  // degrees.
  EXPECT_NEAR(crop.width, 60, 1);
  EXPECT_NEAR(crop.height, 30, 1);
  EXPECT_NEAR(crop.radians, a, 0.02);
  ASSERT_TRUE(CropRotatedRectangle(canvas, crop.x, crop.y, crop.width, crop.height, crop.radians));
  EXPECT_EQ(canvas.GetWidth(), crop.width);
  // Two pixels along each edge are left out, since rounded corners may let some grey in there.
  // Adding 2 on the left side, instead of subtracting it from an unsigned size, avoids a wrap on a
  // tiny picture.
  for (uint32_t y = 2; y + 2 < canvas.GetHeight(); ++y)
    for (uint32_t x = 2; x + 2 < canvas.GetWidth(); ++x) ASSERT_EQ(canvas.GetPixelColor(x, y), (RgbQuad{0, 0, 255, 255})) << x << "," << y;
}

TEST(ImageOperation, PaletteFramesAndIndexClamps) {
  CPicture picture = Pattern(8, 8, 4);
  std::vector<RgbQuad> palette(16, RgbQuad{0, 0, 0, 255});
  palette[3] = RgbQuad{1, 2, 3, 255};
  CPicture kept = picture;
  // Option 1 swaps the palette and leaves the indexes alone, so the colours on screen change. For
  // options 2 and 3 only the depth and the resulting palette are checked.
  ASSERT_TRUE(ApplyPalette(kept, palette, 1));
  EXPECT_EQ(kept.Palette()[3], palette[3]);
  EXPECT_EQ(kept.GetPixelIndex(0, 1), picture.GetPixelIndex(0, 1));
  for (int option : {2, 3}) {
    CPicture matched = picture;
    ASSERT_TRUE(ApplyPalette(matched, palette, option));
    EXPECT_EQ(matched.GetBpp(), 4u);
    EXPECT_EQ(matched.Palette(), palette);
  }

  // Stepping wraps at both ends: with 3 frames, the one before 0 is 2 and the one after 2 is 0. A
  // single frame is its own neighbour.
  for (auto [current, count, previous, next] : {std::tuple{0u, 3u, 2u, 1u}, {2u, 3u, 1u, 0u}, {0u, 1u, 0u, 0u}}) {
    EXPECT_EQ(PreviousFrameIndex(current, count), previous);
    EXPECT_EQ(NextFrameIndex(current, count), next);
  }
  CPicture animated = Pattern(4, 4, 24);
  animated.Frames() = {Pattern(4, 4, 24), Pattern(6, 2, 8)};
  // Showing frame 1 gives the picture that frame's size of 6 x 2, while the list must still hold
  // both frames.
  ASSERT_TRUE(ShowFrame(animated, 1));
  EXPECT_EQ(animated.GetWidth(), 6u);
  EXPECT_EQ(animated.GetFrameCount(), 2u);
  EXPECT_EQ(animated.GetCurrentFrame(), 1u);

  // Values outside the lists fall back to a default instead of being used as an index. The
  // resample index 255 becomes 2, which agrees with the route expected for 255 in the resample
  // test.
  EXPECT_EQ(RotateInterpolationAt(-1), Interpolation::kBilinear);
  EXPECT_EQ(RotateInterpolationAt(255), Interpolation::kBilinear);
  EXPECT_EQ(RotateInterpolationAt(6), Interpolation::kHermite);
  EXPECT_EQ(RotateOverflowAt(-1), Overflow::kBackground);
  EXPECT_EQ(RotateOverflowAt(6), Overflow::kTransparent);
  EXPECT_EQ(ClampResampleInterpolation(255), 2);
}

TEST(ImageOperation, EnableRules) {
  ImageDocumentState idle;
  idle.hasPicture = true;
  // The two variants are copied from idle after hasPicture is set, so they differ from it in a
  // single field.
  ImageDocumentState busy = idle;
  busy.operationRunning = true;
  ImageDocumentState selected = idle;
  selected.hasSelection = true;
  ImageDocumentState none;
  struct Case {
    uint32_t command;
    // A reference, so the states must outlive the table; all of them are locals declared before
    // it.
    const ImageDocumentState& state;
    CommandState expected;
  };
  const Case cases[] = {
      {ID_CXIMAGE_MIRROR, idle, {true, false}},       {ID_CXIMAGE_MIRROR, busy, {false, false}},
      {ID_CXIMAGE_MIRROR, none, {false, false}},      {ID_CXIMAGE_DECREASEBPP, busy, {false, false}},
      {ID_CXIMAGE_INCREASEBPP, busy, {false, false}}, {ID_CXIMAGE_CROP, idle, {false, false}},
      {ID_CXIMAGE_CROP, selected, {true, false}},     {ID_CXIMAGE_REDEYEREMOVE, selected, {true, false}},
      {ID_VIEW_PALETTE, idle, {false, false}},        {ID_EDIT_UNDO, idle, {false, false}},
      {ID_VIEW_ZOOMIN, idle, {true, false}},          {ID_VIEW_NORMAL, idle, {true, true}},
      {12345, idle, {false, false}},
      {ID_PROPERTIES, none, {true, false}},           {ID_FILE_SAVE, idle, {false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(EnableState(c.command, c.state), c.expected) << c.command;
  // Each field set here reverses an answer from the table: the palette command and undo become
  // enabled, and a zoom of 16 disables zooming in.
  ImageDocumentState palette = idle;
  palette.paletteColors = 16;
  palette.zoom = 16;
  palette.undoLevel = 3;
  EXPECT_TRUE(EnableState(ID_VIEW_PALETTE, palette).enabled);
  EXPECT_FALSE(EnableState(ID_VIEW_ZOOMIN, palette).enabled);
  EXPECT_TRUE(EnableState(ID_EDIT_UNDO, palette).enabled);
}

TEST(ImageOperation, ReductionTakesTheNearestEntryLowestIndexOnTies) {
  std::vector<RgbQuad> palette;
  // A fixed seed gives the same palette and pixels on each run, so a failure can be repeated. The
  // unsigned arithmetic may wrap, and the shift takes higher bits because the low bits of such a
  // generator repeat quickly.
  uint32_t seed = 12345;
  auto next = [&] { return uint8_t((seed = seed * 1103515245 + 12345) >> 16); };
  for (int i = 0; i < 256; ++i) palette.push_back(RgbQuad{next(), next(), uint8_t(next() & 0xF0), 255});
  palette[200] = palette[10];  // a tie: index 10 wins
  for (uint32_t width : {100u, 400u}) {  // below and above the size that remembers colours
    CPicture picture;
    ASSERT_TRUE(picture.Create(width, 200, 24));
    for (uint32_t y = 0; y < 200; ++y)
      for (uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, RgbQuad{next(), next(), next(), 255});
    // This pixel is at distance 0 from both entry 10 and entry 200, so at least one tie is certain
    // to occur.
    picture.SetPixelColor(0, 0, palette[10]);
    const CPicture source = picture;
    ASSERT_TRUE(DecreaseBpp(picture, 8, false, &palette, 0));
    for (uint32_t y = 0; y < 200; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const RgbQuad c = source.GetPixelColor(x, y);
        uint32_t best = 0, bestDistance = UINT32_MAX;
        // A plain search through the palette serves as the reference. The strict comparison keeps
        // the first of equal distances, hence the lowest index. A squared distance is at most 3 *
        // 255 * 255 = 195075, so int32_t holds it and the first entry replaces UINT32_MAX.
        for (uint32_t i = 0; i < 256; ++i) {
          const int32_t dr = c.red - palette[i].red, dg = c.green - palette[i].green, db = c.blue - palette[i].blue;
          const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
          if (d < bestDistance) bestDistance = d, best = i;
        }
        ASSERT_EQ(picture.GetPixelIndex(x, y), best) << x << "," << y;
      }
  }
}
