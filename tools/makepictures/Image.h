// RGBA pictures in memory and the few pixel operations the picture maker needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

inline bool operator==(Rgba x, Rgba y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // top row first, straight (not premultiplied) alpha

  Image() = default;
  Image(int w, int h, Rgba fill = {}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  Rgba& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Draws src over dst with its top-left corner at (x, y); parts outside dst are clipped.
void BlendOver(Image& dst, const Image& src, int x, int y);
// Resamples to exactly w x h: area averaging when shrinking, bicubic interpolation when enlarging.
Image Resize(const Image& src, int w, int h);
Image Crop(const Image& src, int x, int y, int w, int h);
// Fits src into a w x h frame, keeping its aspect ratio, centred on a transparent background.
Image FitCentred(const Image& src, int w, int h);
// Scales the alpha of every pixel, for disabled or faded looks.
void FadeAlpha(Image& img, float factor);
