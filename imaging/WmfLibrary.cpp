// libwmf, opened by the first Windows metafile (it brings FreeType and the X libraries).
#include "imaging/CodecLibrary.h"

#pragma GCC visibility push(hidden)
#include <libwmf/api.h>
#include <libwmf/gd.h>

// Reaches libwmf at run time through one shared library object, under the function names its
// headers declare. DecodeWmf calls Require on this object before it starts the child process, so
// the loader is not needed when Render makes its calls there. Hidden visibility keeps these
// same-named functions from being exported over libwmf's own.
CCodecLibrary& WmfLibrary() {
  static CCodecLibrary library("libwmf-0.2.so.7");
  return library;
}

// Render does not call wmf_gd_function itself: it puts the address into the options for
// wmf_api_create.
COFRIX_LIBRARY_CALL(WmfLibrary, wmf_error_t, wmf_api_create,
                    (wmfAPI * *api, unsigned long flags, wmfAPI_Options* options), (api, flags, options))
COFRIX_LIBRARY_CALL(WmfLibrary, wmf_error_t, wmf_api_destroy, (wmfAPI * api), (api))
COFRIX_LIBRARY_CALL(WmfLibrary, wmf_error_t, wmf_scan, (wmfAPI * api, unsigned long flags, wmfD_Rect* box),
                    (api, flags, box))
COFRIX_LIBRARY_CALL(WmfLibrary, wmf_error_t, wmf_play, (wmfAPI * api, unsigned long flags, wmfD_Rect* box),
                    (api, flags, box))
COFRIX_LIBRARY_CALL(WmfLibrary, wmf_error_t, wmf_display_size,
                    (wmfAPI * api, unsigned int* width, unsigned int* height, double xDpi, double yDpi),
                    (api, width, height, xDpi, yDpi))
COFRIX_LIBRARY_CALL(WmfLibrary, wmf_error_t, wmf_mem_open, (wmfAPI * api, unsigned char* data, long size),
                    (api, data, size))
COFRIX_LIBRARY_CALL(WmfLibrary, wmf_error_t, wmf_mem_close, (wmfAPI * api), (api))
COFRIX_LIBRARY_CALL(WmfLibrary, void, wmf_gd_function, (wmfAPI * api), (api))

#pragma GCC visibility pop
