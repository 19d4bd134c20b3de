/*
 * Paints the part of the client area that a canvas covers: first the background at every canvas
 * pixel, then the picture over it where the layout places it. The client-to-picture mapping is
 * worked out once per column and once per row, so the pixel loops only look up indices. Unsmoothed
 * 24-bit pictures are copied directly. Other pictures fetch a colour, mix it from four neighbours
 * when smoothing is on, and blend it by its alpha over what the background pass left in the
 * canvas, so that pass has to come first.
 */
#include "pictures/view/PictureViewRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kHatchColor = 0xBFBFBF;

struct Rgba {
  uint32_t r = 0, g = 0, b = 0, a = 255;
};

// Direct-colour rows store blue, green, red (and alpha) in that byte order, so the first and third
// bytes are swapped here. At 8 bits the row byte is itself the palette index; other depths leave
// the unpacking to GetPixelIndex.
Rgba Fetch(const CPicture& picture, const std::vector<Rgba>& palette, uint32_t x, uint32_t y) {
  const uint8_t* row = picture.GetRow(y);
  switch (picture.GetBpp()) {
    case 24: {
      const uint8_t* p = row + size_t(x) * 3;
      return {p[2], p[1], p[0], 255};
    }
    case 32: {
      const uint8_t* p = row + size_t(x) * 4;
      return {p[2], p[1], p[0], p[3]};
    }
    case 8: return palette[row[x]];
    default: return palette[picture.GetPixelIndex(x, y)];
  }
}

// Adding 127 before dividing by 255 rounds to the nearest value instead of cutting down. For
// example, 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150.
uint32_t Blend(const Rgba& c, uint32_t behind) {
  if (c.a == 255) return c.r << 16 | c.g << 8 | c.b;
  const uint32_t a = c.a, na = 255 - c.a;
  const uint32_t r = (c.r * a + ((behind >> 16) & 255) * na + 127) / 255;
  const uint32_t g = (c.g * a + ((behind >> 8) & 255) * na + 127) / 255;
  const uint32_t b = (c.b * a + (behind & 255) * na + 127) / 255;
  return r << 16 | g << 8 | b;
}

// The difference is taken in double because the channels are unsigned and b - a would wrap when b
// is smaller. From 200 to 100 at t = 0.25 the result is 175.5 with the rounding half, cut to 175.
Rgba Mix(const Rgba& p, const Rgba& q, double t) {
  auto mix = [t](uint32_t a, uint32_t b) { return uint32_t(a + (double(b) - double(a)) * t + 0.5); };
  return {mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b), mix(p.a, q.a)};
}

// For each canvas column (or row), the picture column (row) it shows; -1 off the picture.
struct Sample {
  int32_t index = -1;  // nearest, or the first of the two for smoothing
  int32_t next = -1;
  double t = 0;
};

// Returns one entry per client coordinate in [from, to); `map` turns a client coordinate into a
// picture coordinate along the same axis. An entry that falls off the picture keeps index -1, and
// the drawing loops then leave the background showing.
template <typename Map>
std::vector<Sample> Samples(int64_t from, int64_t to, uint32_t size, bool smooth, Map map) {
  std::vector<Sample> samples(size_t(std::max<int64_t>(0, to - from)));
  for (int64_t c = from; c < to; ++c) {
    Sample& s = samples[size_t(c - from)];
    const double v = std::floor(map(double(c)));
    // Coverage is decided before smoothing and in the same way with or without it, so smoothing
    // changes colours but never the picture's outline.
    if (v < 0 || v >= size) continue;
    s.index = int32_t(v);
    if (smooth) {
      // Picture pixel centres lie at half coordinates, hence the sample at c + 0.5 and the shift
      // back by 0.5. At zoom 4 without an offset, c = 9 maps to 2.375 and becomes 1.875: index 1,
      // next 2, t 0.875. The clamp makes the border pixels blend with themselves instead of
      // reaching outside.
      const double centre = std::clamp(map(c + 0.5) - 0.5, 0.0, double(size - 1));
      s.index = int32_t(std::floor(centre));
      s.next = std::min<int32_t>(s.index + 1, int32_t(size - 1));
      s.t = centre - s.index;
    }
  }
  return samples;
}

}  // namespace

ViewBackground ViewBackground::FromOptions(const PictureOptions& options, uint32_t windowColor) {
  ViewBackground background;
  background.window = windowColor;
  const uint32_t ref = options.backgroundColor;
  // Swaps the red and blue ends, since the canvas colours are 0xRRGGBB: 0x00FF8000 becomes
  // 0x0080FF.
  background.color = (ref & 0xFF) << 16 | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
  background.hatch = options.backgroundHatch;
  background.kind = options.backgroundType == 0 ? kSolid : options.backgroundType == 1 ? kHatch : kNone;
  return background;
}

uint32_t ViewBackground::At(int64_t canvasX, int64_t canvasY) const {
  if (kind == kSolid) return color;
  if (kind == kNone) return window;
  // The pattern repeats every 8 pixels; the mask also keeps negative coordinates in step, as -1 &
  // 7 is 7.
  const int64_t u = canvasX & 7, v = canvasY & 7;
  bool line = false;
  switch (hatch) {
    case 0: line = v == 3; break;
    case 1: line = u == 3; break;
    case 2: line = u == v; break;
    case 3: line = u == 7 - v; break;
    case 4: line = u == 3 || v == 3; break;
    default: line = u == v || u == 7 - v; break;
  }
  return line ? kHatchColor : window;
}

void RenderPictureView(const CPicture* picture, const PictureViewLayout& layout, const ViewBackground& background,
                       bool smooth, ViewCanvas& canvas) {
  const ClientRect& area = canvas.area;
  const int64_t width = canvas.Width();
  for (int64_t y = area.top; y < area.bottom; ++y) {
    uint8_t* out = canvas.rgb.data() + size_t((y - area.top) * width * 3);
    for (int64_t x = area.left; x < area.right; ++x, out += 3) {
      // Adding the scroll position turns the client point into a canvas point.
      const uint32_t c = background.At(x + layout.scrollX, y + layout.scrollY);
      out[0] = uint8_t(c >> 16), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c);
    }
  }
  // The sample indices below are bounded by the layout's picture size, so a picture of another
  // size could be read outside its rows. In that case only the background is drawn.
  if (!picture || !picture->IsValid() || picture->GetWidth() != layout.width ||
      picture->GetHeight() != layout.height)
    return;

  const ClientRect place = layout.PictureRect();
  const int64_t left = std::max(area.left, place.left), right = std::min(area.right, place.right);
  const int64_t top = std::max(area.top, place.top), bottom = std::min(area.bottom, place.bottom);
  if (left >= right || top >= bottom) return;
  // Each axis is mapped with the other coordinate held at 0, which relies on ClientToPicture
  // treating x and y independently.
  const std::vector<Sample> columns = Samples(left, right, layout.width, smooth,
                                              [&](double x) { return layout.ClientToPicture(x, 0).x; });
  const std::vector<Sample> rows = Samples(top, bottom, layout.height, smooth,
                                           [&](double y) { return layout.ClientToPicture(0, y).y; });
  std::vector<Rgba> palette;
  for (const RgbQuad& q : picture->Palette()) palette.push_back({q.red, q.green, q.blue, q.alpha});
  const bool opaque24 = picture->GetBpp() == 24 && !smooth;

  for (int64_t y = top; y < bottom; ++y) {
    const Sample& row = rows[size_t(y - top)];
    if (row.index < 0) continue;
    // The offset counts from the canvas's own corner, not the client's. With a canvas 50 wide, one
    // row down and two columns in is (50 + 2) * 3 = 156 bytes.
    uint8_t* out = canvas.rgb.data() + size_t(((y - area.top) * width + (left - area.left)) * 3);
    if (opaque24) {
      const uint8_t* source = picture->GetRow(uint32_t(row.index));
      for (const Sample& column : columns) {
        if (column.index >= 0) {
          const uint8_t* p = source + size_t(column.index) * 3;
          out[0] = p[2], out[1] = p[1], out[2] = p[0];
        }
        out += 3;
      }
      continue;
    }
    for (int64_t x = left; x < right; ++x, out += 3) {
      const Sample& column = columns[size_t(x - left)];
      if (column.index < 0) continue;
      Rgba c = Fetch(*picture, palette, uint32_t(column.index), uint32_t(row.index));
      if (smooth) {
        const Rgba right1 = Fetch(*picture, palette, uint32_t(column.next), uint32_t(row.index));
        const Rgba below = Fetch(*picture, palette, uint32_t(column.index), uint32_t(row.next));
        const Rgba belowRight = Fetch(*picture, palette, uint32_t(column.next), uint32_t(row.next));
        // Mixes along x within the upper and the lower row first, then between the two results
        // along y.
        c = Mix(Mix(c, right1, column.t), Mix(below, belowRight, column.t), row.t);
      }
      const uint32_t behind = uint32_t(out[0]) << 16 | uint32_t(out[1]) << 8 | out[2];
      const uint32_t mixed = Blend(c, behind);
      out[0] = uint8_t(mixed >> 16), out[1] = uint8_t(mixed >> 8), out[2] = uint8_t(mixed);
    }
  }
}
