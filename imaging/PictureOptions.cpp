#include "imaging/PictureOptions.h"

#include "imaging/Picture.h"
#include "imaging/PictureFormat.h"

void ApplyPictureOptions(CPicture& picture, const PictureOptions& options) {
  picture.SetCodecOption(kFormatTiff, uint32_t(options.tifOptions));
  picture.SetCodecOption(kFormatGif, uint32_t(options.gifOptions));
  // The sampling a picture carries is part of what it is; the options' only stands in for a missing one.
  const uint32_t ownSampling = picture.GetCodecOption(kFormatJpeg) & kJpegSamplingBits;
  const uint32_t jpeg = uint32_t(options.jpegOptions) & ~kJpegSubsample420;
  picture.SetCodecOption(kFormatJpeg, ownSampling != 0 ? (jpeg & ~kJpegSamplingBits) | ownSampling : jpeg);
  picture.SetCodecOption(kFormatPng, uint32_t(options.pngOptions));
  picture.SetCodecOption(kFormatRaw, uint32_t(options.rawOptions));
  picture.SetJpegQuality(options.jpegQuality > 0 ? options.jpegQuality : 0);
  if (picture.GetXDpi() != 0 && picture.GetYDpi() != 0) return;
  const auto dpi = [](int64_t value) { return value < 1 ? 96u : uint32_t(value); };
  picture.SetResolution(dpi(options.resolutionX), dpi(int64_t(int32_t(options.resolutionY))));
}
