// Photo-like JPEG pictures for the benchmarks: smooth gradients with some grain, so the JPEG carries real
// detail.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace bench {

// The 4:3 picture of about this many megapixels.
struct PhotoSize {
  uint32_t width, height;
};
inline PhotoSize PhotoSizeOf(double megapixels) {
  const auto width = uint32_t(std::sqrt(megapixels * 1e6 * 4 / 3));
  return {width, width * 3 / 4};
}

inline std::vector<uint8_t> MakePhoto(uint32_t width, uint32_t height, unsigned seed) {
  CPicture picture;
  if (!picture.Create(width, height, 24)) return {};
  uint32_t noise = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = picture.GetRow(y);
    for (uint32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int grain = int((noise >> 16) & 15) - 8;
      const double fx = double(x) / width, fy = double(y) / height;
      row[x * 3 + 0] = uint8_t(std::clamp(int(255 * fx) + grain, 0, 255));
      row[x * 3 + 1] = uint8_t(std::clamp(int(128 + 120 * std::sin(fx * 9 + fy * 5 + seed)) + grain, 0, 255));
      row[x * 3 + 2] = uint8_t(std::clamp(int(255 * fy) + grain, 0, 255));
    }
  }
  std::vector<uint8_t> jpeg;
  EncodePicture(picture, kFormatJpeg, jpeg);
  return jpeg;
}

}  // namespace bench
