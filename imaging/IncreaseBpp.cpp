/*
 * Builds the deeper picture separately and moves it over the original as the last step, so every
 * failure return leaves the caller's picture untouched. Indexed targets copy palette indexes,
 * while 24 and 32 bpp targets look up each pixel's colour.
 */
#include "imaging/IncreaseBpp.h"

#include <utility>

bool IncreaseBpp(CPicture& picture, uint32_t bpp) {
  if (!picture.IsValid() || bpp <= picture.GetBpp()) return false;
  if (bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  CPicture result;
  if (!result.Create(picture.GetWidth(), picture.GetHeight(), bpp)) return false;
  result.SetType(picture.GetType());
  result.CopyResolution(picture);
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  if (result.IsIndexed()) {
    std::vector<RgbQuad>& palette = result.Palette();
    for (size_t i = 0; i < palette.size(); ++i)
      palette[i] = i < picture.Palette().size() ? picture.Palette()[i] : RgbQuad{0, 0, 0, 255};
    // Indexes carry over unchanged: the target has more bits per index, and the source palette
    // keeps its positions.
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) result.SetPixelIndex(x, y, picture.GetPixelIndex(x, y));
  } else {
    const size_t channels = bpp / 8;
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* out = result.GetRow(y);
      for (uint32_t x = 0; x < width; ++x, out += channels) {
        const RgbQuad c = picture.GetPixelColor(x, y);
        // Bytes are stored blue first; the alpha byte exists only at 32 bpp.
        out[0] = c.blue;
        out[1] = c.green;
        out[2] = c.red;
        if (channels == 4) out[3] = c.alpha;
      }
    }
  }
  picture = std::move(result);
  return true;
}
