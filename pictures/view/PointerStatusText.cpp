/*
 * Formats the position, palette index and colour of one picture pixel as a line of text.
 */
#include "pictures/view/PointerStatusText.h"

#include <cstdio>

std::string PointerStatusText(const CPicture& picture, const PicturePoint& pixel) {
  // Negative coordinates are turned away before the casts, which would otherwise make them huge
  // unsigned numbers.
  if (!picture.IsValid() || pixel.x < 0 || pixel.y < 0 || uint32_t(pixel.x) >= picture.GetWidth() ||
      uint32_t(pixel.y) >= picture.GetHeight())
    return " ";
  const uint32_t x = uint32_t(pixel.x), y = uint32_t(pixel.y);
  const RgbQuad color = picture.GetPixelColor(x, y);
  const int alpha = picture.GetBpp() == 32 || picture.IsIndexed() ? color.alpha : 0;
  char text[81];
  std::snprintf(text, sizeof text, "x: %d y: %d  idx: %d  RGBA: (%d, %d, %d, %d)", pixel.x, pixel.y,
                picture.GetPixelIndex(x, y), color.red, color.green, color.blue, alpha);
  return text;
}
