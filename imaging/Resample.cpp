/*
 * Scales a picture in up to three steps, each feeding the next. Pixels are first brought to 24 or
 * 32 bits, since palette indices cannot be averaged; a strong reduction then goes through
 * whole-block averaging; last comes a triangle filter, run across the rows and then down the
 * columns with weights computed once per axis. The work happens in local pictures, and the
 * caller's picture is replaced only after the last step, so a failure on the way leaves it as it
 * was.
 */
#include "imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "imaging/IncreaseBpp.h"

namespace {

// With 14 fraction bits, a full-scale sum is 255 * 16384 = 4177920, which leaves ample room in the
// 32-bit sums of both passes.
constexpr int kWeightBits = 14;

// For each target position: the first source index and its run of fixed-point weights (summing to 1 << 14).
struct AxisWeights {
  std::vector<uint32_t> first;
  // Can be below `taps` where the filter hangs over an edge; the unused weights of that position
  // stay zero.
  std::vector<uint32_t> count;
  std::vector<int32_t> weights;  // `taps` per target position
  uint32_t taps = 0;
};

// Centres are compared in source coordinates, pixel s having its centre at s + 0.5. From 8 to 4
// pixels, scale and support are 2; target 1 has its centre at 3 and covers sources 1 to 4 with raw
// weights 0.25, 0.75, 0.75, 0.25, stored as 2048, 6144, 6144, 2048. Both sizes must be above zero.
AxisWeights ComputeWeights(uint32_t sourceSize, uint32_t targetSize) {
  AxisWeights axis;
  const double scale = double(sourceSize) / targetSize;
  // Enlarging keeps a support of one source pixel, which gives plain bilinear interpolation; a
  // smaller support could fall between two source centres.
  const double support = std::max(1.0, scale);
  axis.taps = uint32_t(std::ceil(support)) * 2 + 1;
  axis.first.resize(targetSize);
  axis.count.resize(targetSize);
  axis.weights.assign(size_t(targetSize) * axis.taps, 0);
  std::vector<double> raw(axis.taps);
  for (uint32_t i = 0; i < targetSize; ++i) {
    const double center = (i + 0.5) * scale;
    int64_t lo = int64_t(std::floor(center - support));
    int64_t hi = int64_t(std::ceil(center + support));
    // Taps outside the picture are dropped, not mirrored. Dividing by the total of the remaining
    // ones below keeps the edges from darkening.
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, sourceSize);
    if (hi - lo > int64_t(axis.taps)) hi = lo + axis.taps;
    double total = 0;
    uint32_t n = 0;
    for (int64_t s = lo; s < hi; ++s, ++n) {
      const double w = std::max(0.0, 1.0 - std::fabs((s + 0.5 - center) / support));
      raw[n] = w;
      total += w;
    }
    if (total <= 0) {  // a target pixel between source centres at the edge: take the nearest pixel
      lo = std::min<int64_t>(int64_t(center), sourceSize - 1);
      n = 1;
      raw[0] = total = 1;
    }
    axis.first[i] = uint32_t(lo);
    axis.count[i] = n;
    int32_t sum = 0;
    int32_t* out = &axis.weights[size_t(i) * axis.taps];
    for (uint32_t k = 0; k < n; ++k) {
      out[k] = int32_t(std::lround(raw[k] / total * (1 << kWeightBits)));
      sum += out[k];
    }
    // Each weight is rounded on its own, so the sum can miss 16384 by a little. Without this
    // correction a flat area could change its value by one.
    out[n / 2] += (1 << kWeightBits) - sum;  // rounding rest onto a middle tap keeps flat areas exact
  }
  return axis;
}

// Averages blocks of factorX x factorY pixels (smaller blocks at the right and bottom edges). Large reductions
// go through this first, so the filter's weight tables stay small whatever the source size.
bool BoxShrink(const CPicture& source, uint32_t factorX, uint32_t factorY, CPicture& out) {
  const uint32_t width = source.GetWidth(), height = source.GetHeight();
  // Rounded up so that a partial last block still gets a pixel: 10 pixels by a factor of 4 give 3,
  // the last one averaging 2.
  const uint32_t outWidth = (width + factorX - 1) / factorX, outHeight = (height + factorY - 1) / factorY;
  if (!out.Create(outWidth, outHeight, source.GetBpp())) return false;
  const size_t channels = source.GetBpp() / 8;
  std::vector<uint32_t> sums(size_t(outWidth) * channels);
  for (uint32_t oy = 0; oy < outHeight; ++oy) {
    std::fill(sums.begin(), sums.end(), 0);
    const uint32_t firstRow = oy * factorY, rows = std::min(factorY, height - firstRow);
    for (uint32_t y = firstRow; y < firstRow + rows; ++y) {
      const uint8_t* in = source.GetRow(y);
      for (uint32_t x = 0; x < width; ++x)
        for (size_t c = 0; c < channels; ++c) sums[size_t(x / factorX) * channels + c] += in[size_t(x) * channels + c];
    }
    uint8_t* row = out.GetRow(oy);
    for (uint32_t ox = 0; ox < outWidth; ++ox) {
      // The real number of pixels in the block, smaller at the right and bottom edges; dividing by
      // the full block size would darken them.
      const uint32_t count = std::min(factorX, width - ox * factorX) * rows;
      for (size_t c = 0; c < channels; ++c)
        row[size_t(ox) * channels + c] = uint8_t((sums[size_t(ox) * channels + c] + count / 2) / count);
    }
  }
  return true;
}

uint8_t Clamp(int32_t value) {
  // Adds half a unit before the shift, so the result rounds to the nearest value instead of down.
  value = (value + (1 << (kWeightBits - 1))) >> kWeightBits;
  return uint8_t(std::clamp(value, 0, 255));
}

}  // namespace

bool ResamplePicture(CPicture& picture, uint32_t newWidth, uint32_t newHeight) {
  if (!picture.IsValid() || newWidth == 0 || newHeight == 0) return false;
  if (uint64_t(newWidth) * newHeight > CPicture::kMaxPixels) return false;
  const uint32_t bpp = picture.HasAlpha() ? 32 : 24;
  CPicture converted;
  const CPicture* source = &picture;
  if (picture.GetBpp() != bpp) {
    converted = picture;
    if (!IncreaseBpp(converted, bpp)) return false;
    source = &converted;
  }
  // Block sums stay within 32 bits: at most 2^28 pixels of 255 each.
  const uint32_t factorX = std::max<uint32_t>(1, source->GetWidth() / newWidth / 4);
  // Dividing by 4 leaves the triangle filter a reduction of about four or more to do after the
  // blocks. From 4000 to 100 the factor is 10, giving 400 pixels for the filter; below a reduction
  // of 8 the factor is 1 and that axis skips the blocks.
  const uint32_t factorY = std::max<uint32_t>(1, source->GetHeight() / newHeight / 4);
  CPicture shrunk;
  if (factorX > 1 || factorY > 1) {
    if (!BoxShrink(*source, factorX, factorY, shrunk)) return false;
    source = &shrunk;
  }
  const size_t channels = bpp / 8;
  const uint32_t width = source->GetWidth(), height = source->GetHeight();

  // Horizontal pass into rows of newWidth pixels, then the vertical pass into the result.
  CPicture across;
  // Only the width is final here; the height is still that of the source, because the vertical
  // pass needs every row.
  if (!across.Create(newWidth, height, bpp)) return false;
  const AxisWeights horizontal = ComputeWeights(width, newWidth);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = source->GetRow(y);
    uint8_t* out = across.GetRow(y);
    for (uint32_t x = 0; x < newWidth; ++x) {
      const int32_t* w = &horizontal.weights[size_t(x) * horizontal.taps];
      const uint8_t* p = in + size_t(horizontal.first[x]) * channels;
      int32_t sum[4] = {0, 0, 0, 0};
      for (uint32_t k = 0; k < horizontal.count[x]; ++k, p += channels)
        for (size_t c = 0; c < channels; ++c) sum[c] += w[k] * p[c];
      for (size_t c = 0; c < channels; ++c) out[x * channels + c] = Clamp(sum[c]);
    }
  }

  CPicture result;
  if (!result.Create(newWidth, newHeight, bpp)) return false;
  const AxisWeights vertical = ComputeWeights(height, newHeight);
  const size_t rowBytes = size_t(newWidth) * channels;
  std::vector<int32_t> sums(rowBytes);
  for (uint32_t y = 0; y < newHeight; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const int32_t* w = &vertical.weights[size_t(y) * vertical.taps];
    for (uint32_t k = 0; k < vertical.count[y]; ++k) {
      // Adds whole rows into `sums` instead of walking down each column, so memory is read in
      // order.
      const uint8_t* in = across.GetRow(vertical.first[y] + k);
      for (size_t i = 0; i < rowBytes; ++i) sums[i] += w[k] * in[i];
    }
    uint8_t* out = result.GetRow(y);
    for (size_t i = 0; i < rowBytes; ++i) out[i] = Clamp(sums[i]);
  }
  // Type and resolution must be taken from the old picture before the move overwrites it.
  result.SetType(picture.GetType());
  result.CopyResolution(picture);
  picture = std::move(result);
  return true;
}
