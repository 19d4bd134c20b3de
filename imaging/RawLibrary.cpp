// LibRaw, opened by the first camera RAW file (it brings OpenMP and the colour-management library).
#include "imaging/CodecLibrary.h"

#pragma GCC visibility push(hidden)
#include <libraw/libraw.h>

// The function-local static builds the one library object on the first call, even when several
// threads arrive together. DecodeRaw's Require and the calls declared below all go through this
// object.
CCodecLibrary& RawLibrary() {
  // The number in the name ties the load to one binary interface. RawCodec.cpp writes into
  // libraw_data_t directly, so the library loaded must lay out its structures as the included
  // libraw.h does.
  static CCodecLibrary library("libraw_r.so.20");
  return library;
}

// Each entry gives return type, name, parameters and the arguments to pass on. They have to agree
// with libraw.h, which callers compile against.
COFRIX_LIBRARY_CALL(RawLibrary, libraw_data_t*, libraw_init, (unsigned int flags), (flags))
COFRIX_LIBRARY_CALL(RawLibrary, void, libraw_close, (libraw_data_t * raw), (raw))
COFRIX_LIBRARY_CALL(RawLibrary, const char*, libraw_strerror, (int code), (code))
COFRIX_LIBRARY_CALL(RawLibrary, int, libraw_open_buffer, (libraw_data_t * raw, void* data, size_t size),
                    (raw, data, size))
COFRIX_LIBRARY_CALL(RawLibrary, int, libraw_unpack, (libraw_data_t * raw), (raw))
COFRIX_LIBRARY_CALL(RawLibrary, int, libraw_dcraw_process, (libraw_data_t * raw), (raw))
COFRIX_LIBRARY_CALL(RawLibrary, libraw_processed_image_t*, libraw_dcraw_make_mem_image,
                    (libraw_data_t * raw, int* code), (raw, code))
COFRIX_LIBRARY_CALL(RawLibrary, void, libraw_dcraw_clear_mem, (libraw_processed_image_t * image), (image))
COFRIX_LIBRARY_CALL(RawLibrary, void, libraw_set_memerror_handler,
                    (libraw_data_t * raw, memory_callback callback, void* user), (raw, callback, user))
COFRIX_LIBRARY_CALL(RawLibrary, void, libraw_set_dataerror_handler,
                    (libraw_data_t * raw, data_callback callback, void* user), (raw, callback, user))

#pragma GCC visibility pop
