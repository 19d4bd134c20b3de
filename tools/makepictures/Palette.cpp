/*
 * Builds the two colour tables once and reduces RGBA art to indexes into a table. Both reductions
 * pick colours through NearestColour, which skips the reserved indexes, and give pixels of alpha 0
 * the transparent index. QuantizeClean judges a pixel by itself and its four neighbours, whereas
 * Quantize carries the rounding error on to pixels not yet visited and so depends on its
 * left-to-right, top-down order.
 */
#include "tools/makepictures/Palette.h"

#include <algorithm>
#include <cmath>

const Palette& StandardPalette16() {
  // The order matters as much as the colours, since picture files store positions in this table.
  // The alpha of 0 plays no part in matching.
  static const Palette p = {
      {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},   {0, 0, 128, 0},   {128, 0, 128, 0},
      {0, 128, 128, 0},   {192, 192, 192, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
      {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
  };
  return p;
}

const Palette& Palette256() {
  static const Palette p = [] {
    Palette out = StandardPalette16();
    // Steps (r, g, b) of the cube land at 16 + 36r + 6g + b, so (1, 2, 3) is index 67. The cube
    // ends at 231, which leaves 24 places for the greys.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          out.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51), 0});
    // 10 to 240 in steps of 10: the list canvas colour RGB(240, 240, 240) is exact, so thumbnails keep a calm
    // background.
    for (int i = 1; out.size() < 256; ++i) {
      uint8_t v = static_cast<uint8_t>(i * 10);
      out.push_back({v, v, v, 0});
    }
    return out;
  }();
  return p;
}

namespace {

// The nearest colour not reserved, weighted by the eye's sensitivity so greens and greys keep their brightness.
class NearestColour {
public:
  // Keeps a reference, so the palette must outlive this object. At least one index must stay
  // unreserved, because the search starts from m_allowed.front().
  NearestColour(const Palette& palette, const std::vector<uint8_t>& reserved) : m_palette(palette) {
    for (size_t i = 0; i < palette.size(); ++i)
      if (std::find(reserved.begin(), reserved.end(), i) == reserved.end()) m_allowed.push_back(static_cast<uint8_t>(i));
  }
  uint8_t operator()(float r, float g, float b) const {
    uint8_t best = m_allowed.front();
    float bestD = 1e30f;
    for (uint8_t i : m_allowed) {
      float dr = r - m_palette[i].r, dg = g - m_palette[i].g, db = b - m_palette[i].b;
      float d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      // On a tie the lower index stays, so black in the 256 colours gives 0 and not its twin at
      // 16.
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return best;
  }

private:
  const Palette& m_palette;
  std::vector<uint8_t> m_allowed;
};

}  // namespace

std::vector<uint8_t> QuantizeClean(const Image& img, const Palette& palette, uint8_t transparentIndex,
                                   const std::vector<uint8_t>& reserved) {
  const NearestColour nearest(palette, reserved);
  int w = img.width, h = img.height;
  auto clear = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h || img.At(x, y).a == 0; };
  std::vector<uint8_t> out(static_cast<size_t>(w) * h, transparentIndex);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgba& p = img.At(x, y);
      if (p.a == 0) continue;
      // Outline pixels are matched darker: the art's dark rim and its fill would often meet in one palette
      // colour and the shape would melt into a blot.
      bool rim = clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1);
      float k = rim ? 0.6f : 1.0f;
      out[static_cast<size_t>(y) * w + x] = nearest(p.r * k, p.g * k, p.b * k);
    }
  return out;
}

std::vector<uint8_t> Quantize(const Image& img, const Palette& palette, uint8_t transparentIndex,
                              const std::vector<uint8_t>& reserved, float diffusion) {
  const NearestColour nearest(palette, reserved);
  int w = img.width, h = img.height;
  std::vector<float> err(static_cast<size_t>(w + 2) * 2 * 3, 0.0f);
  auto errAt = [&](int row, int x) { return &err[(static_cast<size_t>(row & 1) * (w + 2) + x + 1) * 3]; };
  std::vector<uint8_t> out(static_cast<size_t>(w) * h, transparentIndex);
  for (int y = 0; y < h; ++y) {
    // Two rows of error share the buffer, chosen by the lowest bit of the row number. The next
    // row's slot still holds the errors of row y - 1 and must be emptied before this row spreads
    // into it.
    for (int x = -1; x <= w; ++x) std::fill(errAt(y + 1, x), errAt(y + 1, x) + 3, 0.0f);
    for (int x = 0; x < w; ++x) {
      const Rgba& p = img.At(x, y);
      if (p.a == 0) continue;
      float* e = errAt(y, x);
      float r = std::clamp(p.r + e[0], 0.0f, 255.0f), g = std::clamp(p.g + e[1], 0.0f, 255.0f),
            b = std::clamp(p.b + e[2], 0.0f, 255.0f);
      uint8_t idx = nearest(r, g, b);
      out[static_cast<size_t>(y) * w + x] = idx;
      // A miss of 16 at diffusion 0.85 passes on 13.6, of which 5.95 goes to the right; the other
      // 2.4 is dropped.
      float q[3] = {(r - palette[idx].r) * diffusion, (g - palette[idx].g) * diffusion, (b - palette[idx].b) * diffusion};
      // Floyd-Steinberg weights; error never flows into transparent pixels.
      auto spread = [&](int row, int xx, float k) {
        if (xx < 0 || xx >= w || row >= h || img.At(xx, row).a == 0) return;
        float* t = errAt(row, xx);
        for (int c = 0; c < 3; ++c) t[c] += q[c] * k;
      };
      spread(y, x + 1, 7 / 16.0f);
      spread(y + 1, x - 1, 3 / 16.0f);
      spread(y + 1, x, 5 / 16.0f);
      spread(y + 1, x + 1, 1 / 16.0f);
    }
  }
  return out;
}
