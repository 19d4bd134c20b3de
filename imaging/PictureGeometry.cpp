/*
 * Mirrors, turns, resizes and crops pictures. Operations that only move pixels use CopyPixel,
 * mostly through Remap, and keep the depth and palette. Those that mix pixels take a 24 or 32 bpp
 * source from TrueColour and weigh its pixels, with a kernel from KernelOf, a box average or a
 * bilinear blend. Both kinds work backwards, from a target position to its source, and build a new
 * picture with CreateLike that is then moved over the caller's. Remap and RotatePicture hand the
 * frame list on; the other paths do not.
 */
#include "imaging/PictureGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/IncreaseBpp.h"
#include "imaging/RowLoop.h"

namespace {

// A picture of the same format and settings as `source`, without selection and frames.
bool CreateLike(const CPicture& source, uint32_t width, uint32_t height, uint32_t bpp, CPicture& out) {
  if (!out.Create(width, height, bpp)) return false;
  if (out.IsIndexed() && source.IsIndexed()) out.Palette() = source.Palette();
  out.SetType(source.GetType());
  out.CopyResolution(source);
  out.SetTransparentIndex(source.GetTransparentIndex());
  out.SetBackgroundColor(source.GetBackgroundColor());
  return true;
}

// Copies pixel (sx, sy) of `in` to (dx, dy) of `out`, both of the same format.
inline void CopyPixel(const CPicture& in, uint32_t sx, uint32_t sy, CPicture& out, uint32_t dx, uint32_t dy) {
  const uint32_t bpp = in.GetBpp();
  // From 8 bpp up a pixel is whole bytes and can be copied as such. Smaller pixels share a byte
  // with their neighbours and need the index functions. Indices stay valid because both pictures
  // have the same palette.
  if (bpp >= 8) {
    const size_t bytes = bpp / 8;
    std::memcpy(out.GetRow(dy) + dx * bytes, in.GetRow(sy) + sx * bytes, bytes);
  } else {
    out.SetPixelIndex(dx, dy, in.GetPixelIndex(sx, sy));
  }
}

// Moves every pixel through `map` (target -> source) into a new picture of the given size.
template <typename Map>
bool Remap(CPicture& picture, uint32_t width, uint32_t height, Map map) {
  CPicture result;
  if (!CreateLike(picture, width, height, picture.GetBpp(), result)) return false;
  auto row = [&](uint32_t y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Asking for the source of every target pixel leaves no holes, even when the picture is
      // enlarged.
      const auto [sx, sy] = map(x, y);
      CopyPixel(picture, sx, sy, result, x, y);
    }
  };
  // Packed pixels share bytes within a row only, so rows may run in parallel in every format.
  if (!ForEachRow(height, picture, row)) return false;
  if (picture.HasSelection() && result.SelectionCreate()) {
    const uint8_t* in = picture.SelectionMask();
    uint8_t* out = result.SelectionMask();
    // The box starts inside out, so the first selected pixel sets all four sides. If `right` is
    // still -1 afterwards, nothing was selected.
    PictureBox box{int32_t(width), int32_t(height), -1, -1};
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const auto [sx, sy] = map(x, y);
        const uint8_t v = in[size_t(sy) * picture.GetWidth() + sx];
        out[size_t(y) * width + x] = v;
        if (v != 0) {
          box.left = std::min<int32_t>(box.left, x), box.right = std::max<int32_t>(box.right, x);
          box.top = std::min<int32_t>(box.top, y), box.bottom = std::max<int32_t>(box.bottom, y);
        }
      }
    result.SetSelectionBox(box.right < 0 ? PictureBox{} : box);
  }
  // Frames are moved only once the row loop has succeeded; taken earlier, they would be lost from
  // the picture on a stop.
  result.Frames() = std::move(picture.Frames());
  result.SetCurrentFrame(picture.GetCurrentFrame());
  result.SetFrameDelay(picture.GetFrameDelay());
  picture = std::move(result);
  return true;
}

// `support` is the distance from the centre, in source pixels, beyond which the weight is zero. A
// null `weight` stands for nearest-neighbour sampling.
struct Kernel {
  float support;
  float (*weight)(float);
};

// Gives linear interpolation: a position 0.25 past a pixel takes 0.75 of it and 0.25 of the next
// one.
float Triangle(float x) { x = std::fabs(x); return x < 1 ? 1 - x : 0; }
// The weights at distances 0 and 1 are 4/6 and 1/6, so even a position exactly on a pixel mixes in
// its neighbours and the result is smooth but blurred.
float BSpline(float x) {
  x = std::fabs(x);
  if (x < 1) return (4 + x * x * (3 * x - 6)) / 6;
  if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
  return 0;
}
// Keys cubic with a = -1: the sharper of the two cubics.
float CubicHard(float x) {
  x = std::fabs(x);
  // The weight is 1 at distance 0 and 0 at distance 1, so a position exactly on a pixel keeps its
  // value. Between 1 and 2 it is negative, -0.125 at 1.5, so sums can leave 0 to 255 and callers
  // clamp them.
  constexpr float a = -1.0f;
  if (x < 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
  if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
  return 0;
}
// Mitchell-Netravali, B = C = 1/3: the softer cubic.
float CubicSoft(float x) {
  x = std::fabs(x);
  // At distance 0 the weight is 8/9 and at distance 1 it is 1/18, so some blur remains even on
  // exact positions.
  constexpr float b = 1.0f / 3, c = 1.0f / 3;
  if (x < 1) return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
  if (x < 2) return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
  return 0;
}
float Lanczos3(float x) {
  x = std::fabs(x);
  // The formula below would be 0 / 0 at the centre, where its limit is 1.
  if (x < 1e-6f) return 1;
  if (x >= 3) return 0;
  const float px = float(M_PI) * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}
// An S-shaped curve over the same two pixels as Triangle: at 0.25 it gives 0.84 instead of 0.75,
// which keeps values closer to the nearer pixel.
float Hermite(float x) { x = std::fabs(x); return x < 1 ? (2 * x - 3) * x * x + 1 : 0; }

// kNearest is not handled here and would get Triangle, so callers deal with it first.
Kernel KernelOf(Interpolation method) {
  switch (method) {
    case Interpolation::kBSpline: return {2, BSpline};
    case Interpolation::kBicubic: return {2, CubicHard};
    case Interpolation::kBicubic2: return {2, CubicSoft};
    case Interpolation::kLanczos: return {3, Lanczos3};
    case Interpolation::kHermite: return {1, Hermite};
    default: return {1, Triangle};
  }
}

// The 24 or 32 bpp picture to sample from: the picture itself when it is one (a copy of a large picture
// takes long and Escape cannot stop it), else a widened copy in `widened`. Null when it cannot be had.
const CPicture* TrueColour(const CPicture& picture, bool wantAlpha, CPicture& widened) {
  const uint32_t bpp = (wantAlpha || picture.HasAlpha()) ? 32 : 24;
  // The pointer refers to the caller's own picture, so that picture must not be replaced until
  // sampling is done.
  if (picture.GetBpp() == bpp) return &picture;
  if (picture.GetBpp() == 32) return nullptr;  // never narrower
  widened = picture;
  // Only pixels are sampled, so the selection and frames are dropped before the widening.
  widened.SelectionDelete();
  widened.Frames().clear();
  return IncreaseBpp(widened, bpp) ? &widened : nullptr;
}

int32_t MapCoordinate(int32_t v, int32_t size, Overflow overflow) {
  if (v >= 0 && v < size) return v;
  switch (overflow) {
    // The remainder of a negative number is negative in C++, hence the added size: with size 10,
    // -1 becomes 9 and 10 becomes 0.
    case Overflow::kWrap: v %= size; return v < 0 ? v + size : v;
    case Overflow::kMirror: {
      const int32_t period = 2 * size;
      v %= period;
      if (v < 0) v += period;
      // The edge pixel is repeated at the fold: with size 10, -1 becomes 19 and then 0, 10 becomes
      // 9 and 12 becomes 7.
      return v < size ? v : period - 1 - v;
    }
    // The fill modes also end up here, for kernel taps that reach over the border from a position
    // inside the picture.
    default: return std::clamp(v, 0, size - 1);
  }
}

}  // namespace

bool MirrorPicture(CPicture& picture) {
  if (!picture.IsValid()) return false;
  const uint32_t w = picture.GetWidth();
  return Remap(picture, w, picture.GetHeight(), [w](uint32_t x, uint32_t y) { return std::pair{w - 1 - x, y}; });
}

bool FlipPicture(CPicture& picture) {
  if (!picture.IsValid()) return false;
  const uint32_t h = picture.GetHeight();
  return Remap(picture, picture.GetWidth(), h, [h](uint32_t x, uint32_t y) { return std::pair{x, h - 1 - y}; });
}

bool RotateLeft(CPicture& picture) {
  if (!picture.IsValid()) return false;
  const uint32_t w = picture.GetWidth();
  // Target (x, y) shows source (W - 1 - y, x).
  return Remap(picture, picture.GetHeight(), w, [w](uint32_t x, uint32_t y) { return std::pair{w - 1 - y, x}; });
}

bool RotateRight(CPicture& picture) {
  if (!picture.IsValid()) return false;
  const uint32_t h = picture.GetHeight();
  // The top left target pixel shows source (0, h - 1), the bottom left corner, which is a
  // clockwise quarter turn. The new width is the old height.
  return Remap(picture, h, picture.GetWidth(), [h](uint32_t x, uint32_t y) { return std::pair{y, h - 1 - x}; });
}

// The sides are compared before they are multiplied, so the product is formed only from bounded
// values. The signed 64-bit parameters let computed sizes be tested before they are narrowed.
bool IsAcceptedSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && uint64_t(width) <= kMaxPictureSide && uint64_t(height) <= kMaxPictureSide &&
         uint64_t(width) * uint64_t(height) <= CPicture::kMaxPixels;
}

bool RotatePicture(CPicture& picture, float degrees, Interpolation method, Overflow overflow,
                   const RgbQuad* replacement, bool keepSize) {
  if (!picture.IsValid() || !std::isfinite(degrees)) return false;
  // fmod keeps the sign, so -450 becomes -90.
  const double turns = std::fmod(double(degrees), 360.0);
  const double quarter = std::round(turns / 90.0);
  // Quarter turns move pixels without interpolation and keep the depth. With keepSize they take
  // the general path, since a plain quarter turn would swap the sides.
  if (!keepSize && std::fabs(turns - quarter * 90.0) < 1e-9) {
    // Brings the count into 0 to 3 for negative angles too: -90 degrees gives -1, then 3, a turn
    // to the left.
    switch ((int(quarter) % 4 + 4) % 4) {
      case 0: return true;
      case 1: return RotateRight(picture);
      case 3: return RotateLeft(picture);
      default: return MirrorPicture(picture) && FlipPicture(picture);
    }
  }
  CPicture widened;
  // Transparent corners need an alpha channel, so 32 bpp is asked for in that mode.
  const CPicture* sample = TrueColour(picture, overflow == Overflow::kTransparent, widened);
  if (sample == nullptr) return false;
  const CPicture& source = *sample;
  // A full-picture copy or allocation of a large picture takes long enough that Escape is looked at after each.
  if (ControlOf(picture).GetEscape()) return false;
  const int32_t w = int32_t(source.GetWidth()), h = int32_t(source.GetHeight());
  const double radians = turns * M_PI / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  int64_t newW = w, newH = h;
  if (!keepSize) {
    // The size is that of the upright box around the turned picture: 100 x 50 at 30 degrees needs
    // 111.6 x 93.3, so 112 x 94. Taking off 1e-6 stops a rounding error from adding a whole row or
    // column.
    newW = int64_t(std::ceil(std::fabs(w * c) + std::fabs(h * s) - 1e-6));
    newH = int64_t(std::ceil(std::fabs(w * s) + std::fabs(h * c) - 1e-6));
  }
  if (!IsAcceptedSize(newW, newH)) return false;
  const uint32_t bpp = source.GetBpp();
  const size_t channels = bpp / 8;
  CPicture result;
  if (!CreateLike(source, uint32_t(newW), uint32_t(newH), bpp, result)) return false;
  if (ControlOf(picture).GetEscape()) return false;

  RgbQuad fill = replacement != nullptr ? *replacement : picture.GetBackgroundColor();
  if (overflow == Overflow::kTransparent) fill = RgbQuad{0, 0, 0, 0};
  // The background colour is used as opaque whatever alpha it carries, while a replacement colour
  // keeps its own.
  if (replacement == nullptr && overflow == Overflow::kBackground) fill.alpha = 255;
  // In the byte order of the pixels, so copying `channels` bytes works for 24 and 32 bpp alike.
  const uint8_t fillBytes[4] = {fill.blue, fill.green, fill.red, fill.alpha};
  const bool outsideIsFill = overflow == Overflow::kBackground || overflow == Overflow::kTransparent;

  const Kernel kernel = method == Interpolation::kNearest ? Kernel{0.5f, nullptr} : KernelOf(method);
  const int taps = int(std::ceil(kernel.support)) * 2;
  // The centre is half the size and not a pixel index, so even sizes turn about the point between
  // the two middle pixels.
  const double srcCx = w / 2.0, srcCy = h / 2.0, dstCx = newW / 2.0, dstCy = newH / 2.0;

  auto row = [&](uint32_t y) {
    uint8_t* out = result.GetRow(y);
    // The widest kernel has support 3 and needs 6 taps. A kernel with support above 4 would
    // overrun these arrays.
    float wx[8], wy[8];
    const double dy = y + 0.5 - dstCy;
    for (uint32_t x = 0; x < uint32_t(newW); ++x, out += channels) {
      const double dx = x + 0.5 - dstCx;
      // Inverse turn: where this target pixel's centre came from, in pixel-index coordinates.
      const double sx = dx * c + dy * s + srcCx - 0.5, sy = -dx * s + dy * c + srcCy - 0.5;
      // In index coordinates pixel 0 covers -0.5 to 0.5, so the source area ends half a pixel
      // outside the first and last index.
      if (outsideIsFill && (sx < -0.5 || sy < -0.5 || sx >= w - 0.5 || sy >= h - 0.5)) {
        std::memcpy(out, fillBytes, channels);
        continue;
      }
      if (kernel.weight == nullptr) {
        // floor of the value plus 0.5 rounds to the nearest pixel for negative positions too,
        // where a plain cast would cut toward zero.
        const int32_t px = MapCoordinate(int32_t(std::floor(sx + 0.5)), w, overflow);
        const int32_t py = MapCoordinate(int32_t(std::floor(sy + 0.5)), h, overflow);
        std::memcpy(out, source.GetRow(py) + px * channels, channels);
        continue;
      }
      // Places the taps evenly around the position: with 4 taps and sx = 10.3 the first is 10 - 2
      // + 1 = 9 and the last is 12.
      const int32_t x0 = int32_t(std::floor(sx)) - taps / 2 + 1, y0 = int32_t(std::floor(sy)) - taps / 2 + 1;
      float totalX = 0, totalY = 0;
      for (int k = 0; k < taps; ++k) {
        wx[k] = kernel.weight(float(sx - (x0 + k)));
        wy[k] = kernel.weight(float(sy - (y0 + k)));
        totalX += wx[k];
        totalY += wy[k];
      }
      float sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < taps; ++j) {
        // The rows and columns are mapped separately, so taps beyond the border follow the
        // overflow mode and stay within the source.
        const uint8_t* line = source.GetRow(MapCoordinate(y0 + j, h, overflow));
        float rowSum[4] = {0, 0, 0, 0};
        for (int k = 0; k < taps; ++k) {
          const uint8_t* p = line + size_t(MapCoordinate(x0 + k, w, overflow)) * channels;
          for (size_t ch = 0; ch < channels; ++ch) rowSum[ch] += wx[k] * p[ch];
        }
        for (size_t ch = 0; ch < channels; ++ch) sum[ch] += wy[j] * rowSum[ch];
      }
      // Sampled kernel weights need not add up to exactly 1. Dividing by their sum keeps an even
      // area at its own value.
      const float norm = 1.0f / (totalX * totalY);
      for (size_t ch = 0; ch < channels; ++ch) out[ch] = uint8_t(std::clamp(sum[ch] * norm + 0.5f, 0.0f, 255.0f));
    }
  };
  if (!ForEachRow(uint32_t(newH), picture, row)) return false;
  result.Frames() = std::move(picture.Frames());
  result.SetCurrentFrame(picture.GetCurrentFrame());
  picture = std::move(result);
  return true;
}

bool ResampleNearest(CPicture& picture, uint32_t width, uint32_t height) {
  if (!picture.IsValid() || !IsAcceptedSize(width, height)) return false;
  // 64-bit sizes keep the products in the map from overflowing. Shrinking 10 columns to 4 picks
  // columns 0, 2, 5 and 7.
  const uint64_t w = picture.GetWidth(), h = picture.GetHeight();
  return Remap(picture, width, height, [=](uint32_t x, uint32_t y) {
    return std::pair{uint32_t(x * w / width), uint32_t(y * h / height)};
  });
}

bool ResampleInterpolated(CPicture& picture, uint32_t width, uint32_t height, Interpolation method) {
  if (!picture.IsValid() || !IsAcceptedSize(width, height)) return false;
  // The nearest method invents no colours, so it can keep the depth and palette and skips the
  // widening.
  if (method == Interpolation::kNearest) return ResampleNearest(picture, width, height);
  CPicture widened;
  const CPicture* sample = TrueColour(picture, false, widened);
  if (sample == nullptr) return false;
  const CPicture& source = *sample;
  const Kernel kernel = KernelOf(method);
  const size_t channels = source.GetBpp() / 8;
  const uint32_t srcW = source.GetWidth(), srcH = source.GetHeight();

  // Per target position along one axis: first source index and normalised weights.
  struct Axis {
    // `first` can be negative, and the last tap can lie past the end, so both passes clamp each
    // index. The weights of target i start at i * taps.
    std::vector<int32_t> first;
    std::vector<float> weights;
    int taps = 0;
  };
  auto axis = [&](uint32_t from, uint32_t to) {
    Axis a;
    // When shrinking, the kernel is stretched by the scale so that every source pixel contributes;
    // when enlarging it keeps its own width.
    const double scale = double(from) / to, widen = std::max(1.0, scale);
    const double support = kernel.support * widen;
    // From 100 to 25 with Triangle the scale is 4, the support 4 and there are 9 taps, enough for
    // any position of the centre.
    a.taps = int(std::ceil(support)) * 2 + 1;
    a.first.resize(to);
    a.weights.assign(size_t(to) * a.taps, 0.0f);
    for (uint32_t i = 0; i < to; ++i) {
      // Maps the middle of the target pixel: at scale 4, target 0 lies at 1.5, the middle of
      // source pixels 0 to 3.
      const double centre = (i + 0.5) * scale - 0.5;
      const int32_t lo = int32_t(std::floor(centre - support)) + 1;
      float* wt = &a.weights[size_t(i) * a.taps];
      double total = 0;
      for (int k = 0; k < a.taps; ++k) total += (wt[k] = kernel.weight(float((centre - (lo + k)) / widen)));
      // Avoids a division by zero; the weights then simply stay 0.
      if (total == 0) total = 1;
      for (int k = 0; k < a.taps; ++k) wt[k] = float(wt[k] / total);
      a.first[i] = lo;
    }
    return a;
  };
  const Axis ax = axis(srcW, width), ay = axis(srcH, height);
  // Resizing columns first and rows second costs the sum of the two tap counts per pixel instead
  // of their product. The picture in between has the new width and the old height.
  CPicture across;
  if (!CreateLike(source, width, srcH, source.GetBpp(), across)) return false;
  auto horizontal = [&](uint32_t y) {
    const uint8_t* in = source.GetRow(y);
    uint8_t* out = across.GetRow(y);
    for (uint32_t x = 0; x < width; ++x, out += channels) {
      const float* wt = &ax.weights[size_t(x) * ax.taps];
      float sum[4] = {0, 0, 0, 0};
      for (int k = 0; k < ax.taps; ++k) {
        const uint8_t* p = in + size_t(std::clamp<int32_t>(ax.first[x] + k, 0, int32_t(srcW) - 1)) * channels;
        for (size_t c = 0; c < channels; ++c) sum[c] += wt[k] * p[c];
      }
      for (size_t c = 0; c < channels; ++c) out[c] = uint8_t(std::clamp(sum[c] + 0.5f, 0.0f, 255.0f));
    }
  };
  if (!ForEachRow(srcH, picture, horizontal)) return false;
  CPicture result;
  if (!CreateLike(source, width, height, source.GetBpp(), result)) return false;
  const size_t rowBytes = size_t(width) * channels;
  auto vertical = [&](uint32_t y) {
    // Whole source rows are added up one after another, so memory is read along the rows and not
    // down the columns.
    std::vector<float> sums(rowBytes, 0.0f);
    const float* wt = &ay.weights[size_t(y) * ay.taps];
    for (int k = 0; k < ay.taps; ++k) {
      const uint8_t* in = across.GetRow(uint32_t(std::clamp<int32_t>(ay.first[y] + k, 0, int32_t(srcH) - 1)));
      for (size_t i = 0; i < rowBytes; ++i) sums[i] += wt[k] * in[i];
    }
    uint8_t* out = result.GetRow(y);
    for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(std::clamp(sums[i] + 0.5f, 0.0f, 255.0f));
  };
  if (!ForEachRow(height, picture, vertical)) return false;
  picture = std::move(result);
  return true;
}

bool QuickShrink(CPicture& picture, uint32_t width, uint32_t height) {
  // Both sides must really shrink. This gives every target pixel at least one source row and
  // column, so no count below is zero.
  if (!picture.IsValid() || width >= picture.GetWidth() || height >= picture.GetHeight() || width == 0 || height == 0)
    return false;
  CPicture widened;
  const CPicture* sample = TrueColour(picture, false, widened);
  if (sample == nullptr) return false;
  const CPicture& source = *sample;
  const size_t channels = source.GetBpp() / 8;
  const uint64_t srcW = source.GetWidth(), srcH = source.GetHeight();
  CPicture result;
  if (!CreateLike(source, width, height, source.GetBpp(), result)) return false;
  auto row = [&](uint32_t y) {
    // Neighbouring targets share no rows and skip none: from 10 rows to 4 they take rows 0-1, 2-4,
    // 5-6 and 7-9.
    const uint32_t y0 = uint32_t(y * srcH / height), y1 = uint32_t((y + 1) * srcH / height);
    std::vector<uint64_t> sums(size_t(width) * channels, 0);
    std::vector<uint32_t> counts(width, 0);
    for (uint32_t sy = y0; sy < y1; ++sy) {
      const uint8_t* in = source.GetRow(sy);
      for (uint32_t sx = 0; sx < srcW; ++sx, in += channels) {
        // Each source column is added to exactly one target column: from 10 to 4 the targets get
        // 3, 2, 3 and 2 columns.
        const uint32_t x = uint32_t(sx * width / srcW);
        ++counts[x];
        for (size_t c = 0; c < channels; ++c) sums[x * channels + c] += in[c];
      }
    }
    uint8_t* out = result.GetRow(y);
    // Half the count is added before the division so that the average is rounded and not cut.
    for (uint32_t x = 0; x < width; ++x)
      for (size_t c = 0; c < channels; ++c) out[x * channels + c] = uint8_t((sums[x * channels + c] + counts[x] / 2) / counts[x]);
  };
  if (!ForEachRow(height, picture, row)) return false;
  picture = std::move(result);
  return true;
}

bool CropPicture(CPicture& picture, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!picture.IsValid()) return false;
  // All four edges are inclusive, so 0 to 9 is ten pixels wide. A rectangle partly outside is cut
  // to the picture; one wholly outside fails below.
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min<int32_t>(right, int32_t(picture.GetWidth()) - 1);
  bottom = std::min<int32_t>(bottom, int32_t(picture.GetHeight()) - 1);
  if (left > right || top > bottom) return false;
  const uint32_t l = uint32_t(left), t = uint32_t(top);
  CPicture result;
  if (!CreateLike(picture, uint32_t(right - left + 1), uint32_t(bottom - top + 1), picture.GetBpp(), result)) return false;
  // Pixels go one at a time because below 8 bpp the left edge can fall inside a byte.
  for (uint32_t y = 0; y < result.GetHeight(); ++y)
    for (uint32_t x = 0; x < result.GetWidth(); ++x) CopyPixel(picture, x + l, y + t, result, x, y);
  picture = std::move(result);
  return true;
}

bool CropRotatedRectangle(CPicture& picture, int32_t x, int32_t y, uint32_t width, uint32_t height, float radians) {
  if (!picture.IsValid() || !IsAcceptedSize(width, height) || !std::isfinite(radians)) return false;
  // Without a turn the pixels can be copied exactly and the depth stays. This path cuts the
  // rectangle to the picture, whereas the turned one keeps the full size and repeats edge pixels
  // outside.
  if (radians == 0.0f) return CropPicture(picture, x, y, x + int32_t(width) - 1, y + int32_t(height) - 1);
  CPicture widened;
  const CPicture* sample = TrueColour(picture, false, widened);
  if (sample == nullptr) return false;
  const CPicture& source = *sample;
  const size_t channels = source.GetBpp() / 8;
  const int32_t w = int32_t(source.GetWidth()), h = int32_t(source.GetHeight());
  CPicture result;
  if (!CreateLike(source, width, height, source.GetBpp(), result)) return false;
  // The corner (x, y) is target pixel (0, 0). Each step in u moves by (c, s) and each step in v by
  // (-s, c), so at a quarter turn u runs down the source and v runs to the left.
  const double c = std::cos(radians), s = std::sin(radians);
  for (uint32_t v = 0; v < height; ++v) {
    uint8_t* out = result.GetRow(v);
    for (uint32_t u = 0; u < width; ++u, out += channels) {
      // Bilinear sample along the two sides from the top corner.
      const double sx = x + u * c - v * s, sy = y + u * s + v * c;
      // floor and not a cast, so that the fractions lie between 0 and 1 for negative positions as
      // well. At sx = 2.25, column 2 gets weight 0.75 and column 3 gets 0.25.
      const int32_t x0 = int32_t(std::floor(sx)), y0 = int32_t(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      for (size_t ch = 0; ch < channels; ++ch) {
        // The clamp makes any position readable, including the extra column and row past the last
        // pixel.
        auto at = [&](int32_t px, int32_t py) {
          return double(source.GetRow(uint32_t(std::clamp(py, 0, h - 1)))[size_t(std::clamp(px, 0, w - 1)) * channels + ch]);
        };
        const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
        const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
        out[ch] = uint8_t(std::clamp(top * (1 - fy) + bottom * fy + 0.5, 0.0, 255.0));
      }
    }
  }
  picture = std::move(result);
  return true;
}
