#pragma once
// The process-wide picture options: codec option words, JPEG quality, resolutions and the view background. The
// settings file stores them; pictures take them on when they are loaded.
#include <cstdint>

struct PictureOptions {
  float jpegQuality = 90;  // 0..100
  int32_t jpegOptions = 0;
  int32_t tifOptions = 0;
  int32_t gifOptions = 0;
  int32_t rawOptions = 0;
  int32_t pngOptions = 0;
  int32_t resolutionX = 96;
  uint32_t resolutionY = 96;
  int32_t backgroundType = 0;
  int32_t backgroundHatch = 5;
  uint32_t backgroundColor = 0;
};

// Bits of the JPEG option word. Without either subsampling bit the colour planes are halved both ways. A decoded
// JPEG marks its sampling as its own (kJpegSamplingOwn), which the options then leave alone.
inline constexpr uint32_t kJpegOptimize = 8;
inline constexpr uint32_t kJpegProgressive = 16;
inline constexpr uint32_t kJpegSubsample422 = 0x1000;
inline constexpr uint32_t kJpegSubsample444 = 0x2000;
inline constexpr uint32_t kJpegSamplingOwn = 0x4000;
inline constexpr uint32_t kJpegSamplingBits = kJpegSamplingOwn | kJpegSubsample422 | kJpegSubsample444;
// The PNG option word: 1 writes interlaced files.
inline constexpr uint32_t kPngInterlaced = 1;
// The RAW option word: the demosaicing, 0 linear, 1 VNG, 2 PPG, 3 AHD.

class CPicture;
// The codec words of TIFF, GIF, JPEG, PNG and RAW and the JPEG quality (0 when not above 0). The JPEG sampling and
// the resolutions (a value below 1 meaning 96) only stand in for what the picture does not carry itself.
void ApplyPictureOptions(CPicture& picture, const PictureOptions& options);
