/*
 * Stores a paint's pixels and addresses them in client coordinates, subtracting the area's
 * top-left corner to find each byte. Reading, drawing and copying are clipped to the area, so
 * callers may pass shapes that run past it. Allocate has to succeed first, because the byte
 * offsets rely on the buffer matching the area.
 */
#include "pictures/view/ViewCanvas.h"

#include <algorithm>

bool ViewCanvas::Allocate(const ClientRect& clientArea) {
  constexpr int64_t kMaxSide = 1 << 15;
  area = clientArea;
  const int64_t w = Width(), h = Height();
  // With each side at most 32768, the byte count stays within 3 * 2^30. On failure the area is
  // emptied along with the buffer, so later pixel calls find every point outside.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    area = {};
    rgb.clear();
    return false;
  }
  rgb.assign(size_t(w * h * 3), 0);
  return true;
}

void ViewCanvas::SetPixel(int64_t x, int64_t y, uint32_t color) {
  if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) return;
  uint8_t* p = rgb.data() + size_t(((y - area.top) * Width() + (x - area.left)) * 3);
  p[0] = uint8_t(color >> 16);
  p[1] = uint8_t(color >> 8);
  p[2] = uint8_t(color);
}

uint32_t ViewCanvas::GetPixel(int64_t x, int64_t y) const {
  if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) return 0;
  const uint8_t* p = rgb.data() + size_t(((y - area.top) * Width() + (x - area.left)) * 3);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void ViewCanvas::FillRect(const ClientRect& rect, uint32_t color) {
  const int64_t left = std::max(rect.left, area.left), right = std::min(rect.right, area.right);
  const int64_t top = std::max(rect.top, area.top), bottom = std::min(rect.bottom, area.bottom);
  for (int64_t y = top; y < bottom; ++y)
    for (int64_t x = left; x < right; ++x) SetPixel(x, y, color);
}

void ViewCanvas::CopyFrom(const ViewCanvas& other) {
  const int64_t left = std::max(area.left, other.area.left), right = std::min(area.right, other.area.right);
  const int64_t top = std::max(area.top, other.area.top), bottom = std::min(area.bottom, other.area.bottom);
  // Without this check a negative row length would reach std::copy; an empty height simply runs no
  // loop.
  if (left >= right) return;
  for (int64_t y = top; y < bottom; ++y) {
    const uint8_t* from = other.rgb.data() + size_t(((y - other.area.top) * other.Width() + left - other.area.left) * 3);
    uint8_t* to = rgb.data() + size_t(((y - area.top) * Width() + left - area.left) * 3);
    std::copy(from, from + (right - left) * 3, to);
  }
}
