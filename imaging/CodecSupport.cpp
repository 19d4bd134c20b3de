/*
 * Holds the thread's last picture error and the checks a decoder runs before it allocates. The
 * checks report through Fail, which stores the text and returns false, so a decoder can return
 * their result directly. CreatePicture runs the size and memory checks before it makes the
 * picture, and PictureRows::Begin goes through it for row decoders. Success does not clear the
 * text, so an older error stays until another overwrites it.
 */
#include "imaging/CodecSupport.h"

#include <algorithm>
#include <new>

namespace {
thread_local std::string t_lastError;
}  // namespace

const std::string& GetPictureError() { return t_lastError; }
void SetPictureError(std::string text) { t_lastError = std::move(text); }

namespace codec {

bool Fail(const char* format, const std::string& why) {
  SetPictureError(std::string(format) + ": " + why);
  return false;
}

void WarnTruncated(const char* format) { SetPictureError(std::string(format) + ": truncated: the picture is incomplete"); }

bool CheckSize(const char* format, uint64_t width, uint64_t height, const DecodeOptions& options) {
  if (width == 0 || height == 0) return Fail(format, "the picture has no pixels");
  const uint64_t limit = std::min<uint64_t>(options.maxPixels, CPicture::kMaxPixels);
  // Both sides are held to 32 bits first, so the 64-bit product cannot overflow.
  if (width > UINT32_MAX || height > UINT32_MAX || width * height > limit)
    return Fail(format, "declared size " + std::to_string(width) + " x " + std::to_string(height) +
                            " exceeds the limit of " + std::to_string(limit) + " pixels");
  return true;
}

bool CheckBytes(const char* format, uint64_t needed, uint64_t available) {
  if (needed > available)
    return Fail(format, "truncated: needs " + std::to_string(needed) + " bytes, has " + std::to_string(available));
  return true;
}

bool CheckExpansion(const char* format, uint64_t pixels, uint64_t available, uint64_t pixelsPerByte) {
  // Dividing avoids the overflow a product could hit, but rounds down: 1030 pixels at 8 per byte
  // give 128, so 128 bytes pass. pixelsPerByte must not be 0.
  if (available == 0 || pixels / pixelsPerByte > available)
    return Fail(format, "declared size needs more data than the " + std::to_string(available) +
                            " bytes present can hold");
  return true;
}

// Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which take 8 words or
// 32 bytes.
uint64_t PictureBytes(uint64_t width, uint64_t height, uint32_t bpp) { return (width * bpp + 31) / 32 * 4 * height; }

bool CheckMemory(const char* format, uint64_t bytes, const DecodeOptions& options) {
  if (bytes > options.maxBytes) {
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    // The need is rounded up and the limit down, so the message shows a need above the limit even
    // when they differ by one byte.
    return Fail(format, "the picture needs " + std::to_string((bytes + kMiB - 1) / kMiB) + " MiB, which exceeds the limit of " +
                            std::to_string(options.maxBytes / kMiB) + " MiB");
  }
  return true;
}

bool CreatePicture(const char* format, CPicture& picture, uint32_t width, uint32_t height, uint32_t bpp,
                   const DecodeOptions& options) {
  if (!CheckSize(format, width, height, options)) return false;
  if (!CheckMemory(format, PictureBytes(width, height, bpp), options)) return false;
  try {
    if (picture.Create(width, height, bpp, options.maxPixels)) return true;
  } catch (const std::bad_alloc&) {
    picture.Destroy();
    return Fail(format, "out of memory for " + std::to_string(width) + " x " + std::to_string(height));
  }
  return Fail(format, "cannot make a picture of " + std::to_string(bpp) + " bits per pixel");
}

bool PictureRows::Begin(uint32_t width, uint32_t height, uint32_t bpp, const std::vector<RgbQuad>& palette) {
  if (!CreatePicture(m_format, m_picture, width, height, bpp, m_options)) return false;
  // Copies the shorter of the two lengths: surplus entries are dropped, and missing ones keep what
  // Create gave them.
  if (m_picture.IsIndexed()) std::copy_n(palette.begin(), std::min(palette.size(), m_picture.Palette().size()), m_picture.Palette().begin());
  return true;
}

void SetPaletteSize(CPicture& picture, size_t count) {
  for (size_t i = count; i < picture.Palette().size(); ++i) picture.Palette()[i] = RgbQuad{0, 0, 0, 255};
}

}  // namespace codec
