// libtiff, opened by the first TIFF read or written (it brings the libraries of all its compressions).
#include <cstdarg>

#include "imaging/CodecLibrary.h"

#pragma GCC visibility push(hidden)
#include <tiffio.h>

// Makes libtiff's functions available under their usual names through a library opened at run
// time. The accessor holds the one library object, and the forwarding entries name it together
// with a function's return type, parameters and arguments. TIFFGetField, TIFFGetFieldDefaulted and
// TIFFSetField are built on the entries for TIFFVGetField, TIFFVGetFieldDefaulted and
// TIFFVSetField, so those three must stay in the list. The hidden visibility spans the
// declarations of tiffio.h as well, which keeps these same-named functions from being exported and
// taking the place of libtiff's own.
CCodecLibrary& TiffLibrary() {
  // A static inside the function is built on the first call; C++ lets one thread build it while
  // others wait, and later calls get the same object. The number in the file name is that of the
  // library's binary interface, so it has to agree with the tiffio.h used here.
  static CCodecLibrary library("libtiff.so.6");
  return library;
}

// Another libtiff function needs an entry of its own with the types of tiffio.h. The last group
// repeats the parameter names as the arguments passed on: TIFFOpen has (path, mode) there. A
// function with variable arguments does not fit this form, because it has no fixed list of names
// to pass.
COFRIX_LIBRARY_CALL(TiffLibrary, TIFF*, TIFFOpen, (const char* path, const char* mode), (path, mode))
COFRIX_LIBRARY_CALL(TiffLibrary, TIFF*, TIFFClientOpenExt,
                    (const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read,
                     TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                     TIFFMapFileProc map, TIFFUnmapFileProc unmap, TIFFOpenOptions* options),
                    (name, mode, handle, read, write, seek, close, size, map, unmap, options))
COFRIX_LIBRARY_CALL(TiffLibrary, void, TIFFClose, (TIFF * tiff), (tiff))
COFRIX_LIBRARY_CALL(TiffLibrary, uint32_t, TIFFDefaultStripSize, (TIFF * tiff, uint32_t request), (tiff, request))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFIsCODECConfigured, (uint16_t scheme), (scheme))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFIsTiled, (TIFF * tiff), (tiff))
COFRIX_LIBRARY_CALL(TiffLibrary, tdir_t, TIFFNumberOfDirectories, (TIFF * tiff), (tiff))
COFRIX_LIBRARY_CALL(TiffLibrary, TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), ())
COFRIX_LIBRARY_CALL(TiffLibrary, void, TIFFOpenOptionsFree, (TIFFOpenOptions * options), (options))
COFRIX_LIBRARY_CALL(TiffLibrary, void, TIFFOpenOptionsSetErrorHandlerExtR,
                    (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* user), (options, handler, user))
COFRIX_LIBRARY_CALL(TiffLibrary, void, TIFFOpenOptionsSetWarningHandlerExtR,
                    (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* user), (options, handler, user))
COFRIX_LIBRARY_CALL(TiffLibrary, void, TIFFOpenOptionsSetMaxSingleMemAlloc, (TIFFOpenOptions * options, tmsize_t most),
                    (options, most))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFRGBAImageOK, (TIFF * tiff, char why[1024]), (tiff, why))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFReadDirectory, (TIFF * tiff), (tiff))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFReadRGBAImageOriented,
                    (TIFF * tiff, uint32_t width, uint32_t height, uint32_t* raster, int orientation, int stop),
                    (tiff, width, height, raster, orientation, stop))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFReadScanline, (TIFF * tiff, void* row, uint32_t y, uint16_t sample),
                    (tiff, row, y, sample))
COFRIX_LIBRARY_CALL(TiffLibrary, tmsize_t, TIFFScanlineSize, (TIFF * tiff), (tiff))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFWriteDirectory, (TIFF * tiff), (tiff))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFWriteScanline, (TIFF * tiff, void* row, uint32_t y, uint16_t sample),
                    (tiff, row, y, sample))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFVGetField, (TIFF * tiff, uint32_t tag, va_list values), (tiff, tag, values))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFVGetFieldDefaulted, (TIFF * tiff, uint32_t tag, va_list values),
                    (tiff, tag, values))
COFRIX_LIBRARY_CALL(TiffLibrary, int, TIFFVSetField, (TIFF * tiff, uint32_t tag, va_list values), (tiff, tag, values))

// The field calls take their values as variable arguments: they go on as the library's va_list forms.
#define COFRIX_TIFF_FIELD_CALL(name, listForm)       \
  extern "C" int name(TIFF* tiff, uint32_t tag, ...) { \
    va_list values;                                  \
    va_start(values, tag);                           \
    const int done = listForm(tiff, tag, values);    \
    va_end(values);                                  \
    return done;                                     \
  }
COFRIX_TIFF_FIELD_CALL(TIFFGetField, TIFFVGetField)
COFRIX_TIFF_FIELD_CALL(TIFFGetFieldDefaulted, TIFFVGetFieldDefaulted)
COFRIX_TIFF_FIELD_CALL(TIFFSetField, TIFFVSetField)

#pragma GCC visibility pop
