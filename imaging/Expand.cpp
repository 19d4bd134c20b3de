#include "imaging/Expand.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// The entry that shows `color` exactly: the palette's own, else one that no pixel uses (the transparent index
// is in use), which takes the colour; only a full palette falls back to the nearest entry.
uint8_t MarginIndex(const CPicture& picture, std::vector<RgbQuad>& palette, RgbQuad color) {
  for (size_t i = 0; i < palette.size(); ++i)
    if (palette[i] == color && int(i) != picture.GetTransparentIndex()) return uint8_t(i);
  std::vector<bool> used(palette.size(), false);
  if (picture.GetTransparentIndex() >= 0 && size_t(picture.GetTransparentIndex()) < used.size())
    used[size_t(picture.GetTransparentIndex())] = true;
  for (uint32_t y = 0; y < picture.GetHeight(); ++y)
    for (uint32_t x = 0; x < picture.GetWidth(); ++x) used[picture.GetPixelIndex(x, y)] = true;
  for (size_t i = 0; i < palette.size(); ++i)
    if (!used[i]) {
      palette[i] = color;
      return uint8_t(i);
    }
  return picture.GetNearestIndex(color);
}

}  // namespace

bool ExpandPicture(CPicture& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                   RgbQuad color) {
  if (!picture.IsValid()) return false;
  const uint64_t newWidth = uint64_t(picture.GetWidth()) + left + right;
  const uint64_t newHeight = uint64_t(picture.GetHeight()) + top + bottom;
  if (newWidth > UINT32_MAX || newHeight > UINT32_MAX || newWidth * newHeight > CPicture::kMaxPixels) return false;
  CPicture result;
  const uint32_t bpp = picture.GetBpp();
  if (!result.Create(uint32_t(newWidth), uint32_t(newHeight), bpp)) return false;
  result.Palette() = picture.Palette();
  result.SetType(picture.GetType());
  result.CopyResolution(picture);
  result.SetTransparentIndex(picture.GetTransparentIndex());
  result.SetBackgroundColor(picture.GetBackgroundColor());

  // Fill one row with the colour, copy it to every row, then lay the picture over it.
  if (result.IsIndexed()) {
    const uint8_t index = MarginIndex(picture, result.Palette(), color);
    for (uint32_t x = 0; x < newWidth; ++x) result.SetPixelIndex(x, 0, index);
  } else {
    for (uint32_t x = 0; x < newWidth; ++x) result.SetPixelColor(x, 0, color);
  }
  for (uint32_t y = 1; y < newHeight; ++y) std::memcpy(result.GetRow(y), result.GetRow(0), result.GetStride());
  for (uint32_t y = 0; y < picture.GetHeight(); ++y) {
    if (bpp >= 8) {
      const size_t bytes = bpp / 8;
      std::memcpy(result.GetRow(y + top) + left * bytes, picture.GetRow(y), size_t(picture.GetWidth()) * bytes);
    } else {
      for (uint32_t x = 0; x < picture.GetWidth(); ++x)
        result.SetPixelIndex(x + left, y + top, picture.GetPixelIndex(x, y));
    }
  }
  picture = std::move(result);
  return true;
}
