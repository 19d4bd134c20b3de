// Damaged and hostile files fail with an error text, never a crash or an over-read (run under the sanitizers).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OwnCodecPictures.h"
#include "imaging/PictureFormat.h"

using namespace owncodec;

namespace {

std::vector<uint8_t> Encoded(int format, uint32_t bpp, Palette palette = Palette::kColour) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(EncodePicture(MakePicture(bpp, palette), format, bytes)) << GetPictureError();
  return bytes;
}

// Overwrites bytes in place, low byte first: PutLe(b, 18, 16000, 4) stores 80 3E 00 00 at offsets
// 18 to 21. The range must already lie inside b, as the indexing is unchecked.
void PutLe(std::vector<uint8_t>& b, size_t at, uint32_t v, int size) {
  for (int i = 0; i < size; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void PutBe(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
// Changes the first match and may lengthen the file. The text must be present: a failed find gives
// npos, for which replace throws.
std::vector<uint8_t> ReplaceText(std::vector<uint8_t> b, const std::string& from, const std::string& to) {
  std::string s(b.begin(), b.end());
  s.replace(s.find(from), from.size(), to);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A run-length file of a few bytes claiming 16000 x 16000 pixels, inside the pixel ceiling: BMP RLE8, TGA
// type 11, PCX, RAS type 2.
std::vector<uint8_t> Bomb(int format) {
  std::vector<uint8_t> b;
  if (format == kFormatBmp) {
    b = Encoded(kFormatBmp, 8);
    // Keeps both BMP headers and the 256 four-byte palette entries, 1078 bytes, and drops the
    // pixels. Compression 1 at offset 30 selects RLE8; the new data is one run of 255 pixels and
    // the end-of-bitmap mark.
    b.resize(14 + 40 + 1024);
    PutLe(b, 18, 16000, 4), PutLe(b, 22, 16000, 4), PutLe(b, 30, 1, 4);
    b.insert(b.end(), {255, 1, 0, 1});
  } else if (format == kFormatTga) {
    // 0x80, 0x3E is 16000 low byte first, for width and height; the packet 0xFF, 0 repeats one
    // pixel 128 times.
    b = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3E, 0x80, 0x3E, 8, 0, 0xFF, 0};
  } else if (format == kFormatPcx) {
    b = Encoded(kFormatPcx, 8);
    b.resize(128);
    // PCX stores the last column and row, so 15999 means 16000 pixels from a start of 0. The data
    // byte 0xFF is a run of 63.
    PutLe(b, 8, 15999, 2), PutLe(b, 10, 15999, 2), PutLe(b, 66, 16000, 2);
    b.insert(b.end(), {0xFF, 0});
  } else {
    b = Encoded(kFormatRas, 24);
    b.resize(32);
    // In RAS type 2, 0x80 opens a run and 0xFF means 256 copies, far short of the claimed raster.
    PutBe(b, 4, 16000), PutBe(b, 8, 16000), PutBe(b, 20, 2);
    b.insert(b.end(), {0x80, 0xFF, 0});
  }
  return b;
}

}  // namespace

// Decodes an intact file cut at five lengths, then its enlarged copy, then copies with one damaged
// byte. The Bomb cases go through the enlarged step alone, because they hold no intact file.
TEST(OwnCodecCorruption, CutAndOversizedFilesFailCleanly) {
  struct Case {
    int format;
    std::vector<uint8_t> bytes;
    // Length up to the pixel data or, for some icons, a shorter leading part; header - 1 makes a
    // cut inside it.
    size_t header;
    std::vector<uint8_t> huge;  // size fields set to 0x7FFFFFFF (or the field's largest value)
  };
  std::vector<Case> cases;
  auto add = [&](int format, std::vector<uint8_t> bytes, size_t header, auto&& enlarge) {
    std::vector<uint8_t> huge = bytes;
    enlarge(huge);
    cases.push_back({format, std::move(bytes), header, std::move(huge)});
  };
  for (uint32_t bpp : {4u, 24u, 32u})
    add(kFormatBmp, Encoded(kFormatBmp, bpp), 54, [](auto& b) { PutLe(b, 18, 0x7FFFFFFF, 4), PutLe(b, 22, 0x7FFFFFFF, 4); });
  add(kFormatIco, Encoded(kFormatIco, 8), 22 + 40, [](auto& b) { PutLe(b, 26, 0x7FFFFFFF, 4), PutLe(b, 30, 0x7FFFFFFF, 4); });
  add(kFormatIco, Encoded(kFormatIco, 32), 22, [](auto& b) { PutLe(b, 4, 0xFFFF, 2); });  // image count
  add(kFormatIco, Encoded(kFormatIco, 32), 22, [](auto& b) { PutLe(b, 14, 0x7FFFFFFF, 4); });  // image bytes
  add(kFormatTga, Encoded(kFormatTga, 8), 18 + 768, [](auto& b) { PutLe(b, 12, 0xFFFF, 2), PutLe(b, 14, 0xFFFF, 2); });
  add(kFormatTga, Encoded(kFormatTga, 32), 18, [](auto& b) { PutLe(b, 12, 0xFFFF, 2), PutLe(b, 14, 0xFFFF, 2); });
  for (uint32_t bpp : {1u, 8u, 24u})
    add(kFormatPcx, Encoded(kFormatPcx, bpp), 128, [](auto& b) { PutLe(b, 8, 0xFFFF, 2), PutLe(b, 10, 0xFFFF, 2); });
  add(kFormatWbmp, Encoded(kFormatWbmp, 1, Palette::kBlackWhite), 4, [](auto& b) {
    // Width and height take one byte each at offsets 2 and 3. Their replacements are five-byte
    // numbers with seven bits per byte, 3 + 4 x 7 = 31 set bits, which is 0x7FFFFFFF.
    b.erase(b.begin() + 2, b.begin() + 4);
    b.insert(b.begin() + 2, {0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x87, 0xFF, 0xFF, 0xFF, 0x7F});
  });
  add(kFormatPnm, Encoded(kFormatPnm, 24), 13, [](auto& b) { b = ReplaceText(b, "37 23", "2147483647 2147483647"); });
  add(kFormatPnm, Encoded(kFormatPnm, 1, Palette::kBlackWhite), 9,
      [](auto& b) { b = ReplaceText(b, "37 23", "2147483647 2147483647"); });
  for (uint32_t bpp : {1u, 8u, 24u})
    add(kFormatRas, Encoded(kFormatRas, bpp), 32, [](auto& b) { PutBe(b, 4, 0x7FFFFFFF), PutBe(b, 8, 0x7FFFFFFF); });
  add(kFormatPgx, Encoded(kFormatPgx, 8, Palette::kGrey), 16,
      [](auto& b) { b = ReplaceText(b, "37 23", "2147483647 2147483647"); });
  add(kFormatSka, Encoded(kFormatSka, 8), 9 + 1024, [](auto& b) { PutLe(b, 0, 0xFFFF, 2), PutLe(b, 2, 0xFFFF, 2); });
  for (int format : {kFormatBmp, kFormatTga, kFormatPcx, kFormatRas}) {
    const std::vector<uint8_t> bomb = Bomb(format);
    cases.push_back({format, {}, 0, bomb});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.bytes.size() << " bytes");
    CPicture picture;
    for (size_t cut : {size_t(0), size_t(1), c.header - 1, c.bytes.size() / 2, c.bytes.size() - 1}) {
      // Bomb cases have no bytes, so some cut sizes above wrap round as unsigned; leaving here
      // keeps them unused.
      if (c.bytes.empty()) break;
      // A copy of exactly the cut length, so the sanitizer sees any read past it.
      const std::vector<uint8_t> part(c.bytes.begin(), c.bytes.begin() + long(cut));
      EXPECT_FALSE(DecodePicture(c.format, part.data(), part.size(), picture)) << "cut at " << cut;
      EXPECT_FALSE(GetPictureError().empty());
      EXPECT_FALSE(picture.IsValid());
    }
    EXPECT_FALSE(DecodePicture(c.format, c.huge.data(), c.huge.size(), picture)) << "huge";
    EXPECT_FALSE(GetPictureError().empty());
    // Flipped bytes anywhere: a result either way, but never a crash.
    for (size_t i = 0; i < c.bytes.size(); i += 3) {
      std::vector<uint8_t> flipped = c.bytes;
      flipped[i] ^= 0xA5;
      DecodePicture(c.format, flipped.data(), flipped.size(), picture);
    }
  }
}

TEST(OwnCodecCorruption, ColourMapBesideTrueColourIsIgnored) {
  // A 24-bit raster of one pixel that carries an 8-entry colour map.
  std::vector<uint8_t> ras(32, 0);
  PutBe(ras, 0, 0x59A66A95), PutBe(ras, 4, 1), PutBe(ras, 8, 1), PutBe(ras, 12, 24), PutBe(ras, 20, 1);
  PutBe(ras, 24, 1), PutBe(ras, 28, 24);
  // Eight entries of three bytes, all 9, so a reader that took the map for pixels would return 9,
  // 9, 9. The pixel's fourth byte pads the row to an even length.
  ras.resize(32 + 24, 9);
  ras.insert(ras.end(), {10, 20, 30, 0});
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatRas, ras.data(), ras.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetBpp(), 24u);
  EXPECT_EQ(picture.GetPixelColor(0, 0), (RgbQuad{10, 20, 30, 255}));
}
