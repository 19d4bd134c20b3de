/*
 * Runs the editing operations on a picture by operation code and answers the questions that
 * dialogs and menus ask about them. RunImageOperation works on a copy and moves it into the
 * caller's picture only on success; RunImageOperationInPlace does the work on that copy, saving
 * and restoring frames and settings around the dispatch in Run. Numeric options come from an
 * ImageOperationParams object and pass through clamping helpers before they select a table entry.
 * The rest covers canvas geometry, threshold suggestions, palette replacement, frame switching and
 * command states.
 */
#include "imaging/ImageOperation.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "imaging/DecreaseBpp.h"
#include "imaging/Expand.h"
#include "imaging/IncreaseBpp.h"
#include "imaging/PictureColors.h"
#include "imaging/PictureCopy.h"
#include "imaging/Quantizer.h"
#include "imaging/Resample.h"
#include "imaging/RowLoop.h"
#include "resources/resource.h"

namespace {

constexpr Interpolation kRotateInterpolations[] = {Interpolation::kNearest,  Interpolation::kBilinear,
                                                   Interpolation::kBicubic,  Interpolation::kBicubic2,
                                                   Interpolation::kBSpline,  Interpolation::kLanczos,
                                                   Interpolation::kHermite};
// The first three choices share one mode and differ in the colour that Run passes along: index 0
// takes a pixel of the picture, index 1 a fully transparent black, index 2 none.
constexpr Overflow kRotateOverflows[] = {Overflow::kBackground, Overflow::kBackground, Overflow::kBackground,
                                         Overflow::kWrap,       Overflow::kRepeat,     Overflow::kMirror,
                                         Overflow::kTransparent};
// Resample indexes 3..7.
constexpr Interpolation kResampleFilters[] = {Interpolation::kBicubic, Interpolation::kBicubic2,
                                              Interpolation::kBSpline, Interpolation::kLanczos,
                                              Interpolation::kHermite};

// Takes 64-bit sides so that a refused size is shown as requested, before any narrowing.
std::string SizeMessage(int64_t width, int64_t height) {
  return "The new size " + std::to_string(width) + " x " + std::to_string(height) + " must lie between 1 and " +
         std::to_string(kMaxPictureSide) + " pixels per side and " + std::to_string(CPicture::kMaxPixels) +
         " pixels in all.";
}

// The colour a transparent index or the background stands for.
RgbQuad TransparentOrBackground(const CPicture& picture) {
  // Below 24 bpp a transparent index wins over the background colour. An index beyond the palette
  // yields all zeros rather than a read past its end.
  const int index = picture.GetTransparentIndex();
  if (picture.GetBpp() < 24 && index >= 0) {
    if (size_t(index) < picture.Palette().size()) return picture.Palette()[size_t(index)];
    return RgbQuad{0, 0, 0, 0};
  }
  return picture.GetBackgroundColor();
}

// Reduces the depth to 1, 4 or 8 bpp, optionally with a palette built from the picture's own
// colours, and then finds the transparent colour again in the new palette. Other depths are
// refused before anything changes. A limit of 300 colours at 4 bpp is cut to 16, and zero or a
// negative limit counts as 1.
bool DecreaseWithParams(CPicture& picture, const ImageOperationParams& params) {
  const uint32_t bits = params.decreaseBits;
  if (bits != 1 && bits != 4 && bits != 8) return false;
  // The quantizer writes one entry per leaf: never ask it for more than the target palette holds.
  const uint32_t n = std::min(uint32_t(std::max<int32_t>(params.decreaseMaxColors, 1)), 1u << bits);
  // Read before the reduction, because the transparent index refers to the old palette and means
  // nothing once that is replaced.
  const RgbQuad remembered = TransparentOrBackground(picture);
  std::vector<RgbQuad> palette;
  const bool optimized = params.decreasePalette == 1 && bits != 1;
  uint32_t important = 0;
  if (optimized) {
    CQuantizer quantizer(n, bits == 8 && n > 16 ? 7 : 8);
    if (!quantizer.ProcessImage(picture)) return false;
    // Entries beyond the leaves stay zero.
    palette.assign(size_t(1) << bits, RgbQuad{0, 0, 0, 0});
    quantizer.SetColorTable(palette.data());
    // Only entries the quantizer filled may count as important; with n = 16 and 5 leaves this is
    // 5, and the remaining 11 are padding.
    important = std::min<uint32_t>({n, quantizer.GetLeafCount(), uint32_t(palette.size())});
    // The table's fourth byte is 0 unless the source palette carried transparency: opaque then.
    const bool anyAlpha = std::any_of(palette.begin(), palette.end(), [](const RgbQuad& c) { return c.alpha != 0; });
    if (!anyAlpha)
      for (RgbQuad& c : palette) c.alpha = 255;
  }
  if (!DecreaseBpp(picture, bits, params.decreaseErrorDiffusion != 0, optimized ? &palette : nullptr, important))
    return false;
  if (picture.GetTransparentIndex() >= 0) {
    // The old index number may now name another colour, so the entry nearest to the remembered
    // colour takes over, with 0 as the fallback when the result lies outside the palette.
    const uint8_t index = picture.GetNearestIndex(remembered);
    picture.SetTransparentIndex(index < picture.Palette().size() ? index : 0);
  }
  return true;
}

// Checks the size while it is still signed and 64-bit, so a negative side is refused before the
// cast to unsigned could make it huge. Only a refused size fills the message; other failures
// return false and leave the wording to the caller.
bool ResampleWithParams(CPicture& picture, const ImageOperationParams& params, std::string& message) {
  const int64_t width = params.resampleWidth, height = params.resampleHeight;
  if (!IsAcceptedSize(width, height)) {
    message = SizeMessage(width, height);
    return false;
  }
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  // Must be noted before resampling, which can leave a grey indexed picture in true colour.
  // Pictures with alpha are left out of the conversion back to grey.
  const bool grey = picture.IsGrayScale() && !picture.HasAlpha();
  bool done = false;
  switch (ResampleRouteFor(params.resampleInterpolation, w, h, picture.GetWidth(), picture.GetHeight())) {
    case ResampleRoute::kNearest: done = ResampleNearest(picture, w, h); break;
    case ResampleRoute::kBilinearCorner: done = ResamplePicture(picture, w, h); break;
    case ResampleRoute::kQuickShrink: done = QuickShrink(picture, w, h); break;
    default: done = ResampleInterpolated(picture, w, h, ResampleFilterFor(params.resampleInterpolation)); break;
  }
  // A grey picture stays grey: the levels resampled in colour are equal in all three channels.
  if (done && grey && !picture.IsIndexed()) done = GrayScalePicture(picture);
  return done;
}

// Moves selection points along with a quarter turn, using the size after the turn. For a picture
// 100 wide and 50 high, the new size is 50 x 100: the point (10, 20) goes to (20, 89) when turned
// left and to (29, 10) when turned right.
void TurnPoints(std::vector<PicturePoint>* points, bool left, uint32_t newWidth, uint32_t newHeight) {
  if (points == nullptr) return;
  for (PicturePoint& p : *points)
    p = left ? PicturePoint{p.y, int32_t(newHeight) - 1 - p.x} : PicturePoint{int32_t(newWidth) - 1 - p.y, p.x};
}

// Dispatches one operation code. A false result with an empty message gets a general text from
// RunImageOperationInPlace, and a code without a case succeeds and changes nothing. Of all
// operations, only the two quarter turns adjust the selection points.
bool Run(CPicture& picture, uint32_t op, const ImageOperationParams& params, std::vector<PicturePoint>* points,
         std::string& message) {
  switch (op) {
    case kOpMirror: return MirrorPicture(picture);
    case kOpFlip: return FlipPicture(picture);
    case kOpRotateLeft:
      if (!RotateLeft(picture)) return false;
      // Called after the rotation, so width and height are already the swapped ones TurnPoints
      // expects.
      TurnPoints(points, true, picture.GetWidth(), picture.GetHeight());
      return true;
    case kOpRotateRight:
      if (!RotateRight(picture)) return false;
      TurnPoints(points, false, picture.GetWidth(), picture.GetHeight());
      return true;
    case kOpRotate: {
      const int32_t overflowIndex = ClampRotateOverflowIndex(params.rotateOverflow);
      RgbQuad replacement;
      const RgbQuad* colour = nullptr;
      // The fill colour is copied into a local before the rotation starts, so the pointer handed
      // over does not depend on pixels being replaced.
      if (overflowIndex == 0) replacement = picture.GetPixelColor(0, picture.GetHeight() - 1), colour = &replacement;
      if (overflowIndex == 1) replacement = RgbQuad{0, 0, 0, 0}, colour = &replacement;
      return RotatePicture(picture, params.rotateAngle, RotateInterpolationAt(params.rotateInterpolation),
                           RotateOverflowAt(overflowIndex), colour, params.rotateKeepSize != 0);
    }
    case kOpResample: return ResampleWithParams(picture, params, message);
    case kOpExpandCanvas: {
      CanvasSides sides;
      if (!ComputeCanvasSides(params, picture.GetWidth(), picture.GetHeight(), sides)) {
        message = "New canvas size must be greater than the original";
        return false;
      }
      // The sums are 64-bit, so large sides reach the size check unwrapped. Once it passes, each
      // side is non-negative and no larger than the accepted total, which makes the casts below
      // lossless.
      const int64_t width = int64_t(picture.GetWidth()) + sides.left + sides.right;
      const int64_t height = int64_t(picture.GetHeight()) + sides.top + sides.bottom;
      if (!IsAcceptedSize(width, height)) {
        message = SizeMessage(width, height);
        return false;
      }
      return ExpandPicture(picture, uint32_t(sides.left), uint32_t(sides.top), uint32_t(sides.right),
                           uint32_t(sides.bottom), CanvasFillColor(picture, params));
    }
    case kOpNegative: return NegativePicture(picture);
    case kOpGrayScale: return GrayScalePicture(picture);
    case kOpThreshold:
      if (params.thresholdPreserve != 0) return ThresholdPreserve(picture, params.thresholdLevel, RgbQuad{255, 255, 255, 255});
      return ThresholdPicture(picture, params.thresholdLevel);
    case kOpAdaptiveThreshold: {
      const CPicture mask = BuildContrastMask(picture);
      if (!mask.IsValid()) return true;
      // Two passes in this order: the first is guided by the contrast mask of the original, the
      // second runs without a mask on the first one's result, and only if that succeeded.
      return AdaptiveThreshold(picture, &mask, 0.5f) && AdaptiveThreshold(picture, nullptr, 0.5f);
    }
    case kOpLighten: return LightPicture(picture, 10, 0);
    case kOpDarken: return LightPicture(picture, -10, 0);
    case kOpMoreContrast: return LightPicture(picture, 0, 10);
    case kOpLessContrast: return LightPicture(picture, 0, -10);
    case kOpMoreSaturationHsl: return SaturatePicture(picture, 25, ColorSpace::kHsl);
    case kOpMoreSaturationYuv: return SaturatePicture(picture, 25, ColorSpace::kYuv);
    case kOpLessSaturation: return SaturatePicture(picture, -20, ColorSpace::kYuv);
    case kOpDecreaseBpp: return DecreaseWithParams(picture, params);
    case kOpIncreaseBpp: return IncreaseBpp(picture, params.increaseBits);
    case kOpAddNoise: return NoisePicture(picture, 30);
    case kOpMedian: return MedianPicture(picture, 3);
    case kOpRemoveRedEye: return RemoveRedEye(picture, 0.8f);
    default: return true;
  }
}

}  // namespace

// One instance lives for the whole process and is handed out by reference, so a change made
// through it is seen by every later caller.
ImageOperationParams& GetImageOperationParams() {
  static ImageOperationParams params;
  return params;
}

// An index outside 0..6 falls back to 1, bilinear.
Interpolation RotateInterpolationAt(int32_t index) {
  return kRotateInterpolations[index >= 0 && index < 7 ? index : 1];
}
int32_t ClampRotateOverflowIndex(int32_t index) { return index >= 0 && index < 7 ? index : 0; }
Overflow RotateOverflowAt(int32_t index) { return kRotateOverflows[ClampRotateOverflowIndex(index)]; }
// Values outside 0..7 become 2, the choice that ResampleRouteFor settles by the sizes.
uint8_t ClampResampleInterpolation(int32_t index) { return uint8_t(index >= 0 && index <= 7 ? index : 2); }

// Choice 2 shrinks quickly only if both sides get smaller: 800 x 600 to 400 x 300 does, while 400
// x 600 takes the filtered route because the height is unchanged. ResampleFilterFor then supplies
// bilinear for it.
ResampleRoute ResampleRouteFor(int32_t index, uint32_t newWidth, uint32_t newHeight, uint32_t width, uint32_t height) {
  switch (ClampResampleInterpolation(index)) {
    case 0: return ResampleRoute::kNearest;
    case 1: return ResampleRoute::kBilinearCorner;
    case 2: return newWidth < width && newHeight < height ? ResampleRoute::kQuickShrink : ResampleRoute::kFiltered;
    default: return ResampleRoute::kFiltered;
  }
}

// Choices 3 to 7 map to table entries 0 to 4, so 3 gives bicubic and 7 Hermite. Lower ones yield
// bilinear, which matters for choice 2 on the filtered route.
Interpolation ResampleFilterFor(int32_t index) {
  const uint8_t i = ClampResampleInterpolation(index);
  return i >= 3 ? kResampleFilters[i - 3] : Interpolation::kBilinear;
}

// Works directly on the given picture and does not roll back its pixels, so callers that need the
// original after a failure or a stop go through RunImageOperation. The kept state is restored on
// success, failure and memory shortage alike.
OperationResult RunImageOperationInPlace(CPicture& picture, uint32_t op, const ImageOperationParams& params,
                                         std::vector<PicturePoint>* selectionPoints) {
  OperationResult result;
  if (!picture.IsValid()) {
    result.message = "There is no picture.";
    return result;
  }
  // The other frames, the metadata and the save settings stay with whatever picture the operation makes.
  CPictureKeep keep(picture);
  // Tells Restore that the operation reorients the picture; it has to be known on both the normal
  // and the out-of-memory path.
  const bool turned = op == kOpMirror || op == kOpFlip || op == kOpRotateLeft || op == kOpRotateRight || op == kOpRotate;
  try {
    result.ok = Run(picture, op, params, selectionPoints, result.message);
  } catch (const std::bad_alloc&) {
    keep.Restore(picture, turned);
    result.ok = false;
    result.message = "Not enough memory for the operation.";
    return result;
  }
  keep.Restore(picture, turned);
  // The escape flag outranks the operation's own result: a stopped run is never reported as ok,
  // and its message is cleared so that it does not read as an error.
  if (ControlOf(picture).GetEscape()) {
    result.ok = false;
    result.stopped = true;
    result.message.clear();
  } else if (!result.ok && result.message.empty()) {
    result.message = "The operation failed.";
  }
  return result;
}

// Gives all-or-nothing behaviour: picture and selection points are replaced together on success
// and otherwise stay as they were. An invalid picture is passed on only to obtain the standard
// message. The price is memory for a second copy of the picture during the run.
OperationResult RunImageOperation(CPicture& picture, uint32_t op, const ImageOperationParams& params,
                                  std::vector<PicturePoint>* selectionPoints) {
  OperationResult result;
  if (!picture.IsValid()) return RunImageOperationInPlace(picture, op, params, selectionPoints);
  try {
    CPicture work;
    CPicture& control = ControlOf(picture);
    // The copy itself can be interrupted, so a false return is sorted into a stop, which carries
    // no message, or a real failure.
    if (!CopyPictureInPieces(picture, work, [&control] { return control.GetEscape(); })) {
      result.stopped = control.GetEscape();
      if (!result.stopped) result.message = "The operation failed.";
      return result;
    }
    // The points are turned in a copy too; otherwise a turn that is stopped late would leave the
    // caller with turned points on an unturned picture.
    std::vector<PicturePoint> points = selectionPoints != nullptr ? *selectionPoints : std::vector<PicturePoint>{};
    {
      // The copy reports progress and watches the escape flag through the original, which the caller sees.
      const OperationControl control(picture);
      result = RunImageOperationInPlace(work, op, params, selectionPoints != nullptr ? &points : nullptr);
    }
    if (result.ok) {
      picture = std::move(work);
      if (selectionPoints != nullptr) *selectionPoints = std::move(points);
    }
  } catch (const std::bad_alloc&) {
    result.ok = false;
    result.message = "Not enough memory for the operation.";
  }
  return result;
}

// The sign of the factor is ignored and fractions are dropped: 101 at 0.5 gives 50. The float is
// widened first, so 10 at 0.7 gives 6, as 0.7f lies slightly below 0.7. Infinite and NaN results
// become INT32_MAX.
void ResampleSizeFromFactor(float factor, uint32_t width, uint32_t height, int32_t& newWidth, int32_t& newHeight) {
  // Cut toward zero in 64 bits and held within int32 so a huge factor cannot wrap; the operation refuses it.
  const double f = std::fabs(double(factor));
  auto side = [&](uint32_t s) {
    const double v = std::trunc(double(s) * f);
    return int32_t(std::isfinite(v) ? std::min(v, double(INT32_MAX)) : double(INT32_MAX));
  };
  newWidth = side(width);
  newHeight = side(height);
}

// Turns either form of the canvas settings into four margins. Explicit sides must all be
// non-negative; a total size must be at least the picture's own, and an equal size gives zero
// margins.
bool ComputeCanvasSides(const ImageOperationParams& params, uint32_t width, uint32_t height, CanvasSides& sides) {
  if (params.expandBySides != 0) {
    sides = CanvasSides{params.expandLeft, params.expandTop, params.expandRight, params.expandBottom};
    return sides.left >= 0 && sides.top >= 0 && sides.right >= 0 && sides.bottom >= 0;
  }
  if (params.expandWidth < int64_t(width) || params.expandHeight < int64_t(height)) return false;
  sides = CanvasSides{0, 0, int64_t(params.expandWidth) - width, int64_t(params.expandHeight) - height};
  // By default all extra space lies right and below. Centring halves it and leaves an odd pixel on
  // the right or bottom: 100 widened to 105 gives 2 on the left and 3 on the right.
  if (params.expandCenterH != 0) sides.left = sides.right / 2, sides.right -= sides.left;
  if (params.expandCenterV != 0) sides.top = sides.bottom / 2, sides.bottom -= sides.top;
  return true;
}

RgbQuad CanvasFillColor(const CPicture& picture, const ImageOperationParams& params) {
  if (params.expandUseImageBackground != 0) return TransparentOrBackground(picture);
  const uint32_t c = params.expandColor;
  // The colour's low byte goes to the third field, so 0x00112233 becomes {0x11, 0x22, 0x33, 255},
  // opaque.
  return RgbQuad{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
}

// Marks where the picture has edges: the grey copy goes through an edge filter and then a 3 x 3
// average that spreads the response to neighbours. The edge weights sum to 0, so an even area of
// level 100 gives 800 - 800 = 0. A failed step destroys the mask, which callers detect with
// IsValid.
CPicture BuildContrastMask(const CPicture& picture) {
  CPicture mask;
  if (!picture.IsValid()) return mask;
  mask = picture;
  // Selection and frames are dropped from the copy so that the filters cover the whole picture and
  // no unneeded frames are carried along.
  mask.SelectionDelete();
  mask.Frames().clear();
  static const int32_t kEdges[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  static const int32_t kBox[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  if (!GrayScalePicture(mask) || !FilterPicture(mask, kEdges, 1, 0) || !FilterPicture(mask, kBox, 9, 0)) mask.Destroy();
  return mask;
}

// Computes the suggested levels and writes them only after both the mask and the grey version
// exist, so values is untouched on false. The optimal levels come from grey pixels, the mean
// lightness from the original picture.
bool ComputeThresholdValues(const CPicture& picture, ThresholdValues& values) {
  const CPicture mask = BuildContrastMask(picture);
  if (!mask.IsValid()) return false;
  CPicture grey;
  const CPicture* source = &picture;
  if (!picture.IsGrayScale()) {
    grey = picture;
    if (!GrayScalePicture(grey)) return false;
    source = &grey;
  }
  values.optimalLevel = OptimalThreshold(*source, nullptr);
  values.optimalLevelWithMask = OptimalThreshold(*source, &mask);
  values.meanLightness = uint32_t(MeanLightness(picture));
  return true;
}

// Option 1 swaps palette entries under unchanged pixel indexes, so the picture's colours change.
// The other options keep the look instead: pixels are expanded to true colour and matched to the
// new palette at the same depth, with error diffusion for option 3.
bool ApplyPalette(CPicture& picture, const std::vector<RgbQuad>& palette, int loadOption) {
  if (!picture.IsIndexed()) return false;
  if (loadOption == 1) {
    // The shorter palette sets the limit: surplus new entries are ignored, and old entries beyond
    // the new ones stay.
    const size_t n = std::min(palette.size(), picture.Palette().size());
    std::copy(palette.begin(), palette.begin() + ptrdiff_t(n), picture.Palette().begin());
    return true;
  }
  const uint32_t bpp = picture.GetBpp();
  // Conversion happens on a copy, so a failure halfway leaves the caller's picture intact.
  CPicture work = picture;
  CPictureKeep keep(work);
  const bool ok = IncreaseBpp(work, work.HasAlpha() ? 32 : 24) && [&] {
    std::vector<RgbQuad> entries = palette;
    // Brings the list to exactly the size the depth allows, 16 entries at 4 bpp, cutting a longer
    // one and padding a shorter one with opaque black.
    entries.resize(size_t(1) << bpp, RgbQuad{0, 0, 0, 255});
    return DecreaseBpp(work, bpp, loadOption == 3, &entries, 0);
  }();
  if (!ok) return false;
  keep.Restore(work, false);
  work.SetTransparentIndex(picture.GetTransparentIndex());
  picture = std::move(work);
  return true;
}

// Wraps around and also repairs a stale position: with 5 frames, 3 gives 2, while 0 and 7 both
// give 4. Without frames the result is 0.
uint32_t PreviousFrameIndex(uint32_t current, uint32_t count) {
  return count == 0 ? 0 : (current == 0 || current > count ? count - 1 : current - 1);
}
uint32_t NextFrameIndex(uint32_t current, uint32_t count) { return current + 1 >= count ? 0 : current + 1; }

// Makes a stored frame the visible picture while the frame list, metadata and settings stay with
// it.
bool ShowFrame(CPicture& picture, uint32_t index) {
  if (index >= picture.GetFrameCount() || !picture.Frames()[index].IsValid()) {
    picture.SetCurrentFrame(index);
    return false;
  }
  // An edit of the frame shown so far stays in the list; the picture's metadata and settings stay too.
  StoreCurrentFrame(picture);
  // Copied after the store, since the requested frame may be the one just edited, and copied
  // rather than moved so that the list keeps its own version.
  CPicture frame = picture.Frames()[index];
  // Has to capture the state before the assignment below replaces the whole picture, list
  // included.
  CPictureKeep keep(picture);
  picture = std::move(frame);
  keep.Restore(picture, false);
  // Index and delay are set after Restore, so the kept values cannot overwrite them and the list
  // being read is back in place.
  picture.SetCurrentFrame(index);
  picture.SetFrameDelay(picture.Frames()[index].GetFrameDelay());
  return true;
}

// Maps a command and a snapshot of the document to two values: whether the command is enabled and
// whether it shows as checked. It reads nothing but its arguments. Commands without a case are
// disabled.
CommandState EnableState(uint32_t command, const ImageDocumentState& s) {
  // Editing is blocked while an operation runs; view commands further down skip this test and stay
  // available.
  const bool ready = s.hasPicture && !s.operationRunning;
  switch (command) {
    case ID_CXIMAGE_MIRROR: case ID_CXIMAGE_FLIP: case ID_CXIMAGE_ROTATEL: case ID_CXIMAGE_ROTATER:
    case ID_CXIMAGE_ROTATE: case ID_CXIMAGE_RESAMPLE: case ID_CXIMAGE_CANVASSIZE: case ID_CXIMAGE_NEGATIVE:
    case ID_CXIMAGE_GRAYSCALE: case ID_CXIMAGE_THRESHOLD: case ID_COLORS_ADAPTIVETHRESHOLD:
    case ID_CXIMAGE_LIGHTEN: case ID_CXIMAGE_DARKEN: case ID_CXIMAGE_CONTRAST: case ID_CXIMAGE_LESSCONTRAST:
    case ID_COLORS_MORESATURATIONHSL: case ID_COLORS_MORESATURATIONYUV: case ID_COLORS_LESSSATURATION:
    case ID_CXIMAGE_DECREASEBPP: case ID_CXIMAGE_INCREASEBPP: case ID_COLORS_COUNTCOLORS:
    case ID_CXIMAGE_ADDNOISE: case ID_CXIMAGE_MEDIAN:
      return {ready, false};
    case ID_CXIMAGE_CROP: case ID_CXIMAGE_REMOVESELECTION: case ID_CXIMAGE_REDEYEREMOVE:
      return {ready && s.hasSelection, false};
    case ID_VIEW_PALETTE: return {ready && s.paletteColors > 0, false};
    // The zoom range is 0.125 to 16, and each command switches off once its end is reached.
    case ID_VIEW_ZOOMIN: return {s.zoom < 16.0f, false};
    case ID_VIEW_ZOOMOUT: return {s.zoom > 0.125f, false};
    case ID_VIEW_NORMALVIEWING11: return {s.zoom != 1.0f, false};
    case ID_VIEW_NORMAL: return {true, s.viewMode == 1};
    case ID_VIEW_ZOOM_EXTENT: return {true, s.viewMode == 4};
    case ID_STRETCH_MODE: return {true, s.viewMode == 2};
    case ID_VIEW_ZOOM_WINDOW: return {true, false};
    case ID_VIEW_SMOOTH: return {true, s.smooth};
    case ID_VIEW_TOOLS_MOVE: return {true, s.tool == 1};
    case ID_VIEW_TOOLS_SELECT: return {true, s.tool == 2};
    case ID_VIEW_TOOLS_ZOOM: return {true, s.tool == 3};
    case ID_VIEW_TOOLS_TRACKER: return {true, s.tool == 5};
    case ID_VIEW_PREVIOUSFRAME: case ID_VIEW_NEXTFRAME: return {s.hasFrames && !s.operationRunning, false};
    case ID_VIEW_PLAYANIMATION: return {s.hasFrames && !s.operationRunning, s.playingAnimation};
    case ID_EDIT_UNDO: return {ready && s.undoLevel > 0, false};
    // Levels run up to 8, so at 8 there is nothing further to redo; below that, a stored state at
    // the level is required as well.
    case ID_EDIT_REDO: return {ready && s.undoLevel < 8 && s.redoAtLevel, false};
    // Copy and save read the picture that a running operation replaces.
    case ID_EDIT_COPY: return {ready && s.hasSelection, false};
    case ID_FILE_SAVE: return {ready && s.writableType, false};
    case ID_FILE_SAVE_AS: return {ready, false};
    case ID_PROPERTIES: return {true, false};
    default: return {false, false};
  }
}
