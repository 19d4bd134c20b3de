#include "imaging/PictureOptions.h"

#include "imaging/Picture.h"
#include "imaging/PictureFormat.h"

void ApplyPictureOptions(CPicture& picture, const PictureOptions& options) {
  picture.SetCodecOption(kFormatTiff, uint32_t(options.tifOptions));
  picture.SetCodecOption(kFormatGif, uint32_t(options.gifOptions));
  // The sampling a picture carries is part of what it is; the options' only stands in for a missing one.
  const uint32_t word = picture.GetCodecOption(kFormatJpeg), jpeg = uint32_t(options.jpegOptions) & ~kJpegSamplingOwn;
  const uint32_t sampling = (word & kJpegSamplingOwn) != 0 ? word & kJpegSamplingBits : jpeg & kJpegSamplingBits;
  picture.SetCodecOption(kFormatJpeg, (jpeg & ~kJpegSamplingBits) | sampling);
  picture.SetCodecOption(kFormatPng, uint32_t(options.pngOptions));
  picture.SetCodecOption(kFormatRaw, uint32_t(options.rawOptions));
  picture.SetJpegQuality(options.jpegQuality > 0 ? options.jpegQuality : 0);
  const auto dpi = [](int64_t value) { return value < 1 ? 96u : uint32_t(value); };
  picture.SetStandInResolution(dpi(options.resolutionX), dpi(int64_t(int32_t(options.resolutionY))));
}
