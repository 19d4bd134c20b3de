#include "imaging/PictureCodec.h"

#include "imaging/JpegCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/PngCodec.h"

bool CanDecodeFormat(int format) { return format == kFormatJpeg || format == kFormatPng; }

bool CanEncodeFormat(int format) { return format == kFormatJpeg || format == kFormatPng; }

bool DecodePicture(int format, const uint8_t* data, size_t size, CPicture& picture,
                   const DecodeOptions& options, PictureSize* storedSize) {
  picture.Destroy();
  if (data == nullptr || size == 0) return false;
  bool ok = false;
  switch (format) {
    case kFormatJpeg: ok = DecodeJpeg(data, size, picture, options, storedSize); break;
    case kFormatPng: ok = DecodePng(data, size, picture, options, storedSize); break;
    default: break;
  }
  if (!ok) {
    picture.Destroy();
    return false;
  }
  picture.SetType(format);
  return true;
}

bool EncodePicture(const CPicture& picture, int format, std::vector<uint8_t>& out, const EncodeOptions& options) {
  out.clear();
  if (!picture.IsValid()) return false;
  bool ok = false;
  switch (format) {
    case kFormatJpeg: ok = EncodeJpeg(picture, options.jpegQuality, out); break;
    case kFormatPng: ok = EncodePng(picture, out); break;
    default: break;
  }
  if (!ok) out.clear();
  return ok;
}
