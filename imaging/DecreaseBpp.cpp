/*
 * Reduces a picture to 1, 4 or 8 bits per pixel and counts the distinct colours of a picture.
 * DecreaseBpp takes the caller's palette or a standard one, finds the nearest entry for each pixel
 * through NearestIndex and writes its index into a separate result, which replaces the source only
 * at the end. With error diffusion, the difference left by a match is carried to pixels not yet
 * visited, so rows must run from 0 upward and pixels from left to right.
 */
#include "imaging/DecreaseBpp.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imaging/IncreaseBpp.h"
#include "imaging/RowLoop.h"

namespace {

std::vector<RgbQuad> StandardPalette(uint32_t bpp) {
  std::vector<RgbQuad> palette;
  if (bpp == 1) return {RgbQuad{0, 0, 0, 255}, RgbQuad{255, 255, 255, 255}};
  if (bpp == 4) {
    static const uint32_t colors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (uint32_t c : colors) palette.push_back(RgbQuad::FromRgb(c));
    return palette;
  }
  // The 6 x 6 x 6 cube in steps of 51 gives 216 entries, and the 40 greys after it fill the 256
  // indices exactly.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) palette.push_back(RgbQuad{uint8_t(b * 51), uint8_t(g * 51), uint8_t(r * 51), 255});
  for (int i = 0; i < 40; ++i) {
    // Runs from 0 to 255. Both ends repeat cube colours, and since a tie goes to the lowest index,
    // NearestIndex picks the cube's entry for them.
    const uint8_t v = uint8_t(i * 255 / 39);
    palette.push_back(RgbQuad{v, v, v, 255});
  }
  return palette;
}

// Nearest palette entry by squared RGB distance (the lowest index on a tie), remembered per colour once a
// picture is large enough. The entries are searched outward from the closest red, stopping once the red
// distance alone exceeds the best, which visits a few entries instead of all.
class NearestIndex {
 public:
  // `count` must not exceed the palette's size, as the copy runs to begin() + count.
  NearestIndex(const std::vector<RgbQuad>& palette, uint32_t count, uint64_t pixels)
      : m_palette(palette.begin(), palette.begin() + count) {
    for (uint32_t i = 0; i < count; ++i) m_byRed.push_back(i);
    // Sorts indices and leaves the colours in place, so a search result is still a palette index.
    std::stable_sort(m_byRed.begin(), m_byRed.end(),
                     [&](uint32_t a, uint32_t b) { return m_palette[a].red < m_palette[b].red; });
    // One 16-bit slot per RGB value, 32 MiB in all. 0xFFFF marks a colour not looked up yet and
    // cannot clash with a result, which is at most 255.
    if (pixels > (1u << 16)) m_cache.assign(size_t(1) << 24, 0xFFFF);
  }
  uint8_t operator()(uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    if (!m_cache.empty() && m_cache[key] != 0xFFFF) return uint8_t(m_cache[key]);
    const size_t n = m_byRed.size();
    size_t up = size_t(std::lower_bound(m_byRed.begin(), m_byRed.end(), red,
                                        [&](uint32_t i, uint8_t r) { return m_palette[i].red < r; }) -
                       m_byRed.begin());
    size_t down = up;  // entries below `down` and from `up` on are still to visit
    uint32_t best = 0, bestDistance = UINT32_MAX;
    auto visit = [&](uint32_t i) {
      const int32_t dr = red - m_palette[i].red, dg = green - m_palette[i].green, db = blue - m_palette[i].blue;
      const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
      // The walk by red meets indices out of order, so the lowest index on a tie needs its own
      // test.
      if (d < bestDistance || (d == bestDistance && i < best)) bestDistance = d, best = i;
    };
    auto redDistance = [&](uint32_t i) {
      const int32_t dr = red - m_palette[i].red;
      return uint32_t(dr * dr);
    };
    while (up < n || down > 0) {
      bool moved = false;
      // Equality must still visit: an entry whose red distance alone equals the best can tie with
      // it and have a lower index. With a best of 100, reds up to 10 away are visited.
      if (up < n && redDistance(m_byRed[up]) <= bestDistance) visit(m_byRed[up++]), moved = true;
      if (down > 0 && redDistance(m_byRed[down - 1]) <= bestDistance) visit(m_byRed[--down]), moved = true;
      // Red distance never shrinks further out, so once neither side moves, no remaining entry can
      // win.
      if (!moved) break;
    }
    if (!m_cache.empty()) m_cache[key] = uint16_t(best);
    return uint8_t(best);
  }

 private:
  std::vector<RgbQuad> m_palette;
  std::vector<uint32_t> m_byRed;
  std::vector<uint16_t> m_cache;
};

}  // namespace

bool DecreaseBpp(CPicture& picture, uint32_t bpp, bool errorDiffusion, const std::vector<RgbQuad>* palette,
                 uint32_t important) {
  if (!picture.IsValid() || (bpp != 1 && bpp != 4 && bpp != 8)) return false;
  const uint32_t entries = 1u << bpp;
  std::vector<RgbQuad> colors = palette != nullptr ? *palette : StandardPalette(bpp);
  colors.resize(entries, RgbQuad{0, 0, 0, 255});  // entries beyond the given ones are zero, opaque
  // An `important` of 0 or above the table size opens all entries to matching; otherwise the
  // entries from `important` on stay in the palette, but no pixel is given them.
  const uint32_t used = palette != nullptr ? (important == 0 || important > entries ? entries : important)
                                           : uint32_t(StandardPalette(bpp).size());
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  CPicture& control = ControlOf(picture);
  CPicture result;
  if (!result.Create(width, height, bpp)) return false;
  result.SetType(picture.GetType());
  result.CopyResolution(picture);
  result.SetBackgroundColor(picture.GetBackgroundColor());
  result.SetTransparentIndex(picture.GetTransparentIndex());
  result.Palette() = colors;
  NearestIndex nearest(colors, std::max<uint32_t>(used, 1), uint64_t(width) * height);
  // Error rows for diffusion: current and next, three channels, one guard pixel each side.
  std::vector<int32_t> error(errorDiffusion ? size_t(width + 2) * 3 * 2 : 0, 0);
  for (uint32_t y = 0; y < height; ++y) {
    if ((y & 15) == 0) {
      // Tested every 16 rows. A cancelled run leaves the source's pixels as they were, since the
      // work went into `result`.
      if (control.GetEscape()) return false;
      control.SetProgress(uint32_t(uint64_t(y) * 100 / height));
    }
    // The two rows swap roles with the parity of y: what row y - 1 added to its `next` is read
    // here as `current`.
    int32_t* current = errorDiffusion ? &error[(y & 1) * size_t(width + 2) * 3] : nullptr;
    int32_t* next = errorDiffusion ? &error[((y + 1) & 1) * size_t(width + 2) * 3] : nullptr;
    // This buffer served row y - 1 as `current`; its spent errors must go before new ones are
    // added.
    if (next != nullptr) std::fill(next, next + size_t(width + 2) * 3, 0);
    for (uint32_t x = 0; x < width; ++x) {
      const RgbQuad c = picture.GetPixelColor(x, y);
      int32_t rgb[3] = {c.red, c.green, c.blue};
      // Errors are stored in sixteenths and divided only here. The clamp keeps the sum within a
      // byte, and x + 1 skips the left guard pixel.
      if (current != nullptr)
        for (int k = 0; k < 3; ++k) rgb[k] = std::clamp(rgb[k] + current[(x + 1) * 3 + k] / 16, 0, 255);
      const uint8_t index = nearest(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2]));
      result.SetPixelIndex(x, y, index);
      if (current == nullptr) continue;
      const int32_t got[3] = {colors[index].red, colors[index].green, colors[index].blue};
      for (int k = 0; k < 3; ++k) {
        // An error of 32 sends 14 to the right, 6 below left, 10 below and 2 below right. At the
        // row's ends the shares that fall outside land in the guard pixels, so no edge test is
        // needed.
        const int32_t e = rgb[k] - got[k];
        current[(x + 2) * 3 + k] += e * 7;
        next[x * 3 + k] += e * 3;
        next[(x + 1) * 3 + k] += e * 5;
        next[(x + 2) * 3 + k] += e;
      }
    }
  }
  control.SetProgress(100);
  picture = std::move(result);
  return true;
}

// Counts colours that pixels show, not palette entries: unused entries do not count, and two
// indices of the same colour count once. Alpha is ignored.
uint32_t CountColors(const CPicture& picture) {
  if (!picture.IsValid()) return 0;
  // One bit per RGB value: 2 MiB, whatever the picture holds.
  std::vector<uint64_t> seen((size_t(1) << 24) / 64, 0);
  uint32_t count = 0;
  auto add = [&](uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    // The upper bits choose the word and the low six the bit: key 130 is bit 2 of word 2.
    uint64_t& word = seen[key >> 6];
    const uint64_t bit = uint64_t(1) << (key & 63);
    if ((word & bit) == 0) word |= bit, ++count;
  };
  const size_t channels = picture.GetBpp() / 8;
  for (uint32_t y = 0; y < picture.GetHeight(); ++y) {
    if (picture.IsIndexed()) {
      for (uint32_t x = 0; x < picture.GetWidth(); ++x) {
        const RgbQuad c = picture.GetPixelColor(x, y);
        add(c.red, c.green, c.blue);
      }
      continue;
    }
    const uint8_t* p = picture.GetRow(y);
    // Pixels are stored blue, green, red; stepping by `channels` passes over a fourth byte at 32
    // bits.
    for (uint32_t x = 0; x < picture.GetWidth(); ++x, p += channels) add(p[2], p[1], p[0]);
  }
  return count;
}
