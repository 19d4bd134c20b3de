/*
 * Recolours, thresholds, filters and measures pictures. Changes that depend on one colour alone go
 * through ChangeColors, which edits the palette or the pixels; filters that look at neighbours
 * read a widened copy and write to a second one, so no pixel is computed from an already changed
 * one. The threshold functions and the measurements share GreyValues, a packed array of one grey
 * byte per pixel. New pixels are built in a separate picture and moved over the caller's as the
 * last step, so an early return leaves the caller's pixels as they were.
 */
#include "imaging/PictureColors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "imaging/IncreaseBpp.h"
#include "imaging/RowLoop.h"

namespace {

// The weights sum to 1000, so white gives exactly 255. The division cuts the fraction off: pure
// red gives 299 * 255 / 1000 = 76.
inline uint8_t Grey(uint8_t red, uint8_t green, uint8_t blue) {
  return uint8_t((299u * red + 587u * green + 114u * blue) / 1000u);
}
// Adding 0.5 before the cast makes it round: 99.6 becomes 100. The clamp keeps the cast within the
// range of a byte.
inline uint8_t Clamp255(float v) { return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); }
inline uint8_t Clamp255(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// Applies `change` to every colour: palette entries of indexed pictures, pixels otherwise.
template <typename Change>
bool ChangeColors(CPicture& picture, Change change) {
  if (!picture.IsValid()) return false;
  // Work is done on a copy because the row loop can stop halfway, which would leave some rows
  // changed and some not.
  CPicture result = picture;
  if (result.IsIndexed()) {
    // The pixel indices stay as they are, so the cost depends on the palette and not on the
    // picture size.
    for (RgbQuad& entry : result.Palette()) change(entry);
  } else {
    const size_t channels = result.GetBpp() / 8;
    const uint32_t width = result.GetWidth();
    auto row = [&](uint32_t y) {
      uint8_t* p = result.GetRow(y);
      for (uint32_t x = 0; x < width; ++x, p += channels) {
        // Pixels lie in memory as blue, green, red and then alpha. `change` sees the alpha, or 255
        // where there is none, but only the three colours are written back.
        RgbQuad c{p[0], p[1], p[2], channels == 4 ? p[3] : uint8_t(255)};
        change(c);
        p[0] = c.blue, p[1] = c.green, p[2] = c.red;
      }
    };
    if (!ForEachRow(result.GetHeight(), picture, row)) return false;
  }
  picture = std::move(result);
  return true;
}

// A 24 or 32 bpp copy of the picture's pixels.
bool TrueColourCopy(const CPicture& picture, CPicture& out) {
  out = picture;
  if (out.GetBpp() >= 24) return true;
  return IncreaseBpp(out, out.HasAlpha() ? 32 : 24);
}

// The mask holds one byte per pixel in rows of exactly the picture width. Without a mask every
// pixel counts as selected.
bool IsSelected(const CPicture& picture, uint32_t x, uint32_t y) {
  const uint8_t* mask = picture.SelectionMask();
  return mask == nullptr || mask[size_t(y) * picture.GetWidth() + x] != 0;
}

// Needs an indexed picture with at least two entries. The threshold functions rely on index 0
// being black and index 1 white.
void SetBlackWhite(CPicture& picture) {
  picture.Palette()[0] = RgbQuad{0, 0, 0, 255};
  picture.Palette()[1] = RgbQuad{255, 255, 255, 255};
}

std::vector<uint8_t> GreyValues(const CPicture& picture) {
  std::vector<uint8_t> grey(size_t(picture.GetWidth()) * picture.GetHeight());
  for (uint32_t y = 0; y < picture.GetHeight(); ++y)
    for (uint32_t x = 0; x < picture.GetWidth(); ++x) {
      // Reading through GetPixelColor resolves palette entries, so callers get the same kind of
      // grey for every depth.
      const RgbQuad c = picture.GetPixelColor(x, y);
      grey[size_t(y) * picture.GetWidth() + x] = Grey(c.red, c.green, c.blue);
    }
  return grey;
}

}  // namespace

bool NegativePicture(CPicture& picture) {
  return ChangeColors(picture, [](RgbQuad& c) {
    c.red = 255 - c.red, c.green = 255 - c.green, c.blue = 255 - c.blue;
  });
}

bool GrayScalePicture(CPicture& picture) {
  if (!picture.IsValid()) return false;
  CPicture result;
  // No palette is set in this function: the grey ramp has to be the one that Create gives an 8 bpp
  // picture, so that index and grey value are the same number.
  if (!result.Create(picture.GetWidth(), picture.GetHeight(), 8)) return false;
  result.SetType(picture.GetType());
  result.CopyResolution(picture);
  const std::vector<uint8_t> grey = GreyValues(picture);
  // Copied row by row because `grey` is packed, while the rows of a picture are reached through
  // GetRow.
  for (uint32_t y = 0; y < result.GetHeight(); ++y)
    std::memcpy(result.GetRow(y), grey.data() + size_t(y) * result.GetWidth(), result.GetWidth());
  picture = std::move(result);
  return true;
}

bool ThresholdPicture(CPicture& picture, uint8_t level) {
  if (!picture.IsValid()) return false;
  CPicture result;
  if (!result.Create(picture.GetWidth(), picture.GetHeight(), 1)) return false;
  result.SetType(picture.GetType());
  result.CopyResolution(picture);
  SetBlackWhite(result);
  const std::vector<uint8_t> grey = GreyValues(picture);
  // The level itself counts as white: with level 128, grey 127 gives index 0 and grey 128 gives
  // index 1. Level 0 makes the whole picture white.
  for (uint32_t y = 0; y < result.GetHeight(); ++y)
    for (uint32_t x = 0; x < result.GetWidth(); ++x)
      result.SetPixelIndex(x, y, grey[size_t(y) * result.GetWidth() + x] >= level ? 1 : 0);
  picture = std::move(result);
  return true;
}

bool ThresholdPreserve(CPicture& picture, uint8_t level, RgbQuad color) {
  if (!picture.IsValid()) return false;
  CPicture result;
  if (!TrueColourCopy(picture, result)) return false;
  for (uint32_t y = 0; y < result.GetHeight(); ++y)
    for (uint32_t x = 0; x < result.GetWidth(); ++x) {
      // Only the three colours come from `color`; a replaced pixel keeps its own alpha.
      const RgbQuad c = result.GetPixelColor(x, y);
      if (IsSelected(result, x, y) && Grey(c.red, c.green, c.blue) >= level)
        result.SetPixelColor(x, y, RgbQuad{color.blue, color.green, color.red, c.alpha});
    }
  picture = std::move(result);
  return true;
}

bool FilterPicture(CPicture& picture, const int32_t kernel[9], int32_t factor, int32_t offset) {
  // The factor is a divisor, so zero is refused.
  if (!picture.IsValid() || factor == 0) return false;
  CPicture source;
  if (!TrueColourCopy(picture, source)) return false;
  // `source` stays unchanged while rows are computed, since each row reads the rows above and
  // below it. Starting from a copy also leaves the alpha byte filled, as the loop writes the three
  // colours only.
  CPicture result = source;
  const size_t channels = source.GetBpp() / 8;
  const int32_t w = int32_t(source.GetWidth()), h = int32_t(source.GetHeight());
  auto row = [&](uint32_t y) {
    uint8_t* out = result.GetRow(y);
    for (int32_t x = 0; x < w; ++x)
      for (size_t c = 0; c < std::min<size_t>(channels, 3); ++c) {
        int32_t sum = 0;
        for (int j = -1; j <= 1; ++j) {
          // Past the border the nearest edge pixel is repeated: row -1 reads row 0 and row h reads
          // row h - 1.
          const uint8_t* line = source.GetRow(uint32_t(std::clamp(int32_t(y) + j, 0, h - 1)));
          // The kernel is stored row by row from the top left, so j = 0, i = 0 picks its centre,
          // kernel[4].
          for (int i = -1; i <= 1; ++i) sum += kernel[(j + 1) * 3 + i + 1] * line[size_t(std::clamp(x + i, 0, w - 1)) * channels + c];
        }
        // The integer division cuts toward zero before the offset is added: sum -5, factor 2 and
        // offset 128 give -2 + 128 = 126.
        out[size_t(x) * channels + c] = Clamp255(sum / factor + offset);
      }
  };
  if (!ForEachRow(uint32_t(h), picture, row)) return false;
  // The filter ran on a widened copy, so an 8 bpp grey picture has to be brought back to its
  // depth.
  if (picture.GetBpp() == 8 && picture.IsGrayScale()) {  // keep grey pictures grey and small
    if (!GrayScalePicture(result)) return false;
  }
  picture = std::move(result);
  return true;
}

bool LightPicture(CPicture& picture, int32_t brightness, int32_t contrast) {
  const float gain = (100.0f + float(contrast)) / 100.0f;
  uint8_t table[256];
  // A byte has 256 values, so the result of each is worked out once. With contrast 50 and
  // brightness 10, value 200 becomes 72 * 1.5 + 128 + 10 = 246; contrast -100 turns every value
  // into 128 plus the brightness.
  for (int v = 0; v < 256; ++v) table[v] = Clamp255((float(v) - 128.0f) * gain + 128.0f + float(brightness));
  return ChangeColors(picture, [&](RgbQuad& c) {
    c.red = table[c.red], c.green = table[c.green], c.blue = table[c.blue];
  });
}

bool SaturatePicture(CPicture& picture, int32_t amount, ColorSpace space) {
  const float gain = (100.0f + float(amount)) / 100.0f;
  if (space == ColorSpace::kYuv) {
    return ChangeColors(picture, [&](RgbQuad& c) {
      const float y = 0.299f * c.red + 0.587f * c.green + 0.114f * c.blue;
      // These are plain differences from the luma, without the usual YUV scale factors, so adding
      // them to y gives blue and red back directly.
      const float u = (c.blue - y) * gain, v = (c.red - y) * gain;
      c.red = Clamp255(y + v);
      c.blue = Clamp255(y + u);
      // Green is solved from the luma equation, so that luma is kept until clamping. With amount
      // -100 both differences are 0 and all three channels become y.
      c.green = Clamp255((y - 0.299f * (y + v) - 0.114f * (y + u)) / 0.587f);
    });
  }
  return ChangeColors(picture, [&](RgbQuad& c) {
    const float r = c.red / 255.0f, g = c.green / 255.0f, b = c.blue / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), l = (mx + mn) / 2;
    // A grey pixel has no hue and d would be 0, so it is left alone before the divisions below.
    if (mx == mn) return;
    const float d = mx - mn;
    float s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
    // The largest channel picks the part of the colour circle, counted in sixths. Adding 6 when
    // green is below blue keeps the hue from going negative.
    float hue = mx == r ? (g - b) / d + (g < b ? 6 : 0) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
    hue /= 6;
    // Without the clamp a large gain would push p and q outside 0 to 1 and shift the lightness.
    s = std::clamp(s * gain, 0.0f, 1.0f);
    // p and q are the smallest and largest channel at the new saturation. Colour (200, 100, 100)
    // with amount 50 goes from s = 0.476 to 0.714, which gives q = 0.882 and p = 0.294, that is
    // (225, 75, 75).
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    auto channel = [&](float t) {
      // A third added to or taken from the hue can leave 0 to 1, so it is wrapped round the
      // circle.
      t -= std::floor(t);
      if (t < 1.0f / 6) return p + (q - p) * 6 * t;
      if (t < 0.5f) return q;
      if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
      return p;
    };
    c.red = Clamp255(channel(hue + 1.0f / 3) * 255);
    c.green = Clamp255(channel(hue) * 255);
    c.blue = Clamp255(channel(hue - 1.0f / 3) * 255);
  });
}

bool NoisePicture(CPicture& picture, int32_t level) {
  if (!picture.IsValid()) return false;
  CPicture result;
  if (!TrueColourCopy(picture, result)) return false;
  const size_t channels = result.GetBpp() / 8;
  const uint32_t width = result.GetWidth();
  auto row = [&](uint32_t y) {
    // Each row has its own generator seeded from the row number, so the noise does not depend on
    // the order in which rows are run.
    std::minstd_rand random(y * 2654435761u + 1);
    // `level` must not be negative: the distribution needs a lower bound that is not above the
    // upper one.
    std::uniform_int_distribution<int32_t> noise(-level, level);
    uint8_t* p = result.GetRow(y);
    for (uint32_t x = 0; x < width; ++x, p += channels) {
      // One value serves all three channels, so the noise changes brightness and not hue, except
      // where a channel is clamped.
      const int32_t n = noise(random);
      for (size_t c = 0; c < 3; ++c) p[c] = Clamp255(int32_t(p[c]) + n);
    }
  };
  if (!ForEachRow(result.GetHeight(), picture, row)) return false;
  picture = std::move(result);
  return true;
}

bool MedianPicture(CPicture& picture, uint32_t size) {
  // An even size has no centre pixel; this test also refuses 0.
  if (!picture.IsValid() || size % 2 == 0) return false;
  CPicture source;
  if (!TrueColourCopy(picture, source)) return false;
  CPicture result = source;
  const size_t channels = source.GetBpp() / 8;
  const int32_t w = int32_t(source.GetWidth()), h = int32_t(source.GetHeight()), r = int32_t(size / 2);
  auto row = [&](uint32_t y) {
    // The window belongs to the row, so rows running at the same time do not share it.
    std::vector<uint8_t> window(size_t(size) * size);
    uint8_t* out = result.GetRow(y);
    for (int32_t x = 0; x < w; ++x)
      for (size_t c = 0; c < 3; ++c) {
        size_t n = 0;
        for (int32_t j = -r; j <= r; ++j) {
          const uint8_t* line = source.GetRow(uint32_t(std::clamp(int32_t(y) + j, 0, h - 1)));
          for (int32_t i = -r; i <= r; ++i) window[n++] = line[size_t(std::clamp(x + i, 0, w - 1)) * channels + c];
        }
        // Only the middle value is needed, so a full sort is avoided. For size 3 there are 9
        // values and index 4 is the median.
        std::nth_element(window.begin(), window.begin() + n / 2, window.begin() + n);
        out[size_t(x) * channels + c] = window[n / 2];
      }
  };
  if (!ForEachRow(uint32_t(h), picture, row)) return false;
  picture = std::move(result);
  return true;
}

bool RemoveRedEye(CPicture& picture, float strength) {
  if (!picture.IsValid()) return false;
  CPicture result;
  if (!TrueColourCopy(picture, result)) return false;
  PictureBox box = result.HasSelection() ? result.GetSelectionBox()
                                          : PictureBox{0, 0, int32_t(result.GetWidth()) - 1, int32_t(result.GetHeight()) - 1};
  // The box is inclusive on all sides. Cutting it to the picture keeps pixel access in range, and
  // a box wholly outside leaves the loops with nothing to do.
  box.left = std::max(box.left, 0), box.top = std::max(box.top, 0);
  box.right = std::min<int32_t>(box.right, int32_t(result.GetWidth()) - 1);
  box.bottom = std::min<int32_t>(box.bottom, int32_t(result.GetHeight()) - 1);
  for (int32_t y = box.top; y <= box.bottom; ++y)
    for (int32_t x = box.left; x <= box.right; ++x) {
      // The selection can have any shape inside its box, so the mask decides for each pixel.
      if (!IsSelected(result, uint32_t(x), uint32_t(y))) continue;
      RgbQuad c = result.GetPixelColor(uint32_t(x), uint32_t(y));
      const float others = (c.green + c.blue) / 2.0f;
      // With (200, 60, 40) the others average 50 and 200 is above 75, so strength 0.8 gives 200 -
      // 150 * 0.8 = 80. Strength 1 brings red down to the average.
      if (c.red > others * 1.5f) {
        c.red = Clamp255(c.red - (c.red - others) * strength);
        result.SetPixelColor(uint32_t(x), uint32_t(y), c);
      }
    }
  picture = std::move(result);
  return true;
}

bool AlphaStrip(CPicture& picture) {
  if (!picture.IsValid()) return false;
  if (picture.GetBpp() != 32) {  // palette alpha: make every entry opaque
    if (picture.IsIndexed())
      for (RgbQuad& entry : picture.Palette()) entry.alpha = 255;
    return true;
  }
  CPicture result;
  if (!result.Create(picture.GetWidth(), picture.GetHeight(), 24)) return false;
  result.SetType(picture.GetType());
  result.CopyResolution(picture);
  result.SetBackgroundColor(picture.GetBackgroundColor());
  const RgbQuad back = picture.GetBackgroundColor();
  for (uint32_t y = 0; y < picture.GetHeight(); ++y) {
    const uint8_t* in = picture.GetRow(y);
    uint8_t* out = result.GetRow(y);
    for (uint32_t x = 0; x < picture.GetWidth(); ++x, in += 4, out += 3) {
      const uint32_t a = in[3];
      // Adding 127 rounds the division. Alpha 255 gives the pixel back exactly and alpha 0 gives
      // the background; value 200 over 100 with alpha 128 gives 150.
      out[0] = uint8_t((in[0] * a + back.blue * (255 - a) + 127) / 255);
      out[1] = uint8_t((in[1] * a + back.green * (255 - a) + 127) / 255);
      out[2] = uint8_t((in[2] * a + back.red * (255 - a) + 127) / 255);
    }
  }
  picture = std::move(result);
  return true;
}

uint8_t OptimalThreshold(const CPicture& picture, const CPicture* mask) {
  const std::vector<uint8_t> grey = GreyValues(picture);
  std::vector<uint8_t> weights;
  // A mask of another size is ignored, and then every pixel has weight 1.
  if (mask != nullptr && mask->GetWidth() == picture.GetWidth() && mask->GetHeight() == picture.GetHeight())
    weights = GreyValues(*mask);
  double histogram[256] = {};
  // The weight is the mask's grey value, so a lighter mask pixel counts for more than a darker
  // one.
  for (size_t i = 0; i < grey.size(); ++i) histogram[grey[i]] += weights.empty() ? 1.0 : weights[i];
  double total = 0, sum = 0;
  for (int v = 0; v < 256; ++v) total += histogram[v], sum += v * histogram[v];
  double below = 0, sumBelow = 0, best = -1;
  // This stays the answer when no cut has pixels on both sides, as in a picture of a single grey.
  int level = 128;
  for (int v = 0; v < 256; ++v) {
    below += histogram[v];
    sumBelow += v * histogram[v];
    const double above = total - below;
    if (below == 0 || above == 0) continue;
    const double m0 = sumBelow / below, m1 = (sum - sumBelow) / above;
    // This is the variance between the two groups, scaled by the constant total squared, which
    // does not move the maximum.
    const double between = below * above * (m0 - m1) * (m0 - m1);
    // Value v belongs to the dark side and callers test grey >= level, hence v + 1. With half the
    // pixels at 50 and half at 200 the result is 51, as later equal cuts do not replace the first.
    if (between > best) best = between, level = v + 1;
  }
  return uint8_t(std::min(level, 255));
}

float MeanLightness(const CPicture& picture) {
  if (!picture.IsValid()) return 0;
  const std::vector<uint8_t> grey = GreyValues(picture);
  double sum = 0;
  for (uint8_t g : grey) sum += g;
  return float(sum / double(grey.size()));
}

bool AdaptiveThreshold(CPicture& picture, const CPicture* contrastMask, float balance) {
  if (!picture.IsValid()) return false;
  const uint32_t w = picture.GetWidth(), h = picture.GetHeight();
  const std::vector<uint8_t> grey = GreyValues(picture);
  std::vector<uint8_t> contrast;
  if (contrastMask != nullptr && contrastMask->GetWidth() == w && contrastMask->GetHeight() == h)
    contrast = GreyValues(*contrastMask);
  const float global = OptimalThreshold(picture, contrastMask);
  // Summed-area table for the local means.
  std::vector<uint64_t> area(size_t(w + 1) * (h + 1), 0);
  // Entry (x + 1, y + 1) holds the sum of all greys from the top left corner to (x, y). The extra
  // zero row and column spare the first pixels a special case.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      area[size_t(y + 1) * (w + 1) + x + 1] = grey[size_t(y) * w + x] + area[size_t(y) * (w + 1) + x + 1] +
                                              area[size_t(y + 1) * (w + 1) + x] - area[size_t(y) * (w + 1) + x];
  CPicture result;
  if (!result.Create(w, h, 1)) return false;
  result.SetType(picture.GetType());
  result.CopyResolution(picture);
  SetBlackWhite(result);
  constexpr int32_t kRadius = 7;
  for (uint32_t y = 0; y < h; ++y) {
    if (ControlOf(picture).GetEscape()) return false;
    // y0 is inside the window and y1 is just past it. At the border the window is cut, not
    // shifted: row 0 uses rows 0 to 7.
    const uint32_t y0 = uint32_t(std::max<int32_t>(0, int32_t(y) - kRadius)), y1 = std::min(h, y + kRadius + 1);
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t x0 = uint32_t(std::max<int32_t>(0, int32_t(x) - kRadius)), x1 = std::min(w, x + kRadius + 1);
      // Four lookups give the window sum whatever the radius. The unsigned steps may wrap below
      // zero on the way, but the last addition brings the right sum back.
      const uint64_t s = area[size_t(y1) * (w + 1) + x1] - area[size_t(y0) * (w + 1) + x1] -
                         area[size_t(y1) * (w + 1) + x0] + area[size_t(y0) * (w + 1) + x0];
      // Divides by the pixels really covered, 225 inside the picture but only 64 in a corner.
      const float local = float(s) / float((x1 - x0) * (y1 - y0));
      // With balance 0.25, a global level of 120 and a local mean of 80 the level is 30 + 60 = 90.
      float level = balance * global + (1 - balance) * local;
      if (!contrast.empty() && contrast[size_t(y) * w + x] == 0) level = global;
      result.SetPixelIndex(x, y, grey[size_t(y) * w + x] >= level ? 1 : 0);
    }
  }
  picture = std::move(result);
  return true;
}
