#pragma once
// Zoom factors of the picture views: every way of changing the zoom ends inside [kMinZoom, kMaxZoom], so
// no division by the zoom can meet 0 and no zoomed size can overflow.
#include <cstdint>

inline constexpr float kMinZoom = 1.0f / 64;
inline constexpr float kMaxZoom = 64;

// NaN and values below the range give kMinZoom.
float ClampZoom(double zoom);

// The zoom commands. Zoom In and Zoom Out stop at 16 and 1/8; they are disabled there.
inline constexpr float kZoomInLimit = 16;
inline constexpr float kZoomOutLimit = 0.125f;
bool CanZoomIn(float zoom);
bool CanZoomOut(float zoom);
float ZoomedIn(float zoom);   // x 1.25
float ZoomedOut(float zoom);  // x 0.75

// A picture of width x height fitted into an area, keeping its proportions and centred across the spare
// direction: the scale, and the offset in picture pixels (cut toward zero) at which its top-left corner lies.
struct PictureFit {
  double scale = 1;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
};
// False (and the fit left alone) for an empty area or picture.
bool FitPicture(double areaWidth, double areaHeight, uint32_t width, uint32_t height, PictureFit& fit);

// Where a fitted picture lands on a page: left, top, width, height in page pixels.
struct PageRect {
  int64_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PageRect&) const = default;
};
// The picture scaled to fill the page as far as its proportions allow, centred; empty for an empty page or
// picture.
PageRect PrintFit(int64_t pageWidth, int64_t pageHeight, uint32_t width, uint32_t height);
