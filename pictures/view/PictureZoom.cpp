/*
 * Keeps zoom factors within their range and fits pictures into an area; PrintFit turns such a fit
 * into whole page pixels.
 */
#include "pictures/view/PictureZoom.h"

#include <cmath>

float ClampZoom(double zoom) {
  if (!(zoom >= kMinZoom)) return kMinZoom;  // also NaN
  if (zoom > kMaxZoom) return kMaxZoom;
  return float(zoom);
}

bool CanZoomIn(float zoom) { return zoom < kZoomInLimit; }
bool CanZoomOut(float zoom) { return zoom > kZoomOutLimit; }
float ZoomedIn(float zoom) { return ClampZoom(double(zoom) * 1.25); }
float ZoomedOut(float zoom) { return ClampZoom(double(zoom) * 0.75); }

// The tighter direction sets the scale, and the other one has room to spare. A 50 x 50 picture in
// 200 x 100 gets scale 2 and offsetX (200 - 100) * 0.5 / 2 = 25 picture pixels.
bool FitPicture(double areaWidth, double areaHeight, uint32_t width, uint32_t height, PictureFit& fit) {
  if (!(areaWidth > 0) || !(areaHeight > 0) || width == 0 || height == 0) return false;
  const double sx = areaWidth / width;
  const double sy = areaHeight / height;
  fit.scale = sx > sy ? sy : sx;
  const double spareX = sx > sy ? (areaWidth - width * sy) * 0.5 / sy : 0;
  const double spareY = sx > sy ? 0 : (areaHeight - height * sx) * 0.5 / sx;
  fit.offsetX = int32_t(std::trunc(spareX));
  fit.offsetY = int32_t(std::trunc(spareY));
  return true;
}

PageRect PrintFit(int64_t pageWidth, int64_t pageHeight, uint32_t width, uint32_t height) {
  PictureFit fit;
  if (!FitPicture(double(pageWidth), double(pageHeight), width, height, fit)) return {};
  PageRect rect;
  // Scaling the offset brings it back to page pixels: 25 at scale 2 is 50. The size is the scaled
  // far edge less this one, here 150 - 50 = 100.
  rect.left = int64_t(fit.offsetX * fit.scale);
  rect.top = int64_t(fit.offsetY * fit.scale);
  rect.width = int64_t((double(width) + fit.offsetX) * fit.scale) - rect.left;
  rect.height = int64_t((double(height) + fit.offsetY) * fit.scale) - rect.top;
  return rect;
}
