/*
 * Holds a picture's pixels, palette, selection and settings, and gives access to single pixels by
 * index or colour. Create empties the object first and then sets up rows padded to 32 bits, with a
 * grey palette for up to 8 bpp. Copy and move share CopySettings for the plain fields and treat
 * the containers themselves. Palette, selection and raw segments are overwritten with zeros by
 * Destroy and the destructor. The pixel accessors do no range checks, so coordinates must lie
 * inside a valid picture.
 */
#include "imaging/Picture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <utility>

namespace {
// Atomic, so the hook can be replaced while another thread is wiping memory.
std::atomic<PixelReleaseHook> g_pixelReleaseHook{nullptr};
}  // namespace

void SetPixelReleaseHook(PixelReleaseHook hook) { g_pixelReleaseHook.store(hook); }

void WipePixelMemory(void* bytes, size_t size) {
  if (!bytes || size == 0) return;
  // Unlike a plain memset, this is not dropped by the optimiser when the memory is freed next. It
  // runs before the hook, which therefore sees zeros.
  explicit_bzero(bytes, size);
  if (PixelReleaseHook hook = g_pixelReleaseHook.load()) hook(bytes, size);
}

// Three pixels at 24 bpp are 72 bits, rounded up to 96, so 12 bytes. The product is formed in 64
// bits; 0 stands for a row too large to address.
size_t PictureStride(uint32_t width, uint32_t bpp) {
  const uint64_t bits = uint64_t(width) * bpp;
  const uint64_t bytes = ((bits + 31) / 32) * 4;
  return bytes > SIZE_MAX / 2 ? 0 : size_t(bytes);
}

// A new plain field has to be added here, or both copies and moves will lose it.
void CPicture::CopySettings(const CPicture& other) {
  m_width = other.m_width;
  m_height = other.m_height;
  m_bpp = other.m_bpp;
  m_stride = other.m_stride;
  m_type = other.m_type;
  m_xDpi = other.m_xDpi;
  m_yDpi = other.m_yDpi;
  m_standInXDpi = other.m_standInXDpi;
  m_standInYDpi = other.m_standInYDpi;
  m_transparentIndex = other.m_transparentIndex;
  m_background = other.m_background;
  m_jpegQuality = other.m_jpegQuality;
  std::copy(std::begin(other.m_codecOptions), std::end(other.m_codecOptions), m_codecOptions);
  m_selectionBox = other.m_selectionBox;
  m_currentFrame = other.m_currentFrame;
  m_frameDelay = other.m_frameDelay;
  m_unheld = other.m_unheld;
  // Atomics have no copy assignment, so the value is loaded and stored.
  m_progress.store(other.GetProgress(), std::memory_order_relaxed);
  m_escape.store(other.GetEscape(), std::memory_order_relaxed);
}

CPicture::CPicture(const CPicture& other) { *this = other; }

CPicture::~CPicture() { WipeSideData(); }

void CPicture::WipeSideData() {
  if (!m_palette.empty()) explicit_bzero(m_palette.data(), m_palette.size() * sizeof(RgbQuad));
  if (!m_selection.empty()) explicit_bzero(m_selection.data(), m_selection.size());
  for (RawSegment& segment : m_rawSegments)
    if (!segment.bytes.empty()) explicit_bzero(segment.bytes.data(), segment.bytes.size());
}

CPicture& CPicture::operator=(const CPicture& other) {
  if (this == &other) return *this;
  CopySettings(other);
  m_bits = other.m_bits;
  m_palette = other.m_palette;
  m_selection = other.m_selection;
  m_frames = other.m_frames;
  m_rawSegments = other.m_rawSegments;
  return *this;
}

CPicture::CPicture(CPicture&& other) noexcept { *this = std::move(other); }

CPicture& CPicture::operator=(CPicture&& other) noexcept {
  if (this == &other) return *this;
  CopySettings(other);
  m_bits = std::move(other.m_bits);
  m_palette = std::move(other.m_palette);
  m_selection = std::move(other.m_selection);
  m_frames = std::move(other.m_frames);
  m_rawSegments = std::move(other.m_rawSegments);
  // CopySettings merely copied the sizes; without this the source would still claim a width and
  // height with its pixels gone.
  other.Destroy();
  return *this;
}

bool CPicture::Create(uint32_t width, uint32_t height, uint32_t bpp, uint64_t maxPixels) {
  // A refused request therefore leaves an empty picture, not the former one.
  Destroy();
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  if (width == 0 || height == 0) return false;
  // Multiplied in 64 bits, since two 32-bit sides can overflow 32. The caller's limit can lower
  // kMaxPixels but not raise it.
  if (uint64_t(width) * height > maxPixels || uint64_t(width) * height > kMaxPixels) return false;
  const size_t stride = PictureStride(width, bpp);
  // A fresh buffer, so that its bytes are calloc's zeros.
  m_bits = decltype(m_bits)(stride * height);
  if (bpp <= 8) {
    const uint32_t count = 1u << bpp;
    m_palette.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      // An even ramp from 0 to 255: at 4 bpp entry 5 is 5 * 255 / 15 = 85, at 1 bpp the entries
      // are 0 and 255.
      const uint8_t v = uint8_t(i * 255 / (count - 1));
      m_palette[i] = RgbQuad{v, v, v, 255};
    }
  }
  m_width = width;
  m_height = height;
  m_bpp = bpp;
  m_stride = stride;
  return true;
}

// Background, JPEG quality, codec options, progress and escape survive, so they can be set before
// a Create.
void CPicture::Destroy() {
  m_width = m_height = m_bpp = 0;
  m_stride = 0;
  m_type = 0;
  m_xDpi = m_yDpi = m_standInXDpi = m_standInYDpi = 0;
  m_transparentIndex = -1;
  // Has to precede the clear calls, after which the sizes are 0 and nothing would be wiped.
  WipeSideData();
  m_bits.clear();
  m_bits.shrink_to_fit();
  m_palette.clear();
  SelectionDelete();
  m_frames.clear();
  m_rawSegments.clear();
  m_currentFrame = 0;
  m_frameDelay = 0;
  m_unheld = {};
}

// A format outside 0 to 31 reads as 0, and SetCodecOption ignores it.
uint32_t CPicture::GetCodecOption(int format) const {
  return format >= 0 && format < 32 ? m_codecOptions[format] : 0;
}

void CPicture::SetCodecOption(int format, uint32_t option) {
  if (format >= 0 && format < 32) m_codecOptions[format] = option;
}

bool CPicture::SelectionCreate() {
  if (!IsValid()) return false;
  // One byte for each pixel, without row padding, starting with nothing selected.
  m_selection.assign(size_t(m_width) * m_height, 0);
  m_selectionBox = PictureBox{};
  return true;
}

void CPicture::SelectionDelete() {
  m_selection.clear();
  m_selection.shrink_to_fit();
  m_selectionBox = PictureBox{};
}

// Judged without looking at pixels: 32 bpp counts even when fully opaque, and 24 bpp has no
// palette entries to test.
bool CPicture::HasAlpha() const {
  if (m_bpp == 32) return true;
  for (const RgbQuad& entry : m_palette)
    if (entry.alpha != 255) return true;
  return false;
}

// Looks at the whole palette, including entries that no pixel uses; true-colour pictures are not
// grey here even if their pixels are.
bool CPicture::IsGrayScale() const {
  if (!IsIndexed()) return false;
  for (const RgbQuad& entry : m_palette)
    if (entry.red != entry.green || entry.green != entry.blue) return false;
  return true;
}

// The leftmost pixel sits in the highest bits: at 1 bpp pixel 10 is bit 5 of byte 1, at 4 bpp an
// even x is the high half. True colour gives 0.
uint8_t CPicture::GetPixelIndex(uint32_t x, uint32_t y) const {
  const uint8_t* row = GetRow(y);
  switch (m_bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8: return row[x];
    default: return 0;
  }
}

void CPicture::SetPixelIndex(uint32_t x, uint32_t y, uint8_t index) {
  uint8_t* row = GetRow(y);
  switch (m_bpp) {
    case 1: {
      const uint8_t mask = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = (index & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
      break;
    }
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      // Clears this pixel's half of the byte and leaves its neighbour's.
      row[x >> 1] = uint8_t((row[x >> 1] & ~(15 << shift)) | ((index & 15) << shift));
      break;
    }
    case 8: row[x] = index; break;
    default: break;
  }
}

RgbQuad CPicture::GetPixelColor(uint32_t x, uint32_t y) const {
  if (IsIndexed()) return m_palette[GetPixelIndex(x, y)];
  const uint8_t* p = GetRow(y) + size_t(x) * (m_bpp / 8);
  return RgbQuad{p[0], p[1], p[2], m_bpp == 32 ? p[3] : uint8_t(255)};
}

void CPicture::SetPixelColor(uint32_t x, uint32_t y, RgbQuad color) {
  if (IsIndexed()) {
    // The palette is not extended; the colour is replaced by its closest entry.
    SetPixelIndex(x, y, GetNearestIndex(color));
    return;
  }
  uint8_t* p = GetRow(y) + size_t(x) * (m_bpp / 8);
  p[0] = color.blue;
  p[1] = color.green;
  p[2] = color.red;
  if (m_bpp == 32) p[3] = color.alpha;
}

// Squared distance over four channels, alpha included, at most 260100. On a tie the lower index
// wins, and an empty palette gives 0.
uint8_t CPicture::GetNearestIndex(RgbQuad color) const {
  uint8_t best = 0;
  int bestDistance = -1;
  for (size_t i = 0; i < m_palette.size(); ++i) {
    const RgbQuad& e = m_palette[i];
    const int db = e.blue - color.blue, dg = e.green - color.green, dr = e.red - color.red,
              da = e.alpha - color.alpha;
    const int distance = db * db + dg * dg + dr * dr + da * da;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = uint8_t(i);
      if (distance == 0) break;
    }
  }
  return best;
}
