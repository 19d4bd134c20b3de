#include "imaging/PictureOptions.h"

#include "imaging/Picture.h"
#include "imaging/PictureFormat.h"

void ApplyPictureOptions(CPicture& picture, const PictureOptions& options) {
  picture.SetCodecOption(kFormatTiff, uint32_t(options.tifOptions));
  picture.SetCodecOption(kFormatGif, uint32_t(options.gifOptions));
  picture.SetCodecOption(kFormatJpeg, uint32_t(options.jpegOptions));
  picture.SetCodecOption(kFormatPng, uint32_t(options.pngOptions));
  picture.SetCodecOption(kFormatRaw, uint32_t(options.rawOptions));
  picture.SetJpegQuality(options.jpegQuality > 0 ? options.jpegQuality : 0);
  const auto dpi = [](int64_t value) { return value < 1 ? 96u : uint32_t(value); };
  picture.SetResolution(dpi(options.resolutionX), dpi(int64_t(int32_t(options.resolutionY))));
}
