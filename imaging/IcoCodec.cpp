/*
 * Reads and writes icon and cursor containers. DecodeIco checks the directory, then hands each
 * image's bytes to DecodeIcoEntry, which accepts a PNG or a device-independent bitmap and turns
 * the AND mask into alpha where needed. The images share one shrinking pixel and byte budget, and
 * the caller's picture is assigned only after all of them decode. EncodeIco writes a single image
 * and fills in its size once the bitmap is appended.
 */
#include "imaging/IcoCodec.h"

#include <cstring>
#include <new>

#include "imaging/CodecSupport.h"
#include "imaging/DibCodec.h"
#include "imaging/IncreaseBpp.h"
#include "imaging/PictureFormat.h"
#include "imaging/PngCodec.h"

using namespace codec;

namespace {

constexpr const char* kName = "ICO";

}  // namespace

bool DecodeIcoEntry(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
    if (!DecodePng(data, size, picture, options, nullptr)) return Fail(kName, "damaged PNG image");
    return true;
  }
  DibInfo info;
  if (!DecodeDib(data, size, 0, true, picture, options, &info)) return false;
  if (info.alphaChannel) return true;
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  const size_t maskStride = PictureStride(width, 1);
  // Icons without a mask are opaque.
  if (uint64_t(maskStride) * height > size - info.end) return true;
  const uint8_t* mask = data + info.end;
  bool anyClear = false;
  // A mask of zero bits hides nothing, so the picture then keeps its own depth instead of growing
  // to 32 bpp.
  for (size_t i = 0; i < maskStride * height && !anyClear; ++i) anyClear = mask[i] != 0;
  if (!anyClear) return true;
  try {
    if (picture.GetBpp() != 32 && !IncreaseBpp(picture, 32)) return Fail(kName, "cannot apply the mask");
  } catch (const std::bad_alloc&) {
    picture.Destroy();
    return Fail(kName, "out of memory for the mask");
  }
  // Mask rows are stored bottom up, hence the mirrored row number. The leftmost pixel is the high
  // bit: x = 10 reads bit 5 of byte 1, and a set bit gives alpha 0.
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t* bits = mask + maskStride * r;
    uint8_t* row = picture.GetRow(height - 1 - r);
    for (uint32_t x = 0; x < width; ++x) row[4 * x + 3] = (bits[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
  }
  return true;
}

bool DecodeIco(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  if (size < 6) return Fail(kName, "truncated directory");
  const uint16_t type = Le16(data + 2), count = Le16(data + 4);
  if (Le16(data) != 0 || (type != 1 && type != 2)) return Fail(kName, "not an icon or cursor directory");
  if (count == 0) return Fail(kName, "no images");
  if (count > options.maxFrames)
    return Fail(kName, std::to_string(count) + " images exceed the limit of " + std::to_string(options.maxFrames));
  if (!CheckBytes(kName, 6 + 16ull * count, size)) return false;

  std::vector<CPicture> frames(count);
  DecodeOptions left = options;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + 6 + 16 * i;
    const uint32_t bytes = Le32(entry + 8), offset = Le32(entry + 12);
    // Testing the offset first keeps size - offset from wrapping.
    if (offset > size || bytes > size - offset)
      return Fail(kName, "image " + std::to_string(i) + " lies outside the file");
    if (!DecodeIcoEntry(data + offset, bytes, frames[i], left)) return false;
    // All images together stay within the pixel ceiling.
    left.maxPixels -= std::min<uint64_t>(left.maxPixels, uint64_t(frames[i].GetWidth()) * frames[i].GetHeight());
    // Subtracting at most what is left stops at 0 instead of wrapping to a huge limit.
    left.maxBytes -= std::min<uint64_t>(left.maxBytes, frames[i].GetBitsSize());
    frames[i].SetType(kFormatIco);
  }
  size_t best = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    const uint64_t area = uint64_t(frames[i].GetWidth()) * frames[i].GetHeight(),
                   bestArea = uint64_t(frames[best].GetWidth()) * frames[best].GetHeight();
    // Equal areas go to the greater depth; a full tie keeps the earlier image.
    if (area > bestArea || (area == bestArea && frames[i].GetBpp() > frames[best].GetBpp())) best = i;
  }
  // Copied, not moved, because the frame list below still needs this image.
  picture = frames[best];
  if (count > 1) {
    picture.Frames() = std::move(frames);
    picture.SetCurrentFrame(uint32_t(best));
  }
  return true;
}

bool EncodeIco(const CPicture& picture, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  if (width > 256 || height > 256) return Fail(kName, "icons hold at most 256 x 256 pixels");
  out.clear();
  PutLe16(out, 0);
  PutLe16(out, 1);
  PutLe16(out, 1);
  const uint32_t bpp = picture.GetBpp();
  // A side of 256 becomes 0 in its byte, which the format reads as 256. The colour count is 16 for
  // 4 bpp and 0 from 8 bpp up.
  out.insert(out.end(), {uint8_t(width), uint8_t(height), uint8_t(bpp < 8 ? 1u << bpp : 0), 0});
  PutLe16(out, 1);
  PutLe16(out, bpp);
  PutLe32(out, 0);
  PutLe32(out, 22);
  AppendDib(picture, true, out);
  const uint32_t bytes = uint32_t(out.size() - 22);
  // The size field at offset 14 was written as 0 above; it is filled in low byte first, without
  // the 22 bytes of header and entry.
  for (int i = 0; i < 4; ++i) out[14 + i] = uint8_t(bytes >> (8 * i));
  return true;
}
