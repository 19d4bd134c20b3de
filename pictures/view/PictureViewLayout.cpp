/*
 * Converts between client and picture coordinates and settles zoom, offsets and scroll position
 * for the current mode. In stretch mode the client size alone sets the scale; otherwise a picture
 * point is shifted by the offset, scaled by the clamped zoom and moved back by the scroll
 * position. Relayout should run after a change of size, zoom or mode, since the conversions use
 * the stored fields as they stand.
 */
#include "pictures/view/PictureViewLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pictures/view/PictureZoom.h"

namespace {

// Cuts the fraction, so 101 pixels at zoom 0.5 give 50. A negative product gives the int32 limit
// just as an oversized one does.
int64_t CanvasExtent(double pixels, float zoom) {
  const double extent = std::trunc(pixels * zoom);
  constexpr double kLimit = std::numeric_limits<int32_t>::max();
  return extent < 0 || extent > kLimit ? int64_t(kLimit) : int64_t(extent);
}

}  // namespace

PictureViewLayout::Point PictureViewLayout::ClientToPicture(double px, double py) const {
  if (mode == kViewStretch) {
    // The picture fills the client area whatever the zoom and the canvas say.
    if (clientWidth <= 0 || clientHeight <= 0) return {};
    return {px * width / clientWidth, py * height / clientHeight};
  }
  const double z = ClampZoom(zoom);
  // With scrollX 100, px 40, zoom 2 and offsetX 10 this gives 140 / 2 - 10 = 60; PictureToClient
  // leads back with (60 + 10) * 2 - 100 = 40.
  return {(scrollX + px) / z - offsetX, (scrollY + py) / z - offsetY};
}

PictureViewLayout::Point PictureViewLayout::PictureToClient(double x, double y) const {
  if (mode == kViewStretch) {
    if (width == 0 || height == 0) return {};
    return {x * clientWidth / width, y * clientHeight / height};
  }
  const double z = ClampZoom(zoom);
  return {(x + offsetX) * z - scrollX, (y + offsetY) * z - scrollY};
}

PicturePoint PictureViewLayout::PixelAt(double px, double py) const {
  const Point p = ClientToPicture(px, py);
  // Floor rather than a cut toward zero: the strip just left of or above the picture is outside it.
  auto toPixel = [](double v) {
    v = std::floor(v);
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  return {toPixel(p.x), toPixel(p.y)};
}

bool PictureViewLayout::IsInside(const PicturePoint& pixel) const {
  return pixel.x >= 0 && pixel.y >= 0 && uint32_t(pixel.x) < width && uint32_t(pixel.y) < height;
}

ClientRect PictureViewLayout::PictureRect() const {
  if (mode == kViewStretch) return {0, 0, clientWidth, clientHeight};
  const float z = ClampZoom(zoom);
  // The far edges scale offset and size together, as CanvasWidth does, so both round alike: offset
  // 1 and width 1 at zoom 1.5 end at 3, not at 1 + 1.
  return {CanvasExtent(offsetX, z) - scrollX, CanvasExtent(offsetY, z) - scrollY,
          CanvasExtent(double(offsetX) + width, z) - scrollX, CanvasExtent(double(offsetY) + height, z) - scrollY};
}

int64_t PictureViewLayout::CanvasWidth() const {
  if (mode != kViewNormal) return 0;
  return CanvasExtent(double(width) + extraX + offsetX, ClampZoom(zoom));
}

int64_t PictureViewLayout::CanvasHeight() const {
  if (mode != kViewNormal) return 0;
  return CanvasExtent(double(height) + extraY + offsetY, ClampZoom(zoom));
}

float PictureViewLayout::Relayout() {
  zoom = ClampZoom(zoom);
  if (mode != kViewNormal) {
    scrollX = scrollY = 0;
  }
  if (mode == kViewZoomExtent) {
    PictureFit fit;
    // When no fit is found, the previous zoom and offsets stay.
    if (FitPicture(clientWidth, clientHeight, width, height, fit)) {
      zoom = ClampZoom(fit.scale);
      if (zoom != float(fit.scale)) {
        // Past the zoom's range the picture is centred at the clamped zoom instead.
        const double z = zoom;
        // A 4-pixel-wide picture in a 1000-pixel client at zoom 64 gets (1000 - 256) * 0.5 / 64,
        // cut to 5 picture pixels.
        fit.offsetX = int32_t(std::max(0.0, std::trunc((clientWidth - width * z) * 0.5 / z)));
        fit.offsetY = int32_t(std::max(0.0, std::trunc((clientHeight - height * z) * 0.5 / z)));
      }
      offsetX = fit.offsetX;
      offsetY = fit.offsetY;
    }
  } else if (mode == kViewNormal) {
    // A canvas of 1200 in a client of 500 scrolls from 0 to 700; a smaller canvas stays at 0.
    const int64_t maxX = std::max<int64_t>(0, CanvasWidth() - clientWidth);
    const int64_t maxY = std::max<int64_t>(0, CanvasHeight() - clientHeight);
    scrollX = int32_t(std::clamp<int64_t>(scrollX, 0, maxX));
    scrollY = int32_t(std::clamp<int64_t>(scrollY, 0, maxY));
  }
  return zoom;
}
