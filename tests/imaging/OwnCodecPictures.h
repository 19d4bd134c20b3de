/*
 * Builds test pictures whose pixels follow from their coordinates, and compares a decoded picture
 * with its source. MakePicture sets the palette before the pixels, since the index pattern is
 * taken modulo the number of entries. SamePixels checks the size first, then colours and, where
 * both sides share an indexed depth, the indexes.
 */
#pragma once
// Pictures and helpers shared by the tests of our own codecs: a 37 x 23 pattern of any depth with a chosen
// palette, and a comparison that names the first pixel that differs.
#include <gtest/gtest.h>

#include <string>

#include "imaging/Picture.h"
#include "imaging/PictureCodec.h"

namespace owncodec {

// 37 is no multiple of 8, 4 or 2, so packed rows end inside a byte and aligned rows need padding.
// Other tests spell the size out as text, such as "37 23", and must change with it.
inline constexpr uint32_t kWidth = 37;
inline constexpr uint32_t kHeight = 23;

enum class Palette { kColour, kBlackWhite, kGrey };

inline CPicture MakePicture(uint32_t bpp, Palette palette = Palette::kColour) {
  CPicture picture;
  EXPECT_TRUE(picture.Create(kWidth, kHeight, bpp));
  std::vector<RgbQuad>& entries = picture.Palette();
  for (size_t i = 0; i < entries.size(); ++i) {
    // kGrey sets nothing here, which leaves the palette Create made. In kColour the blue step 37
    // is odd, so 256 entries wrap to 256 different blues and a wrong index shows as a wrong
    // colour.
    if (palette == Palette::kColour)
      entries[i] = RgbQuad{uint8_t(i * 37 + 5), uint8_t(255 - i * 13), uint8_t(i * 101 + 17), 255};
    else if (palette == Palette::kBlackWhite)
      entries[i] = i == 0 ? RgbQuad{0, 0, 0, 255} : RgbQuad{255, 255, 255, 255};
  }
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      if (picture.IsIndexed()) {
        picture.SetPixelIndex(x, y, uint8_t((x * 3 + y * 7 + x * y) % entries.size()));
      } else {
        const uint8_t alpha = bpp == 32 ? uint8_t((x * 29 + y * 3) % 256) : 255;
        picture.SetPixelColor(x, y, RgbQuad{uint8_t(x * 7), uint8_t(y * 11), uint8_t((x + y) * 5), alpha});
      }
    }
  return picture;
}

// Colours (and indexes of indexed pictures) equal everywhere.
inline testing::AssertionResult SamePixels(const CPicture& want, const CPicture& got, int tolerance = 0) {
  if (got.GetWidth() != want.GetWidth() || got.GetHeight() != want.GetHeight())
    return testing::AssertionFailure() << "size " << got.GetWidth() << "x" << got.GetHeight();
  for (uint32_t y = 0; y < want.GetHeight(); ++y)
    for (uint32_t x = 0; x < want.GetWidth(); ++x) {
      const RgbQuad a = want.GetPixelColor(x, y), b = got.GetPixelColor(x, y);
      const int d = std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue),
                              std::abs(a.alpha - b.alpha)});
      if (d > tolerance)
        return testing::AssertionFailure()
               << "pixel " << x << "," << y << ": want " << int(a.red) << "," << int(a.green) << "," << int(a.blue)
               << "," << int(a.alpha) << " got " << int(b.red) << "," << int(b.green) << "," << int(b.blue) << ","
               << int(b.alpha);
      // Catches a wrong index whose entry happens to have the same colour. With a tolerance or
      // different depths, colour alone decides.
      if (tolerance == 0 && want.IsIndexed() && got.IsIndexed() && want.GetBpp() == got.GetBpp() &&
          want.GetPixelIndex(x, y) != got.GetPixelIndex(x, y))
        return testing::AssertionFailure() << "index at " << x << "," << y;
    }
  return testing::AssertionSuccess();
}

}  // namespace owncodec
