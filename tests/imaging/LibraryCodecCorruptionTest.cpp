// Damaged and hostile files of the codecs on packaged libraries fail with an error text, never a crash, an
// escape of the library's error or an allocation of the declared size (run under the sanitizers).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "OwnCodecPictures.h"
#include "imaging/PictureFormat.h"

using namespace owncodec;

namespace {

std::vector<uint8_t> Encoded(int format, uint32_t bpp) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(EncodePicture(MakePicture(bpp), format, bytes)) << GetPictureError();
  return bytes;
}

// A little-endian TIFF of one 8-bit grey page (or RGB with three samples) of the given size whose single strip
// holds `strip`; `claimAlpha` adds an extra-samples tag naming one alpha sample.
std::vector<uint8_t> HandTiff(uint32_t width, uint32_t height, uint16_t compression, std::vector<uint8_t> strip,
                              uint16_t samples = 1, bool claimAlpha = false) {
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const uint32_t stripAt = 8;
  std::vector<Entry> entries = {{256, 4, width},       {257, 4, height},  {258, 3, 8},
                                {259, 3, compression}, {262, 3, samples == 3 ? 2u : 1u}, {273, 4, stripAt},
                                {277, 3, samples},     {278, 4, height},  {279, 4, uint32_t(strip.size())}};
  if (claimAlpha) entries.push_back({338, 3, 1});
  std::vector<uint8_t> b = {'I', 'I', 42, 0, 0, 0, 0, 0};
  b.insert(b.end(), strip.begin(), strip.end());
  if (b.size() % 2) b.push_back(0);
  const uint32_t ifd = uint32_t(b.size());
  std::memcpy(b.data() + 4, &ifd, 4);
  const uint16_t count = uint16_t(entries.size());
  b.insert(b.end(), {uint8_t(count), uint8_t(count >> 8)});
  for (const Entry& e : entries) {
    const uint32_t n = 1;
    uint8_t raw[12];
    std::memcpy(raw, &e.tag, 2), std::memcpy(raw + 2, &e.type, 2), std::memcpy(raw + 4, &n, 4);
    std::memcpy(raw + 8, &e.value, 4);
    b.insert(b.end(), raw, raw + 12);
  }
  b.insert(b.end(), 4, 0);
  return b;
}

// Our GIF of 2 x 2 pixels with its screen and image claiming `side` x `side`.
std::vector<uint8_t> HandGif(uint16_t side) {
  CPicture small;
  small.Create(2, 2, 1);
  std::vector<uint8_t> b;
  EncodePicture(small, kFormatGif, b);
  const size_t image = 13;  // header and screen; the image brings its own palette
  EXPECT_EQ(b.at(image), 0x2C);
  for (const size_t at : {size_t(6), size_t(8), image + 5, image + 7})
    b[at] = uint8_t(side), b[at + 1] = uint8_t(side >> 8);
  return b;
}

// Our lossless codestream of the test pattern with its image and tile sizes claiming `side` x `side`.
std::vector<uint8_t> HandCodestream(uint32_t side) {
  std::vector<uint8_t> b;
  EncodeOptions lossless;
  lossless.jpegQuality = 100;
  EXPECT_TRUE(EncodePicture(MakePicture(24), kFormatJpc, b, lossless)) << GetPictureError();
  for (const size_t at : {size_t(8), size_t(12), size_t(24), size_t(28)})  // Xsiz, Ysiz, XTsiz, YTsiz of SIZ
    b[at] = uint8_t(side >> 24), b[at + 1] = uint8_t(side >> 16), b[at + 2] = uint8_t(side >> 8), b[at + 3] = uint8_t(side);
  return b;
}

// Our MNG of the test pattern whose header claims `width` x `height`, with its checksum mended.
std::vector<uint8_t> HandMng(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b = Encoded(kFormatMng, 24);
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "MHDR");
  for (const auto& [at, side] : {std::pair{size_t(16), width}, {size_t(20), height}})
    b[at] = uint8_t(side >> 24), b[at + 1] = uint8_t(side >> 16), b[at + 2] = uint8_t(side >> 8), b[at + 3] = uint8_t(side);
  const uint32_t crc = uint32_t(crc32(0, b.data() + 12, 4 + 28));
  for (int i = 0; i < 4; ++i) b[44 + i] = uint8_t(crc >> (24 - 8 * i));
  return b;
}

}  // namespace

TEST(LibraryCodecCorruption, CutDamagedAndOversizedFilesFailCleanly) {
  struct Case {
    const char* name;
    int format;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (const auto& [format, bpp] : {std::pair{kFormatGif, 8u}, {kFormatGif, 24u}, {kFormatTiff, 8u},
                                    {kFormatTiff, 24u}, {kFormatTiff, 1u}, {kFormatJp2, 24u}, {kFormatJpc, 32u},
                                    {kFormatMng, 24u}, {kFormatMng, 32u}}) {
    const std::vector<uint8_t> whole = Encoded(format, bpp);
    for (const size_t keep : {size_t(7), size_t(20), whole.size() / 2, whole.size() - 2})
      cases.push_back({"cut", format, std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep))});
  }
  cases.push_back({"gif 65535 square", kFormatGif, HandGif(65535)});
  cases.push_back({"tiff 100000 square", kFormatTiff, HandTiff(100000, 100000, 1, {1, 2, 3, 4})});
  // Within the pixel ceiling, but a few bytes cannot expand to 16000 x 16000 pixels.
  cases.push_back({"tiff deflate bomb", kFormatTiff, HandTiff(16000, 16000, 8, {0x78, 0x9C, 0x03, 0, 0, 0, 0, 1})});
  cases.push_back({"tiff strip outside the file", kFormatTiff, [] {
                     std::vector<uint8_t> b = HandTiff(4, 4, 1, std::vector<uint8_t>(16, 7));
                     b[8 + 16 + 2 + 5 * 12 + 8] = 0xF0;  // strip offset far past the end
                     return b;
                   }()});
  cases.push_back({"jpc 100000 square", kFormatJpc, HandCodestream(100000)});
  // Within the pixel ceiling, but its three components need three times the samples.
  cases.push_back({"jpc of 16000 x 16000 in three components", kFormatJpc, HandCodestream(16000)});
  cases.push_back({"mng 100000 square", kFormatMng, HandMng(100000, 100000)});
  cases.push_back({"mng of 16000 x 16000 in a few bytes", kFormatMng, HandMng(16000, 16000)});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.format) + " " + std::to_string(c.bytes.size()));
    CPicture picture;
    EXPECT_FALSE(DecodePicture(c.format, c.bytes.data(), c.bytes.size(), picture));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_FALSE(GetPictureError().empty());
  }
}

TEST(LibraryCodecCorruption, HandMadeFilesOfTheTablesAreSound) {
  // The hand-made files of the table above decode once their sizes are honest, so the table tests the limits.
  CPicture picture;
  const std::vector<uint8_t> gif = HandGif(2);
  EXPECT_TRUE(DecodePicture(kFormatGif, gif.data(), gif.size(), picture)) << GetPictureError();
  // libtiff ends a loop of pages: one page.
  std::vector<uint8_t> loop = HandTiff(4, 4, 1, std::vector<uint8_t>(16, 7));
  const uint32_t ifd = 8 + 16;
  std::memcpy(loop.data() + loop.size() - 4, &ifd, 4);
  ASSERT_TRUE(DecodePicture(kFormatTiff, loop.data(), loop.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetFrameCount(), 0u);
  const std::vector<uint8_t> tiff = HandTiff(4, 4, 1, std::vector<uint8_t>(16, 7));
  ASSERT_TRUE(DecodePicture(kFormatTiff, tiff.data(), tiff.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetPixelColor(3, 3).red, 7);
  const std::vector<uint8_t> codestream = HandCodestream(kWidth);  // the tile as wide as the picture is high
  ASSERT_TRUE(DecodePicture(kFormatJpc, codestream.data(), codestream.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetWidth(), kWidth);
  const std::vector<uint8_t> mng = HandMng(kWidth, kHeight);
  ASSERT_TRUE(DecodePicture(kFormatMng, mng.data(), mng.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetHeight(), kHeight);
}

// Three samples a pixel with a tag that claims one of them is alpha: the rows hold no alpha byte, so the page
// is read as plain RGB and nothing is read past a row.
TEST(LibraryCodecCorruption, AlphaClaimedBesideThreeSamplesReadsAsRgb) {
  std::vector<uint8_t> strip;
  for (int i = 0; i < 4 * 4; ++i) strip.insert(strip.end(), {10, 20, 30});
  const std::vector<uint8_t> tiff = HandTiff(4, 4, 1, strip, 3, true);
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatTiff, tiff.data(), tiff.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetBpp(), 24u);
  EXPECT_EQ(picture.GetPixelColor(3, 3).red, 10);
  EXPECT_EQ(picture.GetPixelColor(3, 3).blue, 30);
}

// A profile chunk of no bytes at all has nothing to inflate: it is kept as the file's own chunk.
TEST(LibraryCodecCorruption, AnEmptyProfileChunkIsKeptAsItStands) {
  std::vector<uint8_t> png = Encoded(kFormatPng, 24);
  ASSERT_GT(png.size(), 12u);
  std::vector<uint8_t> chunk = {0, 0, 0, 0, 'i', 'C', 'C', 'P'};
  const uLong crc = crc32(0, chunk.data() + 4, 4);
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(crc >> shift));
  png.insert(png.end() - 12, chunk.begin(), chunk.end());  // before IEND
  CPicture picture;
  ASSERT_TRUE(DecodePicture(kFormatPng, png.data(), png.size(), picture)) << GetPictureError();
  EXPECT_EQ(picture.GetWidth(), kWidth);
}
