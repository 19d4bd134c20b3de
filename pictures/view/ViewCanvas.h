#pragma once
// The off-screen RGB pixels of one paint: a rectangle of the client area, 3 bytes per pixel, rows top-down
// without padding (the layout wxImage takes).
#include <cstdint>
#include <vector>

#include "pictures/view/PictureViewLayout.h"

struct ViewCanvas {
  ClientRect area;  // client coordinates of the pixels
  std::vector<uint8_t> rgb;

  int64_t Width() const { return area.right - area.left; }
  int64_t Height() const { return area.bottom - area.top; }
  // False for an empty area or one too large to hold.
  bool Allocate(const ClientRect& clientArea);
  // Client coordinates; points outside the area are skipped.
  void SetPixel(int64_t x, int64_t y, uint32_t rgb);
  uint32_t GetPixel(int64_t x, int64_t y) const;  // 0xRRGGBB, 0 outside
  void FillRect(const ClientRect& rect, uint32_t rgb);
  // The pixels that `other` holds of this canvas's area; the rest stays.
  void CopyFrom(const ViewCanvas& other);
};
