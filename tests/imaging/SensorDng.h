#pragma once
// A DNG of a Bayer sensor written by libtiff, for the RAW tests and the RAW fuzz seeds.
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sensordng {

// An uncompressed 16-bit DNG of width x height RGGB sites whose red sites see `red` and the others `other`,
// written through `path` (removed again); empty when libtiff cannot write there.
inline std::vector<uint8_t> Make(uint32_t width, uint32_t height, uint16_t red, uint16_t other,
                                 const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) return {};
  static const uint16_t kRepeat[2] = {2, 2};
  static const uint8_t kPattern[4] = {0, 1, 1, 2};
  static const uint8_t kVersion[4] = {1, 4, 0, 0};
  static const float kMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static const float kNeutral[3] = {1, 1, 1};
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tiff, TIFFTAG_MAKE, "Cofrix");
  TIFFSetField(tiff, TIFFTAG_MODEL, "Test sensor");
  TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, kRepeat);
  TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, kPattern);
  TIFFSetField(tiff, TIFFTAG_DNGVERSION, kVersion);
  TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Cofrix Test sensor");
  TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, kMatrix);
  TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, kNeutral);
  std::vector<uint16_t> row(width);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) row[x] = (x % 2 == 0 && y % 2 == 0) ? red : other;
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  TIFFClose(tiff);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  return bytes;
}

}  // namespace sensordng
