/*
 * Resamples, crops and layers straight-alpha pictures. Resize chooses between Shrink and Enlarge,
 * or chains them when one side grows and the other shrinks, and both gather weighted source pixels
 * in an Accum. FitCentred builds on Resize and BlendOver to place a scaled picture in a frame. The
 * resampling and cropping functions return new pictures, while BlendOver and FadeAlpha change the
 * one passed in.
 */
#include "tools/makepictures/Image.h"

#include <algorithm>
#include <cmath>

namespace {

// Colour is weighted by alpha, so the hidden colour of clear pixels does not darken edges: opaque
// red and clear black at weight 1 each give r = 255 / 1 and alpha 1 / 2 * 255, rounded to 128, not
// a half-dark red.
struct Accum {
  double r = 0, g = 0, b = 0, a = 0;
  void Add(Rgba p, double w) {
    double pa = p.a / 255.0 * w;
    r += p.r * pa;
    g += p.g * pa;
    b += p.b * pa;
    a += pa;
  }
  Rgba Result(double totalWeight) const {
    if (a <= 1e-9 || totalWeight <= 0) return {};
    // The negative weights from Cubic can push a value below 0 or above 255, which would wrap in
    // the cast.
    auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return {clamp(r / a), clamp(g / a), clamp(b / a), clamp(a / totalWeight * 255.0)};
  }
};

// Premultiplied-alpha area average over the source rectangle covered by one destination pixel.
Image Shrink(const Image& src, int w, int h) {
  Image out(w, h);
  double sx = static_cast<double>(src.width) / w, sy = static_cast<double>(src.height) / h;
  for (int y = 0; y < h; ++y) {
    double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < w; ++x) {
      double x0 = x * sx, x1 = (x + 1) * sx;
      Accum acc;
      double total = 0;
      for (int iy = static_cast<int>(y0); iy < std::min(src.height, static_cast<int>(std::ceil(y1))); ++iy) {
        // Going from 3 rows to 2, sy is 1.5, so output row 0 takes source row 0 at weight 1 and
        // row 1 at weight 0.5.
        double wy = std::min<double>(iy + 1, y1) - std::max<double>(iy, y0);
        for (int ix = static_cast<int>(x0); ix < std::min(src.width, static_cast<int>(std::ceil(x1))); ++ix) {
          double wx = std::min<double>(ix + 1, x1) - std::max<double>(ix, x0);
          acc.Add(src.At(ix, iy), wx * wy);
          total += wx * wy;
        }
      }
      out.At(x, y) = acc.Result(total);
    }
  }
  return out;
}

double Cubic(double t) {
  // Catmull-Rom keeps edges firm, which suits icon art.
  t = std::fabs(t);
  if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
  if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
  return 0;
}

Image Enlarge(const Image& src, int w, int h) {
  Image out(w, h);
  double sx = static_cast<double>(src.width) / w, sy = static_cast<double>(src.height) / h;
  for (int y = 0; y < h; ++y) {
    double fy = (y + 0.5) * sy - 0.5;
    // This needs floor, not a plain cast: going from 2 rows to 4, row 0 maps to -0.25 and must
    // start from -1, where a cast would give 0.
    int iy = static_cast<int>(std::floor(fy));
    for (int x = 0; x < w; ++x) {
      double fx = (x + 0.5) * sx - 0.5;
      int ix = static_cast<int>(std::floor(fx));
      Accum acc;
      double total = 0;
      for (int j = -1; j <= 2; ++j) {
        double wy = Cubic(fy - (iy + j));
        int py = std::clamp(iy + j, 0, src.height - 1);
        for (int i = -1; i <= 2; ++i) {
          double wgt = wy * Cubic(fx - (ix + i));
          int px = std::clamp(ix + i, 0, src.width - 1);
          acc.Add(src.At(px, py), wgt);
          total += wgt;
        }
      }
      out.At(x, y) = acc.Result(total);
    }
  }
  return out;
}

}  // namespace

void BlendOver(Image& dst, const Image& src, int x, int y) {
  for (int sy = 0; sy < src.height; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= dst.height) continue;
    for (int sx = 0; sx < src.width; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= dst.width) continue;
      Rgba s = src.At(sx, sy);
      if (s.a == 0) continue;
      Rgba& d = dst.At(dx, dy);
      double sa = s.a / 255.0, da = d.a / 255.0;
      // Not zero, since s.a is at least 1 here, so mix can divide by it.
      double oa = sa + da * (1 - sa);
      auto mix = [&](uint8_t sc, uint8_t dc) {
        return static_cast<uint8_t>(std::lround((sc * sa + dc * da * (1 - sa)) / oa));
      };
      d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), static_cast<uint8_t>(std::lround(oa * 255))};
    }
  }
}

Image Resize(const Image& src, int w, int h) {
  if (src.Empty() || w <= 0 || h <= 0) return Image(std::max(w, 0), std::max(h, 0));
  if (w == src.width && h == src.height) return src;
  if (w <= src.width && h <= src.height) return Shrink(src, w, h);
  if (w >= src.width && h >= src.height) return Enlarge(src, w, h);
  // One side grows and the other shrinks: 16 x 16 to 32 x 8 goes through 32 x 16.
  return Shrink(Enlarge(src, std::max(w, src.width), std::max(h, src.height)), w, h);
}

Image Crop(const Image& src, int x, int y, int w, int h) {
  Image out(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (x + i >= 0 && x + i < src.width && y + j >= 0 && y + j < src.height) out.At(i, j) = src.At(x + i, y + j);
  return out;
}

Image FitCentred(const Image& src, int w, int h) {
  Image out(w, h);
  if (src.Empty()) return out;
  double scale = std::min(static_cast<double>(w) / src.width, static_cast<double>(h) / src.height);
  // A 100 x 2 strip fitted into 16 x 16 would round to 0 rows; it keeps 1.
  int sw = std::max(1, static_cast<int>(std::lround(src.width * scale)));
  int sh = std::max(1, static_cast<int>(std::lround(src.height * scale)));
  BlendOver(out, Resize(src, sw, sh), (w - sw) / 2, (h - sh) / 2);
  return out;
}

void FadeAlpha(Image& img, float factor) {
  for (Rgba& p : img.pixels) p.a = static_cast<uint8_t>(std::clamp(std::lround(p.a * factor), 0L, 255L));
}
