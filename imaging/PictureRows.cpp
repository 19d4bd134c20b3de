#include "imaging/PictureRows.h"

#include <exception>
#include <new>

#include "imaging/JpegCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/PngCodec.h"

bool CanDecodeRows(int format, const uint8_t* data, size_t size) {
  if (format == kFormatJpeg) return true;
  return format == kFormatPng && IsPngWithoutInterlace(data, size);
}

bool DecodePictureRows(int format, const uint8_t* data, size_t size, CPictureRowSink& sink,
                       const DecodeOptions& options) {
  SetPictureError({});
  const char* name = format == kFormatJpeg ? "JPEG" : "PNG";
  if (!CanDecodeRows(format, data, size)) {
    SetPictureError(std::string(name) + ": cannot be decoded row by row");
    return false;
  }
  bool ok = false;
  try {
    ok = format == kFormatJpeg ? DecodeJpegRows(data, size, sink, options) : DecodePngRows(data, size, sink, options);
  } catch (const std::bad_alloc&) {
    SetPictureError(std::string(name) + ": out of memory");
    ok = false;
  }
  if (!ok && GetPictureError().empty()) SetPictureError(std::string(name) + ": damaged or unsupported data");
  return ok;
}
