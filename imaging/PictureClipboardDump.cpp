/*
 * Turns a picture into one flat byte block and back. Writing goes through AppendDump, which calls
 * itself once for each frame; reading goes through ReadDump, which walks the same sections in the
 * same order with a Reader that refuses to run past the end. Both sides must change together,
 * because the sections carry no lengths of their own: each size follows from width, height and
 * depth in the information record. ReadDump may fail with the picture half filled, so
 * ReadClipboardPictureDump empties it again before it reports false.
 */
#include "imaging/PictureClipboardDump.h"

#include <cstring>

#include "imaging/DibCodec.h"

namespace {

constexpr uint32_t kDumpMagic = 0x47495843;  // "CXIG"
constexpr uint32_t kDumpVersion = 1;
constexpr size_t kHeaderSize = 40;
// Bound on the reading side only: a record that declares more frames than this is refused before
// the first frame is read.
constexpr uint32_t kMaxFrames = 4096;

// The information record: what the bitmap cannot say. Offsets inside the 2616 bytes.
enum InfoField : size_t {
  // Each number field takes 4 bytes, written by Put32 and read by Get32; a signed value such as
  // the transparent index -1 travels as 0xFFFFFFFF and is cast back to int32_t.
  kInfoMagic = 0,
  kInfoVersion = 4,
  kInfoWidth = 8,
  kInfoHeight = 12,
  kInfoBpp = 16,
  kInfoType = 20,
  kInfoTransparent = 24,
  kInfoXDpi = 28,
  kInfoYDpi = 32,
  kInfoBackground = 36,  // B, G, R, A
  kInfoFrameDelay = 40,
  kInfoCurrentFrame = 44,
  kInfoFrameCount = 48,
  kInfoBox = 52,         // left, top, right, bottom
  kInfoJpegQuality = 68, // thousandths
  kInfoPaletteAlpha = 72,  // one byte per palette entry
};
// The alpha bytes end at 72 + 256 = 328; the rest of the record stays zero from the resize in
// AppendDump.
static_assert(kInfoPaletteAlpha + 256 <= kClipboardInfoSize);

// Low byte first whatever the machine's own order, so 0x1234 becomes 34 12 00 00.
void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
// Each byte is widened to uint32_t before its shift, since a byte of 128 or more shifted by 24
// would not fit a signed int.
uint32_t Get32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Appends one dump to `out`, which may already hold others. Frames are dumped with `withFrames`
// false, so they record a frame count of 0 and the nesting stops after one level.
void AppendDump(const CPicture& picture, bool withFrames, std::vector<uint8_t>& out) {
  std::vector<uint8_t> dib;
  AppendDib(picture, false, dib);
  // The info header goes out twice, here and at the front of the packed bitmap below; ReadDump
  // compares the two copies.
  out.insert(out.end(), dib.begin(), dib.begin() + kHeaderSize);
  const size_t info = out.size();
  out.resize(info + kClipboardInfoSize, 0);
  // Points into `out`, so it holds only until `out` grows again: the record must be complete
  // before the bitmap is inserted.
  uint8_t* record = out.data() + info;
  Put32(record + kInfoMagic, kDumpMagic);
  Put32(record + kInfoVersion, kDumpVersion);
  Put32(record + kInfoWidth, picture.GetWidth());
  Put32(record + kInfoHeight, picture.GetHeight());
  Put32(record + kInfoBpp, picture.GetBpp());
  Put32(record + kInfoType, uint32_t(picture.GetType()));
  Put32(record + kInfoTransparent, uint32_t(picture.GetTransparentIndex()));
  Put32(record + kInfoXDpi, picture.GetXDpi());
  Put32(record + kInfoYDpi, picture.GetYDpi());
  const RgbQuad background = picture.GetBackgroundColor();
  std::memcpy(record + kInfoBackground, &background, 4);
  Put32(record + kInfoFrameDelay, picture.GetFrameDelay());
  Put32(record + kInfoCurrentFrame, picture.GetCurrentFrame());
  const uint32_t frames = withFrames ? picture.GetFrameCount() : 0;
  Put32(record + kInfoFrameCount, frames);
  const PictureBox box = picture.GetSelectionBox();
  Put32(record + kInfoBox, uint32_t(box.left));
  Put32(record + kInfoBox + 4, uint32_t(box.top));
  Put32(record + kInfoBox + 8, uint32_t(box.right));
  Put32(record + kInfoBox + 12, uint32_t(box.bottom));
  // Rounded to the nearest thousandth: 87.5 is stored as 87500.
  Put32(record + kInfoJpegQuality, uint32_t(picture.GetJpegQuality() * 1000 + 0.5f));
  // Palette alpha travels here because ReadDump takes only blue, green and red from the bitmap's
  // palette. Pictures above 8 bpp have no palette and leave these bytes zero.
  for (size_t i = 0; i < picture.Palette().size() && i < 256; ++i)
    record[kInfoPaletteAlpha + i] = picture.Palette()[i].alpha;
  out.insert(out.end(), dib.begin(), dib.end());
  std::fill(dib.begin(), dib.end(), 0);  // its rows are the picture's pixels

  const size_t pixels = size_t(picture.GetWidth()) * picture.GetHeight();
  const bool alpha = picture.GetBpp() == 32;
  out.push_back(alpha ? 1 : 0);
  if (alpha) {
    for (uint32_t y = 0; y < picture.GetHeight(); ++y) {
      const uint8_t* row = picture.GetRow(y);
      for (uint32_t x = 0; x < picture.GetWidth(); ++x) out.push_back(row[4 * x + 3]);
    }
  }
  const uint8_t* mask = picture.SelectionMask();
  out.push_back(mask ? 1 : 0);
  if (mask) out.insert(out.end(), mask, mask + pixels);
  out.push_back(0);  // layers
  out.push_back(frames != 0 ? 1 : 0);
  for (uint32_t i = 0; i < frames; ++i) AppendDump(picture.Frames()[i], false, out);
}

// Cursor over the dump's bytes, which it does not own. The position never exceeds the size, and a
// Take that fails leaves it where it was.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  const uint8_t* Take(size_t n) {
    // Compared by subtraction, which cannot wrap because m_at <= m_size; m_at + n could overflow
    // for a huge n and pass.
    if (n > m_size - m_at) return nullptr;
    const uint8_t* p = m_data + m_at;
    m_at += n;
    return p;
  }
  bool Byte(uint8_t& v) {
    const uint8_t* p = Take(1);
    if (p) v = *p;
    return p != nullptr;
  }
  bool AtEnd() const { return m_at == m_size; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// Reads one dump and leaves `in` just behind it, so that frames can follow one another.
// `withFrames` is false for a frame, which makes a frame with frames of its own an error and
// bounds the recursion.
bool ReadDump(Reader& in, bool withFrames, CPicture& picture) {
  const uint8_t* header = in.Take(kHeaderSize);
  const uint8_t* record = in.Take(kClipboardInfoSize);
  if (!header || !record || Get32(record + kInfoMagic) != kDumpMagic || Get32(record + kInfoVersion) != kDumpVersion)
    return false;
  const uint32_t width = Get32(record + kInfoWidth), height = Get32(record + kInfoHeight);
  const uint32_t bpp = Get32(record + kInfoBpp);
  // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
  if (width == 0 || height == 0 || uint64_t(width) * height > CPicture::kMaxPixels) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // The bitmap must be the one the record describes, with a whole palette and bottom-up rows.
  const uint8_t* dibHeader = in.Take(kHeaderSize);
  if (!dibHeader || std::memcmp(dibHeader, header, kHeaderSize) != 0) return false;
  // Offsets of the standard bitmap info header: size 0, width 4, height 8, bit count 14,
  // compression 16. A positive height means bottom-up rows, and compression 0 means plain pixels.
  if (Get32(header) != kHeaderSize || Get32(header + 4) != width || Get32(header + 8) != height ||
      uint32_t(header[14] | header[15] << 8) != bpp || Get32(header + 16) != 0)
    return false;
  // 2, 16 or 256 entries for 1, 4 or 8 bpp, and 0 above that.
  const uint32_t colors = bpp <= 8 ? 1u << bpp : 0;
  if (Get32(header + 32) != colors) return false;
  if (!picture.Create(width, height, bpp)) return false;
  // With no colours this takes 0 bytes and still yields a non-null pointer, so 24 and 32 bpp pass
  // the check.
  const uint8_t* palette = in.Take(size_t(colors) * 4);
  if (!palette) return false;
  for (uint32_t i = 0; i < colors; ++i)
    picture.Palette()[i] = RgbQuad{palette[4 * i], palette[4 * i + 1], palette[4 * i + 2],
                                   record[kInfoPaletteAlpha + i]};
  const size_t stride = picture.GetStride();
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t* row = in.Take(stride);
    if (!row) return false;
    // Turns the rows top-down: with height 3, the first stored row lands in row 2.
    std::memcpy(picture.GetRow(height - 1 - r), row, stride);
  }
  const size_t pixels = size_t(width) * height;
  uint8_t flag = 0;
  // The alpha section must be there exactly when the depth is 32.
  if (!in.Byte(flag) || flag > 1 || (flag == 1) != (bpp == 32)) return false;
  if (flag) {
    const uint8_t* alpha = in.Take(pixels);
    if (!alpha) return false;
    // Replaces whatever the fourth byte of each pixel held after the row copy.
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) picture.GetRow(y)[4 * x + 3] = alpha[size_t(y) * width + x];
  }
  if (!in.Byte(flag) || flag > 1) return false;
  if (flag) {
    const uint8_t* mask = in.Take(pixels);
    // SelectionCreate gives a mask of width x height bytes, just what is copied into it, and an
    // empty box, which the recorded one then replaces. Without a mask the recorded box is ignored.
    if (!mask || !picture.SelectionCreate()) return false;
    std::memcpy(picture.SelectionMask(), mask, pixels);
    picture.SetSelectionBox(PictureBox{int32_t(Get32(record + kInfoBox)), int32_t(Get32(record + kInfoBox + 4)),
                                       int32_t(Get32(record + kInfoBox + 8)), int32_t(Get32(record + kInfoBox + 12))});
  }
  if (!in.Byte(flag) || flag != 0) return false;  // layers are never written
  const uint32_t frames = Get32(record + kInfoFrameCount);
  // Flag and count must agree: a flag of 1 with no frames, or 0 with some, is refused.
  if (!in.Byte(flag) || flag > 1 || (flag == 1) != (frames != 0) || (frames != 0 && !withFrames) || frames > kMaxFrames)
    return false;
  for (uint32_t i = 0; i < frames; ++i) {
    CPicture frame;
    if (!ReadDump(in, false, frame)) return false;
    picture.Frames().push_back(std::move(frame));
  }
  const int32_t transparent = int32_t(Get32(record + kInfoTransparent));
  // An index outside the palette becomes -1: 20 in a 16-colour picture, or any index at 24 bpp,
  // where `colors` is 0.
  picture.SetTransparentIndex(transparent >= 0 && uint32_t(transparent) < colors ? transparent : -1);
  picture.SetType(int(Get32(record + kInfoType)));
  picture.SetResolution(Get32(record + kInfoXDpi), Get32(record + kInfoYDpi));
  RgbQuad background;
  std::memcpy(&background, record + kInfoBackground, 4);
  picture.SetBackgroundColor(background);
  picture.SetFrameDelay(Get32(record + kInfoFrameDelay));
  const uint32_t current = Get32(record + kInfoCurrentFrame);
  // Falls back to the first frame when the index is out of range, such as 5 of 3 frames.
  picture.SetCurrentFrame(frames != 0 && current < frames ? current : 0);
  const float quality = float(Get32(record + kInfoJpegQuality)) / 1000;
  picture.SetJpegQuality(quality <= 100 ? quality : 100);
  return true;
}

}  // namespace

std::vector<uint8_t> DumpPictureForClipboard(const CPicture& picture) {
  std::vector<uint8_t> out;
  if (picture.IsValid()) AppendDump(picture, true, out);
  return out;
}

// Starts from a fresh picture because ReadDump appends frames and sets a selection only if one is
// stored. The null test comes before any read, and bytes left over after the dump make it fail
// too.
bool ReadClipboardPictureDump(const uint8_t* data, size_t size, CPicture& picture) {
  picture = CPicture();
  Reader in(data, size);
  if (data != nullptr && ReadDump(in, true, picture) && in.AtEnd()) return true;
  picture = CPicture();
  return false;
}

// HasAlpha adds the indexed pictures whose palette has an entry that is not opaque.
bool NeedsClipboardDump(const CPicture& picture) {
  return picture.IsValid() && (picture.GetBpp() == 32 || picture.GetTransparentIndex() >= 0 || picture.HasAlpha());
}
