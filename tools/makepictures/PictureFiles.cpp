/*
 * Turns RGBA pictures into the bytes of BMP, ICO, CUR and toolbar data, reads the picture formats
 * back, and moves such bytes to and from disk. Encoding first hardens soft alpha where the depth
 * has none, then maps to palette indexes if needed, packs the rows bottom-up and puts the headers
 * in front. Bitmaps and icons share PackRows and PutInfoHeader on the way out and DecodeDib on the
 * way in, so a change to the row or header layout has to be made on both sides.
 */
#include "tools/makepictures/PictureFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "tools/makepictures/Palette.h"

namespace {

// Little-endian, low byte first, whatever the host's order: 1078 (0x0436) becomes 36 04 in hex.
// Bits above the lowest 16 are dropped.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Neither getter checks bounds; callers must first make sure that the bytes exist.
uint32_t Get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

// Rows are padded to a multiple of 4 bytes: 17 pixels at 4 bits are 68 bits, which round up to 3
// words or 12 bytes.
size_t RowBytes(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

// A positive height tells readers that the bottom row comes first, as PackRows stores it. A colour
// count of 0 stands for the full table of the bit depth.
void PutInfoHeader(Bytes& b, int width, int height, int bits, uint32_t imageBytes, uint32_t colours) {
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, 0);  // BI_RGB
  Put32(b, imageBytes);
  Put32(b, 2835);  // 72 dpi
  Put32(b, 2835);
  Put32(b, colours);
  Put32(b, 0);
}

void PutPalette(Bytes& b, const Palette& p) {
  for (const Rgba& c : p) {
    b.push_back(c.b);
    b.push_back(c.g);
    b.push_back(c.r);
    b.push_back(0);
  }
}

// Black at alpha 128 over a grey of 236 gives 236 * 127 / 255, rounded to 118, and the result is
// fully opaque.
Rgba Over(Rgba p, Rgba back) {
  float a = p.a / 255.0f;
  auto mix = [&](uint8_t f, uint8_t g) { return static_cast<uint8_t>(std::lround(f * a + g * (1 - a))); };
  return {mix(p.r, back.r), mix(p.g, back.g), mix(p.b, back.b), 255};
}

// Opaque where the art is mostly opaque (edges blended over a neutral face colour), clear elsewhere.
Image Harden(const Image& art, Rgba face) {
  Image out(art.width, art.height);
  // Pixels below 128 keep the cleared default, so alpha leaves here as either 0 or 255, and later
  // steps can take alpha 0 as the sole test for clear.
  for (size_t i = 0; i < art.pixels.size(); ++i)
    if (art.pixels[i].a >= 128) out.pixels[i] = Over(art.pixels[i], face);
  return out;
}

Rgba BackdropColour(Backdrop b) {
  switch (b) {
    case Backdrop::kMaskColour: return {kMaskGrey, kMaskGrey, kMaskGrey, 255};
    case Backdrop::kMagenta: return {255, 0, 255, 255};
    case Backdrop::kWhite: return {255, 255, 255, 255};
    case Backdrop::kCanvas: return {240, 240, 240, 255};
    case Backdrop::kAlpha: break;
  }
  return {0, 0, 0, 0};
}

// The numbers fit both palettes, because the 256 colours begin with the 16 standard ones.
uint8_t BackdropIndex(Backdrop b) {
  switch (b) {
    case Backdrop::kMaskColour: return 7;
    case Backdrop::kMagenta: return 13;
    case Backdrop::kCanvas: return 7;  // not used for 4-bit pictures
    default: return 15;
  }
}

// Pixel rows (bottom-up) of indexed or true-colour art.
Bytes PackRows(const Image& img, int bits, const std::vector<uint8_t>& indexes) {
  size_t stride = RowBytes(img.width, bits);
  // The zero fill is needed: the 1-bit and 4-bit cases OR their pixels into the bytes, and the
  // padding at the end of a row is left untouched.
  Bytes rows(stride * img.height, 0);
  for (int y = 0; y < img.height; ++y) {
    uint8_t* row = &rows[stride * (img.height - 1 - y)];
    for (int x = 0; x < img.width; ++x) {
      size_t i = static_cast<size_t>(y) * img.width + x;
      const Rgba& p = img.pixels[i];
      switch (bits) {
        case 1:
          if (indexes[i]) row[x / 8] |= 0x80 >> (x % 8);
          break;
        // The left pixel takes the high half of the byte: indexes 3 and 10 give 0x3A.
        case 4: row[x / 2] |= x % 2 ? indexes[i] : indexes[i] << 4; break;
        case 8: row[x] = indexes[i]; break;
        case 24:
          row[x * 3] = p.b;
          row[x * 3 + 1] = p.g;
          row[x * 3 + 2] = p.r;
          break;
        case 32:
          // Clear pixels are written as four zero bytes, so a colour hidden under alpha 0 does not
          // reach the file.
          row[x * 4] = p.a ? p.b : 0;
          row[x * 4 + 1] = p.a ? p.g : 0;
          row[x * 4 + 2] = p.a ? p.r : 0;
          row[x * 4 + 3] = p.a;
          break;
      }
    }
  }
  return rows;
}

// The XOR part of an icon or a bitmap body at 4 or 8 bits, with transparent pixels at transparentIndex.
std::vector<uint8_t> Indexes(const Image& hard, int bits, uint8_t transparentIndex, std::vector<uint8_t> reserved) {
  // Error diffusion speckles 16-pixel art on the 16-colour palette; the 256 colours have room for it.
  if (bits == 4) return QuantizeClean(hard, StandardPalette16(), transparentIndex, reserved);
  return Quantize(hard, Palette256(), transparentIndex, reserved, 0.85f);
}

}  // namespace

// At 32 bits the art passes through with its alpha and the backdrop is ignored. The lower depths
// harden the art first and then show clear pixels through the backdrop.
Bytes EncodeBmp(const Image& art, int bits, Backdrop backdrop) {
  Image pixels;
  std::vector<uint8_t> indexes;
  if (bits == 32) {
    pixels = art;
  } else {
    // Anti-aliased edges blend towards a light face colour, which suits both toolbars and white lists.
    Rgba face = backdrop == Backdrop::kCanvas ? Rgba{240, 240, 240, 255} : Rgba{236, 236, 236, 255};
    Image hard = Harden(art, face);
    Rgba back = BackdropColour(backdrop);
    bool masked = backdrop == Backdrop::kMaskColour || backdrop == Backdrop::kMagenta;
    if (bits == 24) {
      pixels = hard;
      for (Rgba& p : pixels.pixels) {
        if (p.a == 0) {
          p = back;
        } else if (masked && p.r == back.r && p.g == back.g && p.b == back.b) {
          // Flipping the lowest bit of green is hardly visible: magenta (255, 0, 255) becomes
          // (255, 1, 255).
          p.g ^= 1;  // an opaque pixel must never read as the mask colour
        }
      }
    } else {
      pixels = hard;
      uint8_t clear = BackdropIndex(backdrop);
      std::vector<uint8_t> reserved;
      // With a mask, this index belongs to the clear pixels, and opaque ones are matched to the
      // remaining entries.
      if (masked) reserved.push_back(clear);
      if (!masked) {
        // No mask: clear pixels take the backdrop colour and are quantized with the rest.
        for (Rgba& p : pixels.pixels)
          if (p.a == 0) p = back;
      }
      indexes = Indexes(pixels, bits, clear, reserved);
    }
  }
  Bytes rows = PackRows(pixels, bits, indexes);
  uint32_t colours = bits == 4 ? 16 : bits == 8 ? 256 : 0;
  // File header, info header and palette come before the rows: 118 bytes at 4 bits, 1078 at 8 bits
  // and 54 without a palette.
  uint32_t offset = 14 + 40 + colours * 4;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + static_cast<uint32_t>(rows.size()));
  Put32(out, 0);
  Put32(out, offset);
  PutInfoHeader(out, art.width, art.height, bits, static_cast<uint32_t>(rows.size()), colours);
  if (bits == 4) PutPalette(out, StandardPalette16());
  if (bits == 8) PutPalette(out, Palette256());
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

namespace {

// One icon or cursor image: header with doubled height, palette, XOR rows, AND rows.
Bytes IconImageBytes(const Image& art, int bits) {
  Image hard = bits == 32 ? art : Harden(art, {200, 200, 200, 255});
  std::vector<uint8_t> mask(art.pixels.size());
  // A set mask bit means clear. At 32 bits a half-transparent pixel stays unmasked, since its own
  // alpha describes it.
  for (size_t i = 0; i < art.pixels.size(); ++i) mask[i] = (bits == 32 ? art.pixels[i].a == 0 : hard.pixels[i].a == 0);
  std::vector<uint8_t> indexes;
  // Clear pixels get index 0, black in both palettes, so that XOR leaves the screen behind them as
  // it is. Nothing is reserved, because the mask, not the index, tells clear from black.
  if (bits == 4 || bits == 8) indexes = Indexes(hard, bits, 0, {});
  if (bits == 1) {
    indexes.resize(art.pixels.size());
    for (size_t i = 0; i < art.pixels.size(); ++i) {
      const Rgba& p = art.pixels[i];
      // The weights add up to 9, so the limit equals a mean brightness of 128: pure red gives 765,
      // below 1152, and turns black, while yellow gives 1785 and turns white. Clear pixels must be
      // 0 here, as a 1 under a set mask bit would invert the screen.
      indexes[i] = p.a >= 128 && (p.r * 3 + p.g * 4 + p.b * 2) >= 9 * 128;
      mask[i] = p.a < 128;
    }
  }
  Bytes xorRows = PackRows(hard, bits, indexes);
  Bytes andRows = PackRows(art, 1, mask);
  Bytes out;
  // The doubled height counts the XOR and AND rows together. A 32 x 32 picture at 4 bits states
  // height 64 and 512 + 128 = 640 bytes of rows.
  PutInfoHeader(out, art.width, art.height * 2, bits, static_cast<uint32_t>(xorRows.size() + andRows.size()), 0);
  if (bits == 1) PutPalette(out, {{0, 0, 0, 0}, {255, 255, 255, 0}});
  if (bits == 4) PutPalette(out, StandardPalette16());
  if (bits == 8) PutPalette(out, Palette256());
  out.insert(out.end(), xorRows.begin(), xorRows.end());
  out.insert(out.end(), andRows.begin(), andRows.end());
  return out;
}

// Writes the 6-byte header, one 16-byte entry per image and then the images. The two vectors must
// run in parallel, and the images must follow in the order in which the offsets were counted.
Bytes Directory(uint16_t type, const std::vector<Bytes>& images, const std::vector<std::array<uint16_t, 5>>& entries) {
  // entries: width, height, colour count, field 1 (planes or hot spot x), field 2 (bit count or hot spot y)
  Bytes out;
  Put16(out, 0);
  Put16(out, type);
  Put16(out, static_cast<uint32_t>(images.size()));
  // The first image starts right behind the entries, at 38 for two images.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const auto& e = entries[i];
    // The size field is a single byte, in which 0 stands for 256.
    out.push_back(e[0] >= 256 ? 0 : e[0]);
    out.push_back(e[1] >= 256 ? 0 : e[1]);
    out.push_back(static_cast<uint8_t>(e[2]));
    out.push_back(0);
    Put16(out, e[3]);
    Put16(out, e[4]);
    Put32(out, static_cast<uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const Bytes& img : images) out.insert(out.end(), img.begin(), img.end());
  return out;
}

}  // namespace

Bytes EncodeIco(const std::vector<IconFrame>& frames) {
  std::vector<Bytes> images;
  std::vector<std::array<uint16_t, 5>> entries;
  for (const IconFrame& f : frames) {
    images.push_back(IconImageBytes(f.art, f.bits));
    // The colour count is given for 4 bits alone; 0 is the usual value for depths whose count does
    // not fit or does not apply.
    entries.push_back({static_cast<uint16_t>(f.art.width), static_cast<uint16_t>(f.art.height),
                       static_cast<uint16_t>(f.bits == 4 ? 16 : 0), 1, static_cast<uint16_t>(f.bits)});
  }
  return Directory(1, images, entries);
}

// The type is 2 for cursors, and the entry fields that hold planes and bit count in an icon carry
// the hot spot instead. The picture is reduced to black, white and clear.
Bytes EncodeCur(const Image& art, int hotX, int hotY) {
  return Directory(2, {IconImageBytes(art, 1)},
                   {{static_cast<uint16_t>(art.width), static_cast<uint16_t>(art.height), 0, static_cast<uint16_t>(hotX),
                     static_cast<uint16_t>(hotY)}});
}

// Four 16-bit words and then one per button, so five buttons take 18 bytes. Ids must fit in 16
// bits, as Put16 drops the rest.
Bytes EncodeToolbar(const ToolbarSpec& t) {
  Bytes out;
  Put16(out, 1);
  Put16(out, t.buttonWidth);
  Put16(out, t.buttonHeight);
  Put16(out, static_cast<uint32_t>(t.buttons.size()));
  for (int id : t.buttons) Put16(out, static_cast<uint32_t>(id));
  return out;
}

// Writes to a neighbouring temporary file and renames it over the target, so a failed write leaves
// the old file in place. The temporary sits in the same directory because rename cannot cross file
// systems.
bool WriteFile(const std::string& path, const Bytes& data, std::string& error) {
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The message is built before close and unlink, which may overwrite errno.
      error = "cannot write " + temp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // close can report a late write error, so the rename runs after it and is skipped if it fails.
  if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot finish " + path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// After a read error, data still holds the bytes read so far; use it on a true result.
bool ReadFile(const std::string& path, Bytes& data, std::string& error) {
  data.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

namespace {

// Decodes a DIB (info header, palette, rows) starting at `at`; rows = height (or height / 2 for icons).
bool DecodeDib(const Bytes& f, size_t at, size_t end, bool icon, Image& out, int& bits) {
  if (end > f.size() || at + 40 > end || Get32(f, at) != 40) return false;
  int32_t w = static_cast<int32_t>(Get32(f, at + 4)), h = static_cast<int32_t>(Get32(f, at + 8));
  bits = static_cast<int>(Get16(f, at + 14));
  // Accepts uncompressed pictures stored bottom-up. The size limits also keep the byte counts
  // below small, and the height may be twice the width's limit because icons state it doubled.
  if (Get32(f, at + 16) != 0 || w <= 0 || h <= 0 || w > 4096 || h > 8192) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  int rows = icon ? h / 2 : h;
  uint32_t used = Get32(f, at + 32);
  // A count of 0 means the full table, such as 16 entries at 4 bits.
  size_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
  if (bits <= 8 && colours > (1u << bits)) return false;
  size_t pal = at + 40, data = pal + colours * 4;
  size_t stride = RowBytes(w, bits), maskStride = RowBytes(w, 1);
  // Checked once before the loops: palette, pixel rows and, for icons, mask rows must all end by
  // `end`, so the pointers below stay within the data.
  size_t need = data + stride * rows + (icon ? maskStride * rows : 0);
  if (need > end) return false;
  out = Image(w, rows);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = &f[data + stride * (rows - 1 - y)];
    const uint8_t* mrow = icon ? &f[data + stride * rows + maskStride * (rows - 1 - y)] : nullptr;
    for (int x = 0; x < w; ++x) {
      Rgba p{0, 0, 0, 255};
      size_t idx = 0;
      if (bits == 24 || bits == 32) {
        const uint8_t* q = row + x * (bits / 8);
        p = {q[2], q[1], q[0], static_cast<uint8_t>(bits == 32 ? q[3] : 255)};
      } else {
        if (bits == 8) idx = row[x];
        if (bits == 4) idx = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        if (bits == 1) idx = (row[x / 8] >> (7 - x % 8)) & 1;
        // A file may list fewer colours than its depth allows: with 10 entries at 4 bits, index 12
        // has no colour and the picture is refused.
        if (idx >= colours) return false;
        const uint8_t* q = &f[pal + idx * 4];
        p = {q[2], q[1], q[0], 255};
      }
      // A set mask bit clears the pixel even at 32 bits, whatever alpha was stored; its colour is
      // kept.
      if (mrow && ((mrow[x / 8] >> (7 - x % 8)) & 1)) p.a = 0;
      out.At(x, y) = p;
    }
  }
  return true;
}

}  // namespace

bool DecodeBmp(const Bytes& f, Backdrop backdrop, Image& out, int& bits) {
  if (f.size() < 14 + 40 || f[0] != 'B' || f[1] != 'M') return false;
  size_t offset = Get32(f, 10);
  if (!DecodeDib(f, 14, f.size(), false, out, bits)) return false;
  if (offset > f.size()) return false;
  Rgba key = BackdropColour(backdrop);
  bool masked = backdrop == Backdrop::kMaskColour || backdrop == Backdrop::kMagenta;
  // White and canvas backdrops stay opaque, since they cannot be told from art of the same colour.
  if (masked)
    for (Rgba& p : out.pixels)
      if (p.r == key.r && p.g == key.g && p.b == key.b) p.a = 0;
  return true;
}

bool DecodeIcoOrCur(const Bytes& f, std::vector<Image>& images, std::vector<int>& bits) {
  images.clear();
  bits.clear();
  if (f.size() < 6 || Get16(f, 0) != 0 || (Get16(f, 2) != 1 && Get16(f, 2) != 2)) return false;
  size_t count = Get16(f, 4);
  if (6 + count * 16 > f.size()) return false;
  for (size_t i = 0; i < count; ++i) {
    size_t e = 6 + i * 16;
    size_t length = Get32(f, e + 8), offset = Get32(f, e + 12);
    // Testing offset first keeps the subtraction from wrapping below zero.
    if (offset > f.size() || length > f.size() - offset) return false;
    Image img;
    int b = 0;
    // One bad image fails the whole file, though images decoded before it remain in the vectors.
    if (!DecodeDib(f, offset, offset + length, true, img, b)) return false;
    images.push_back(std::move(img));
    bits.push_back(b);
  }
  return true;
}
