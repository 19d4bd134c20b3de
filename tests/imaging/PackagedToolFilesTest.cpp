// Files written by netpbm, ImageMagick and the OpenJPEG tools at test time decode to the picture they were
// made from. Left out: 1-bit files of netpbm's pnmtorast (it drops the last partial byte of each row, as its
// own rasttopnm shows) and ImageMagick's TGA files (it writes rows top first but marks them bottom first).
#include <gtest/gtest.h>

#include <cstdlib>

#include "OwnCodecPictures.h"
#include "TestPictures.h"
#include "imaging/PictureFormat.h"

using namespace owncodec;

namespace {

// The sources: many colours, sixteen colours, black and white, grey, and colours with alpha.
enum class Source { kRich, kFew, kTwo, kGrey, kAlpha };

// Gives a pixel's colour both for the source file and for the comparison. RgbQuad lists blue,
// green, red, alpha, so in kRich red is x * 7. Red and green stay below 256 at this size (252 and
// 242 at most), which makes all 851 colours different, too many for a palette of 256.
RgbQuad SourceColour(Source source, uint32_t x, uint32_t y) {
  switch (source) {
    case Source::kRich: return RgbQuad{uint8_t((x + y) * 5), uint8_t(y * 11), uint8_t(x * 7), 255};
    case Source::kFew: {
      // x / 3 + y / 2 runs from 0 to 23, so modulo 16 all sixteen colours occur. At 36, 22 it is
      // 23, i = 7: blue 112, green 192, red 280 - 256 = 24.
      const uint32_t i = (x / 3 + y / 2) % 16;
      return RgbQuad{uint8_t(i * 16), uint8_t(255 - i * 9), uint8_t(i * 40), 255};
    }
    case Source::kTwo: return (x + y) % 3 == 0 ? RgbQuad{0, 0, 0, 255} : RgbQuad{255, 255, 255, 255};
    case Source::kGrey: {
      const uint8_t g = uint8_t(x * 7 + y * 3);
      return RgbQuad{g, g, g, 255};
    }
    case Source::kAlpha: {
      RgbQuad c = SourceColour(Source::kRich, x, y);
      c.alpha = uint8_t((x * 29 + y * 3) % 256);
      return c;
    }
  }
  return {};
}

// Writes the picture in the netpbm format that suits the source and returns its path; the caller
// removes the file. The bytes are laid out by hand, so none of our encoders is involved.
std::string WriteSource(Source source) {
  std::string header;
  const std::string size = std::to_string(kWidth) + " " + std::to_string(kHeight);
  // The samples start right after the header's last line feed. The PAM text spells out 37 and 23
  // and has to follow kWidth and kHeight.
  if (source == Source::kTwo) header = "P4\n" + size + "\n";
  else if (source == Source::kGrey) header = "P5\n" + size + "\n255\n";
  else if (source == Source::kAlpha)
    header = "P7\nWIDTH 37\nHEIGHT 23\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  else header = "P6\n" + size + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (uint32_t y = 0; y < kHeight; ++y) {
    // A row takes (37 + 7) / 8 = 5 bytes; the 3 bits left over stay 0.
    std::vector<uint8_t> bits((kWidth + 7) / 8, 0);
    for (uint32_t x = 0; x < kWidth; ++x) {
      const RgbQuad c = SourceColour(source, x, y);
      if (source == Source::kTwo) {
        // PBM marks black with a 1, highest bit first: x = 10 sets 0x20 in byte 1.
        if (c.red == 0) bits[x / 8] |= uint8_t(0x80 >> (x % 8));
      } else if (source == Source::kGrey) {
        bytes.push_back(c.red);
      } else {
        bytes.insert(bytes.end(), {c.red, c.green, c.blue});
        if (source == Source::kAlpha) bytes.push_back(c.alpha);
      }
    }
    if (source == Source::kTwo) bytes.insert(bytes.end(), bits.begin(), bits.end());
  }
  // Indexed by the value of Source, so both lists must keep the same order. The OpenJPEG tool
  // chooses its reader by the extension.
  const char* names[] = {"rich.ppm", "few.ppm", "two.pbm", "grey.pgm", "alpha.pam"};
  const std::string path = testpictures::TempPath(names[int(source)]);
  testpictures::WriteFile(path, bytes);
  return path;
}

}  // namespace

// Runs each tool in a shell, decodes its output and compares it with SourceColour directly, so the
// expected picture passes through none of our decoders. The depth the decoder reports is checked
// as well.
TEST(PackagedToolFiles, DecodeEqualToTheirSource) {
  struct Case {
    int format;
    Source source;
    const char* command;  // IN and OUT stand for the file names
    uint32_t bpp;
    int tolerance;
  };
  // Tolerance follows the loss in the tool: five-bit channels have 32 levels about 8 apart, a
  // maximum of 100 has steps of 2.55, and going through 1000 or 4095 levels can shift a value by
  // 1.
  const Case cases[] = {
      {kFormatBmp, Source::kRich, "ppmtobmp IN > OUT", 24, 0},
      {kFormatBmp, Source::kFew, "ppmtobmp IN > OUT", 4, 0},
      {kFormatBmp, Source::kFew, "ppmtobmp -bpp=8 IN > OUT", 8, 0},
      {kFormatBmp, Source::kTwo, "ppmtobmp IN > OUT", 1, 0},
      {kFormatBmp, Source::kRich, "ppmtobmp -windows IN > OUT", 24, 0},
      {kFormatBmp, Source::kRich, "ppmtobmp -os2 IN > OUT", 24, 0},
      {kFormatBmp, Source::kRich, "/usr/bin/convert IN -define bmp:subtype=RGB565 BMP:OUT", 24, 8},
      {kFormatBmp, Source::kRich, "/usr/bin/convert IN -define bmp:subtype=RGB555 BMP:OUT", 24, 8},
      {kFormatBmp, Source::kAlpha, "/usr/bin/convert IN BMP:OUT", 32, 0},
      {kFormatBmp, Source::kFew, "/usr/bin/convert IN -type palette -compress RLE BMP3:OUT", 8, 0},
      {kFormatPcx, Source::kRich, "ppmtopcx IN > OUT", 24, 0},
      {kFormatPcx, Source::kFew, "ppmtopcx IN > OUT", 4, 0},
      {kFormatPcx, Source::kFew, "ppmtopcx -8bit IN > OUT", 8, 0},
      {kFormatPcx, Source::kTwo, "ppmtopcx IN > OUT", 1, 0},
      {kFormatPcx, Source::kFew, "/usr/bin/convert IN -type palette PCX:OUT", 8, 0},
      {kFormatRas, Source::kRich, "pnmtorast IN > OUT", 24, 0},
      {kFormatRas, Source::kRich, "pnmtorast -rle IN > OUT", 24, 0},
      {kFormatRas, Source::kFew, "pnmtorast IN > OUT", 8, 0},
      {kFormatRas, Source::kFew, "pnmtorast -rle IN > OUT", 8, 0},
      {kFormatRas, Source::kGrey, "pnmtorast IN > OUT", 8, 0},
      {kFormatWbmp, Source::kTwo, "pbmtowbmp IN > OUT", 1, 0},
      {kFormatTga, Source::kRich, "pamtotga IN > OUT", 24, 0},
      {kFormatTga, Source::kRich, "pamtotga -norle IN > OUT", 24, 0},
      {kFormatTga, Source::kFew, "pamtotga -cmap IN > OUT", 8, 0},
      {kFormatTga, Source::kGrey, "pamtotga -mono IN > OUT", 8, 0},
      {kFormatTga, Source::kAlpha, "pamtotga IN > OUT", 32, 0},
      {kFormatIco, Source::kRich, "pamtowinicon IN > OUT", 24, 0},  // alpha bytes all 0: opaque
      {kFormatIco, Source::kAlpha, "pamtowinicon IN > OUT", 32, 0},
      {kFormatIco, Source::kRich, "/usr/bin/convert IN ICO:OUT", 32, 0},
      {kFormatIco, Source::kFew, "/usr/bin/convert IN -type palette ICO:OUT", 4, 0},
      {kFormatPnm, Source::kRich, "pnmtoplainpnm IN > OUT", 24, 0},
      {kFormatPnm, Source::kGrey, "pnmtoplainpnm IN > OUT", 8, 0},
      {kFormatPnm, Source::kTwo, "pnmtoplainpnm IN > OUT", 1, 0},
      {kFormatPnm, Source::kRich, "pamdepth 65535 IN > OUT", 24, 0},
      {kFormatPnm, Source::kGrey, "pamdepth 1000 IN | pnmtoplainpnm > OUT", 8, 1},
      {kFormatPnm, Source::kRich, "pamdepth 100 IN > OUT", 24, 2},
      {kFormatPgx, Source::kGrey, "opj_compress -i IN -o OUT.j2k -n 3 && opj_decompress -i OUT.j2k -o OUT.pgx && mv OUT_0.pgx OUT", 8, 0},
      {kFormatPgx, Source::kGrey, "pamdepth 4095 IN > OUT.pgm && opj_compress -i OUT.pgm -o OUT.j2k -n 3 && opj_decompress -i OUT.j2k -o OUT.pgx && mv OUT_0.pgx OUT", 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string in = WriteSource(c.source);
    const std::string out = testpictures::TempPath("tool.out");
    std::string command = c.command;
    // The search starts again from the front after each replacement, so a temporary path must
    // contain neither IN nor OUT. The shell joins the quoted path to what follows it, so OUT.j2k
    // becomes one file name.
    for (size_t at; (at = command.find("IN")) != std::string::npos;) command.replace(at, 2, "'" + in + "'");
    for (size_t at; (at = command.find("OUT")) != std::string::npos;) command.replace(at, 3, "'" + out + "'");
    // The brackets let the redirections cover a whole chain, while an inner > OUT keeps its
    // target. In a pipe the status checked below is that of the last command.
    command = "(" + command + ") 2>/dev/null >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The output is in memory before both files go, and they go before the decoding checks that
    // can end the test.
    const std::vector<uint8_t> bytes = testpictures::ReadFile(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    CPicture picture;
    ASSERT_TRUE(DecodePicture(c.format, bytes.data(), bytes.size(), picture)) << GetPictureError();
    EXPECT_EQ(picture.GetBpp(), c.bpp);
    CPicture want;
    // 32 bits hold the alpha of kAlpha and make SamePixels compare by colour alone, since a tool
    // may order a palette in its own way.
    ASSERT_TRUE(want.Create(kWidth, kHeight, 32));
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) want.SetPixelColor(x, y, SourceColour(c.source, x, y));
    EXPECT_TRUE(SamePixels(want, picture, c.tolerance));
  }
}

// Sixteen-bit samples become the nearest eight-bit level (v x 255 / 65535, rounded), as netpbm's pamdepth and the
// PNM reader give them: netpbm's pnmtopng writes the PNG from the same 16-bit source.
TEST(PackagedToolFiles, SixteenBitPngSamplesRound) {
  constexpr uint32_t width = 64, height = 32;
  for (const bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    const uint32_t samples = grey ? 1 : 3;
    const std::string header = std::string(grey ? "P5\n" : "P6\n") + std::to_string(width) + " " +
                               std::to_string(height) + "\n65535\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    std::vector<uint16_t> values;
    for (uint32_t i = 0; i < width * height * samples; ++i) {
      const uint16_t v = uint16_t((i * 97 + 129) % 65536);  // every level, both sides of each half step
      values.push_back(v);
      bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
    }
    const std::string source = testpictures::TempPath("deep.pnm"), png = testpictures::TempPath("deep.png");
    testpictures::WriteFile(source, bytes);
    const std::string command = "pnmtopng '" + source + "' > '" + png + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> file = testpictures::ReadFile(png);
    // Offset 24 follows the 8-byte signature, the chunk's length and type, and width and height.
    // At 8 bits the tool would have done the rounding itself and the decoder's would go untested.
    ASSERT_EQ(file[24], 16);  // the bit depth in the header
    CPicture fromPng, fromPnm;
    ASSERT_TRUE(DecodePicture(kFormatPng, file.data(), file.size(), fromPng)) << GetPictureError();
    ASSERT_TRUE(DecodePicture(kFormatPnm, bytes.data(), bytes.size(), fromPnm)) << GetPictureError();
    size_t wrong = 0;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        for (uint32_t s = 0; s < samples; ++s) {
          // Adding 32767, half the divisor, rounds to nearest: 129 gives (32895 + 32767) / 65535 =
          // 1 and 128 gives 0. Taking the high byte of 129 would give 0 instead.
          const uint8_t expected = uint8_t((uint32_t(values[(y * width + x) * samples + s]) * 255 + 32767) / 65535);
          const RgbQuad png8 = fromPng.GetPixelColor(x, y), pnm8 = fromPnm.GetPixelColor(x, y);
          const uint8_t got[] = {png8.red, png8.green, png8.blue}, other[] = {pnm8.red, pnm8.green, pnm8.blue};
          // PNG mismatches are counted and reported as one number, while the PNM reader stops the
          // test at its first.
          wrong += got[s] != expected;
          ASSERT_EQ(other[s], expected);
        }
    EXPECT_EQ(wrong, 0u);
    std::remove(source.c_str()), std::remove(png.c_str());
  }
}

// Tiled TIFF from libtiff's tiffcp, uncompressed and compressed, with tiles that overhang the picture, decodes to
// what libtiff's own tifftopnm makes of it.
TEST(PackagedToolFiles, TiledTiffDecodesAsTifftopnmReadsIt) {
  struct Case {
    Source source;
    const char* options;
  };
  // Tiles of 16 x 16 cover 37 x 23 with 3 across and 2 down, so the last column overhangs by 11
  // pixels and the last row by 9. With -p separate each channel lies in tiles of its own.
  const Case cases[] = {
      {Source::kRich, "-c none"}, {Source::kGrey, "-c none"}, {Source::kFew, "-c none"},
      {Source::kTwo, "-c none"},  {Source::kRich, "-c lzw"},  {Source::kRich, "-c zip -p separate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.source)) + std::string(" ") + c.options);
    const std::string source = WriteSource(c.source), strips = source + ".tif", tiles = source + ".tiles.tif",
                      reference = source + ".ref.pnm";
    // The steps are joined by &&, so one failure fails the command: convert writes the TIFF,
    // tiffcp cuts it into tiles, tifftopnm makes the reference. kFew is requested as a palette
    // image to cover indexed tiles.
    const std::string command = "/usr/bin/convert '" + source + "' " + (c.source == Source::kFew ? "-type palette " : "") +
                                "-compress none '" + strips + "' && tiffcp " + c.options + " -t -w 16 -l 16 '" + strips +
                                "' '" + tiles + "' && tifftopnm '" + tiles + "' > '" + reference + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> tiled = testpictures::ReadFile(tiles), expected = testpictures::ReadFile(reference);
    CPicture picture, want;
    ASSERT_TRUE(DecodePicture(kFormatTiff, tiled.data(), tiled.size(), picture)) << GetPictureError();
    // The reference passes through our PNM reader, which the tests above check against known
    // colours.
    ASSERT_TRUE(DecodePicture(kFormatPnm, expected.data(), expected.size(), want)) << GetPictureError();
    EXPECT_TRUE(SamePixels(want, picture));
    for (const std::string& path : {source, strips, tiles, reference}) std::remove(path.c_str());
  }
}
