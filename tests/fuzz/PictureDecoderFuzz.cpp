// One picture decoder of our own, chosen by kFuzzPictureFormat (a PictureFormat id) that each target's one-line
// source defines, so this file compiles once for all of them. Whatever it accepts must be a consistent picture that
// our encoder writes (where there is one) and the decoder reads back.
#include <unistd.h>

#include <string>

#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/imaging/RectangleMetafile.h"
#include "tests/imaging/SensorDng.h"

extern const int kFuzzPictureFormat;

namespace {

const int& kFormat = kFuzzPictureFormat;

DecodeOptions Limits() {
  DecodeOptions options;
  options.maxPixels = uint64_t(1) << 22;  // keeps each run small; the ceiling itself is the same code
  options.maxFrames = 16;
  return options;
}

CPicture Sample(uint32_t bpp) {
  CPicture picture;
  picture.Create(9, 5, bpp);
  for (size_t i = 0; i < picture.Palette().size(); ++i)
    picture.Palette()[i] = RgbQuad{uint8_t(i * 40), uint8_t(255 - i * 3), uint8_t(i * 7), 255};
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 9; ++x)
      picture.SetPixelColor(x, y, RgbQuad{uint8_t(x * 30), uint8_t(y * 50), uint8_t(x * y * 5), uint8_t(x * 28)});
  return picture;
}

}  // namespace

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&) {
  std::vector<FuzzInput> seeds;
  for (uint32_t bpp : {1u, 4u, 8u, 24u, 32u}) {
    FuzzInput bytes;
    if (EncodePicture(Sample(bpp), kFormat, bytes)) seeds.push_back(bytes);
  }
  if (kFormat == kFormatBmp) {  // a run-length bitmap of 4 x 2 pixels
    FuzzInput rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0};
    rle.resize(14 + 40 + 16, 0);
    rle[46] = 4;  // four palette entries
    rle.insert(rle.end(), {2, 1, 2, 2, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1});
    seeds.push_back(rle);
  }
  if (kFormat == kFormatRaw)  // nothing writes RAW: a small sensor of our own
    seeds.push_back(sensordng::Make(16, 12, 40000, 9000, "/tmp/fuzz_seed_" + std::to_string(getpid()) + ".dng"));
  if (kFormat == kFormatWmf) {  // nothing writes metafiles either
    seeds.push_back(metafile::RectangleMetafile(100, 50, 96));
    seeds.push_back(metafile::RectangleMetafile(100, 50, 0));
  }
  if (kFormat == kFormatJpc || kFormat == kFormatJp2) {  // the lossless form besides the picture's quality
    EncodeOptions lossless;
    lossless.jpegQuality = 100;
    FuzzInput bytes;
    if (EncodePicture(Sample(24), kFormat, bytes, lossless)) seeds.push_back(bytes);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPicture picture;
  if (!DecodePicture(kFormat, data, size, picture, Limits())) {
    if (GetPictureError().empty() || picture.IsValid()) FuzzFailure();
    return 0;
  }
  if (!picture.IsValid() || picture.GetBitsSize() != picture.GetStride() * picture.GetHeight() ||
      (picture.IsIndexed() && picture.Palette().size() != (size_t(1) << picture.GetBpp())))
    FuzzFailure();
  // Touch every pixel, so a short buffer shows.
  uint32_t sum = 0;
  for (uint32_t y = 0; y < picture.GetHeight(); ++y)
    for (uint32_t x = 0; x < picture.GetWidth(); ++x) sum += picture.GetPixelColor(x, y).alpha;
  (void)sum;
  FuzzInput again;
  if (!EncodePicture(picture, kFormat, again)) return 0;  // e.g. an icon above 256 pixels
  CPicture back;
  if (!DecodePicture(kFormat, again.data(), again.size(), back, Limits()) || back.GetWidth() != picture.GetWidth() ||
      back.GetHeight() != picture.GetHeight())
    FuzzFailure();
  return 0;
}
