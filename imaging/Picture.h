#pragma once
// The in-memory picture that every subsystem hands around: 1, 4, 8, 24 or 32 bits per pixel, rows top-down,
// each row padded to 4 bytes. 24 bpp pixels are B, G, R; 32 bpp pixels are B, G, R, A. Pictures of 8 bpp or
// fewer carry a palette of 2^bpp entries whose alpha bytes give their transparency; sub-byte pixels are packed
// with the leftmost pixel in the high bits.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

struct RgbQuad {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t alpha = 255;

  static constexpr RgbQuad FromRgb(uint32_t rgb) {  // 0xRRGGBB
    return RgbQuad{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 255};
  }
  bool operator==(const RgbQuad&) const = default;
};

// A rectangle of the picture, rows counted from the top, right and bottom inclusive. Empty while left > right.
struct PictureBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;
  bool IsEmpty() const { return left > right || top > bottom; }
  bool operator==(const PictureBox&) const = default;
};

// A metadata segment in the form a JPEG file holds it (APP1 with Exif or XMP, APP2 with an ICC profile, APP13
// with IPTC, a comment, any other APPn), whatever format the picture came from (MetadataSegments.h); marker 0
// holds a piece of the format `format` of its own that no JPEG segment takes.
struct RawSegment {
  uint8_t marker = 0;  // 0xE0 + n for APPn, 0xFE for a comment, 0
  std::vector<uint8_t> bytes;  // without marker and length
  int format = 0;  // PictureFormat, for marker 0
  bool operator==(const RawSegment&) const = default;
};

// What the file held that the picture in memory does not, so no save writes it again: the save names it first.
struct UnheldFileData {
  uint32_t sampleBits = 0;     // bits a sample of the file's pixels when more than the 8 kept, else 0
  uint64_t trailerBytes = 0;   // bytes after a JPEG's end of image (a camera's trailer), padding aside
  bool operator==(const UnheldFileData&) const = default;
};

// Called with each pixel buffer just before it goes back to the system, after it was wiped; null by default.
// Pictures hold decrypted deposits, so a freed buffer must not keep them. Any thread may call it.
using PixelReleaseHook = void (*)(const void* bytes, size_t size);
void SetPixelReleaseHook(PixelReleaseHook hook);
// Overwrites `size` bytes with zeros in a way the compiler keeps, then tells the hook.
void WipePixelMemory(void* bytes, size_t size);

// Pixel memory from calloc: a big picture's pages come zeroed from the system, so a new picture costs no pass
// over its bytes until they are written (an operation's output can then be stopped at its first row). Elements
// made without a value are left as calloc gave them, which is zero only in a fresh allocation. The memory is
// wiped before it is freed.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t n) {
    WipePixelMemory(p, n * sizeof(T));
    std::free(p);
  }
  template <class U>
  void construct(U*) {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

class CPicture {
 public:
  CPicture() = default;
  // Copies carry the pixels, the palette, the selection, the frames and every setting.
  CPicture(const CPicture& other);
  CPicture& operator=(const CPicture& other);
  CPicture(CPicture&& other) noexcept;
  CPicture& operator=(CPicture&& other) noexcept;
  // Wipes the palette, the selection mask and the metadata segments too (the pixels wipe themselves).
  ~CPicture();

  // Upper bound for width x height of any picture made or decoded; decoders check a declared size against it
  // before they allocate.
  static constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

  // Allocates a zeroed picture; pictures of 8 bpp or fewer get a grey ramp palette. False (and an empty
  // picture) for a bpp other than 1, 4, 8, 24, 32, a zero side, or more than `maxPixels` pixels.
  bool Create(uint32_t width, uint32_t height, uint32_t bpp, uint64_t maxPixels = kMaxPixels);
  void Destroy();
  bool IsValid() const { return m_width != 0; }

  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  uint32_t GetBpp() const { return m_bpp; }
  size_t GetStride() const { return m_stride; }
  uint8_t* GetRow(uint32_t y) { return m_bits.data() + size_t(y) * m_stride; }
  const uint8_t* GetRow(uint32_t y) const { return m_bits.data() + size_t(y) * m_stride; }
  uint8_t* GetBits() { return m_bits.data(); }
  const uint8_t* GetBits() const { return m_bits.data(); }
  size_t GetBitsSize() const { return m_bits.size(); }

  // Palette of 2^bpp entries for pictures of 8 bpp or fewer, empty otherwise.
  std::vector<RgbQuad>& Palette() { return m_palette; }
  const std::vector<RgbQuad>& Palette() const { return m_palette; }
  bool IsIndexed() const { return m_bpp <= 8 && m_bpp != 0; }
  // 32 bpp, or a palette entry that is not opaque.
  bool HasAlpha() const;
  // Indexed with a palette whose entries all have red = green = blue.
  bool IsGrayScale() const;

  // The format the picture was decoded from (PictureFormat), 0 when it was made in memory.
  int GetType() const { return m_type; }
  void SetType(int type) { m_type = type; }

  // Resolution in dots per inch; 0 when unknown. The picture's own (its file's, kept through operations) comes
  // first; a stand-in (the options') only fills in where the picture has none, and may change at any time.
  uint32_t GetXDpi() const { return HasOwnResolution() ? m_xDpi : m_standInXDpi; }
  uint32_t GetYDpi() const { return HasOwnResolution() ? m_yDpi : m_standInYDpi; }
  bool HasOwnResolution() const { return m_xDpi != 0 && m_yDpi != 0; }
  void SetResolution(uint32_t xDpi, uint32_t yDpi) { m_xDpi = xDpi; m_yDpi = yDpi; }
  void SetStandInResolution(uint32_t xDpi, uint32_t yDpi) { m_standInXDpi = xDpi; m_standInYDpi = yDpi; }
  // Takes `other`'s own resolution and its stand-in, each as what it is.
  void CopyResolution(const CPicture& other) {
    SetResolution(other.m_xDpi, other.m_yDpi);
    SetStandInResolution(other.m_standInXDpi, other.m_standInYDpi);
  }

  // Palette index shown as transparent, -1 for none.
  int GetTransparentIndex() const { return m_transparentIndex; }
  void SetTransparentIndex(int index) { m_transparentIndex = index; }
  // The colour behind the picture (canvas growth, blending away the alpha).
  RgbQuad GetBackgroundColor() const { return m_background; }
  void SetBackgroundColor(RgbQuad color) { m_background = color; }
  // The codec option word of one format (PictureFormat id); 0 for ids outside the table.
  uint32_t GetCodecOption(int format) const;
  void SetCodecOption(int format, uint32_t option);
  // JPEG quality for encoding, 0..100.
  float GetJpegQuality() const { return m_jpegQuality; }
  void SetJpegQuality(float quality) { m_jpegQuality = quality; }

  // Metadata segments of the file the picture came from, written back by the same codec.
  std::vector<RawSegment>& RawSegments() { return m_rawSegments; }
  const std::vector<RawSegment>& RawSegments() const { return m_rawSegments; }
  const UnheldFileData& GetUnheldFileData() const { return m_unheld; }
  void SetUnheldFileData(const UnheldFileData& unheld) { m_unheld = unheld; }

  // Frames of a picture with several images (icons of several sizes): each a whole picture. The picture
  // itself holds a copy of the current frame.
  std::vector<CPicture>& Frames() { return m_frames; }
  const std::vector<CPicture>& Frames() const { return m_frames; }
  uint32_t GetFrameCount() const { return uint32_t(m_frames.size()); }
  uint32_t GetCurrentFrame() const { return m_currentFrame; }
  void SetCurrentFrame(uint32_t index) { m_currentFrame = index; }
  // Display time of the frame in hundredths of a second.
  uint32_t GetFrameDelay() const { return m_frameDelay; }
  void SetFrameDelay(uint32_t delay) { m_frameDelay = delay; }

  // Selection mask: one byte per pixel (0 outside, 255 fully inside), row by row like the pixels, and the
  // box around its non-zero bytes.
  bool HasSelection() const { return !m_selection.empty(); }
  // A cleared mask of the picture's size with an empty box; false without pixels.
  bool SelectionCreate();
  void SelectionDelete();
  uint8_t* SelectionMask() { return m_selection.empty() ? nullptr : m_selection.data(); }
  const uint8_t* SelectionMask() const { return m_selection.empty() ? nullptr : m_selection.data(); }
  PictureBox GetSelectionBox() const { return m_selectionBox; }
  void SetSelectionBox(const PictureBox& box) { m_selectionBox = box; }

  // Progress of a running operation (0..100) and the flag that asks it to stop; read and written from other
  // threads without a lock.
  uint32_t GetProgress() const { return m_progress.load(std::memory_order_relaxed); }
  void SetProgress(uint32_t percent) { m_progress.store(percent > 100 ? 100 : percent, std::memory_order_relaxed); }
  bool GetEscape() const { return m_escape.load(std::memory_order_relaxed); }
  void SetEscape(bool escape) { m_escape.store(escape, std::memory_order_relaxed); }

  // Pixel access; coordinates must lie inside the picture.
  uint8_t GetPixelIndex(uint32_t x, uint32_t y) const;
  void SetPixelIndex(uint32_t x, uint32_t y, uint8_t index);
  RgbQuad GetPixelColor(uint32_t x, uint32_t y) const;
  // Indexed pictures take the nearest palette entry.
  void SetPixelColor(uint32_t x, uint32_t y, RgbQuad color);
  // The palette entry closest to `color` (squared distance over red, green, blue and alpha).
  uint8_t GetNearestIndex(RgbQuad color) const;

 private:
  void CopySettings(const CPicture& other);
  void WipeSideData();

  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_bpp = 0;
  size_t m_stride = 0;
  int m_type = 0;
  uint32_t m_xDpi = 0;
  uint32_t m_yDpi = 0;
  uint32_t m_standInXDpi = 0;
  uint32_t m_standInYDpi = 0;
  int m_transparentIndex = -1;
  RgbQuad m_background{255, 255, 255, 0};
  float m_jpegQuality = 90;
  uint32_t m_codecOptions[32] = {};
  std::vector<uint8_t, ZeroedAllocator<uint8_t>> m_bits;
  std::vector<RgbQuad> m_palette;
  std::vector<uint8_t> m_selection;
  PictureBox m_selectionBox;
  std::vector<CPicture> m_frames;
  std::vector<RawSegment> m_rawSegments;
  UnheldFileData m_unheld;
  uint32_t m_currentFrame = 0;
  uint32_t m_frameDelay = 0;
  std::atomic<uint32_t> m_progress{0};
  std::atomic<bool> m_escape{false};
};

// Bytes of one row of `width` pixels at `bpp`, padded to 4; 0 when that does not fit in memory sizes.
size_t PictureStride(uint32_t width, uint32_t bpp);
