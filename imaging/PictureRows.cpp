/*
 * Routes a row-by-row decode to the JPEG or PNG decoder and turns the outcome into a bool and a
 * picture error. Both overloads pass their decoder as a lambda to one wrapper, which first refuses
 * input the format check has ruled out.
 */
#include "imaging/PictureRows.h"

#include <exception>
#include <new>

#include "imaging/JpegCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/PngCodec.h"

namespace {

template <typename DecodeFn>
bool DecodeRowsWith(const char* name, bool possible, DecodeFn decode) {
  // Cleared first, so a text left after success is a warning from this decode and not from an
  // earlier one.
  SetPictureError({});
  if (!possible) {
    SetPictureError(std::string(name) + ": cannot be decoded row by row");
    return false;
  }
  bool ok = false;
  try {
    ok = decode();
  } catch (const std::bad_alloc&) {
    SetPictureError(std::string(name) + ": out of memory");
    ok = false;
  }
  // Keeps the decoder's own reason and fills in only for a silent failure.
  if (!ok && GetPictureError().empty()) SetPictureError(std::string(name) + ": damaged or unsupported data");
  return ok;
}

const char* FormatName(int format) { return format == kFormatJpeg ? "JPEG" : "PNG"; }

}  // namespace

bool CanDecodeRows(int format, const uint8_t* data, size_t size) {
  if (format == kFormatJpeg) return true;
  return format == kFormatPng && IsPngWithoutInterlace(data, size);
}

bool DecodePictureRows(int format, const uint8_t* data, size_t size, CPictureRowSink& sink,
                       const DecodeOptions& options) {
  return DecodeRowsWith(FormatName(format), CanDecodeRows(format, data, size), [&] {
    return format == kFormatJpeg ? DecodeJpegRows(data, size, sink, options) : DecodePngRows(data, size, sink, options);
  });
}

bool CanDecodeRowsFromFile(int format) { return format == kFormatJpeg; }

bool DecodePictureRows(int format, std::FILE* file, CPictureRowSink& sink, const DecodeOptions& options) {
  return DecodeRowsWith(FormatName(format), CanDecodeRowsFromFile(format),
                        [&] { return DecodeJpegRows(file, sink, options); });
}
