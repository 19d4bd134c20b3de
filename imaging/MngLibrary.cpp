// libmng, opened by the first MNG read or written (it brings the colour-management library).
#include "imaging/CodecLibrary.h"

#pragma GCC visibility push(hidden)
// The shared library is built with writing and chunk access; its header only declares them when told so.
#define MNG_USE_SO
#include <libmng.h>

// The function-local static is constructed on the first call, so no library object exists until
// something asks for it, and the language guarantees that threads arriving together construct it
// once. Later calls return the same object. The wrappers below hand this function, not an object,
// to COFRIX_LIBRARY_CALL.
CCodecLibrary& MngLibrary() {
  static CCodecLibrary library("libmng.so.1");
  return library;
}

// Both lists arrive in their own parentheses, which keep their commas from splitting them into
// further macro arguments. The first holds types and names, the second repeats the names, so the
// two must agree in order; two swapped mng_uint32 values would still compile.
#define COFRIX_MNG_CALL(name, parameters, arguments) \
  COFRIX_LIBRARY_CALL(MngLibrary, mng_retcode, name, parameters, arguments)
// Serves calls that take the handle by value and nothing else. mng_cleanup takes a pointer to the
// handle, so it has to be spelled out through COFRIX_MNG_CALL.
#define COFRIX_MNG_HANDLE_CALL(name) COFRIX_MNG_CALL(name, (mng_handle handle), (handle))
// The type is the function pointer typedef from libmng.h: with mng_refresh the list becomes
// (mng_handle handle, mng_refresh proc), so a callback with another signature is refused at
// compile time.
#define COFRIX_MNG_CALLBACK(name, type) COFRIX_MNG_CALL(name, (mng_handle handle, type proc), (handle, proc))

// mng_initialize yields a handle and mng_get_userdata a pointer instead of an mng_retcode, so
// these two go straight to COFRIX_LIBRARY_CALL with their own result type.
COFRIX_LIBRARY_CALL(MngLibrary, mng_handle, mng_initialize,
                    (mng_ptr user, mng_memalloc allocate, mng_memfree release, mng_traceproc trace),
                    (user, allocate, release, trace))
COFRIX_LIBRARY_CALL(MngLibrary, mng_ptr, mng_get_userdata, (mng_handle handle), (handle))
COFRIX_MNG_CALL(mng_cleanup, (mng_handle * handle), (handle))
COFRIX_MNG_HANDLE_CALL(mng_create)
COFRIX_MNG_HANDLE_CALL(mng_display)
COFRIX_MNG_HANDLE_CALL(mng_display_resume)
COFRIX_MNG_HANDLE_CALL(mng_read)
COFRIX_MNG_HANDLE_CALL(mng_write)
COFRIX_MNG_HANDLE_CALL(mng_putchunk_iend)
COFRIX_MNG_HANDLE_CALL(mng_putchunk_mend)
COFRIX_MNG_CALL(mng_set_canvasstyle, (mng_handle handle, mng_uint32 style), (handle, style))
COFRIX_MNG_CALL(mng_putchunk_idat, (mng_handle handle, mng_uint32 length, mng_ptr data), (handle, length, data))
COFRIX_MNG_CALL(mng_putchunk_ihdr,
                (mng_handle handle, mng_uint32 width, mng_uint32 height, mng_uint8 depth, mng_uint8 colours,
                 mng_uint8 compression, mng_uint8 filter, mng_uint8 interlace),
                (handle, width, height, depth, colours, compression, filter, interlace))
COFRIX_MNG_CALL(mng_putchunk_mhdr,
                (mng_handle handle, mng_uint32 width, mng_uint32 height, mng_uint32 ticks, mng_uint32 layers,
                 mng_uint32 frames, mng_uint32 playTime, mng_uint32 simplicity),
                (handle, width, height, ticks, layers, frames, playTime, simplicity))
COFRIX_MNG_CALL(mng_putchunk_term,
                (mng_handle handle, mng_uint8 action, mng_uint8 iteration, mng_uint32 delay, mng_uint32 most),
                (handle, action, iteration, delay, most))
COFRIX_MNG_CALL(mng_putchunk_fram,
                (mng_handle handle, mng_bool empty, mng_uint8 mode, mng_uint32 nameSize, mng_pchar name,
                 mng_uint8 changeDelay, mng_uint8 changeTimeout, mng_uint8 changeClipping, mng_uint8 changeSync,
                 mng_uint32 delay, mng_uint32 timeout, mng_uint8 boundary, mng_int32 left, mng_int32 right,
                 mng_int32 top, mng_int32 bottom, mng_uint32 count, mng_uint32p syncIds),
                (handle, empty, mode, nameSize, name, changeDelay, changeTimeout, changeClipping, changeSync, delay,
                 timeout, boundary, left, right, top, bottom, count, syncIds))
COFRIX_MNG_CALLBACK(mng_setcb_openstream, mng_openstream)
COFRIX_MNG_CALLBACK(mng_setcb_closestream, mng_closestream)
COFRIX_MNG_CALLBACK(mng_setcb_readdata, mng_readdata)
COFRIX_MNG_CALLBACK(mng_setcb_writedata, mng_writedata)
COFRIX_MNG_CALLBACK(mng_setcb_errorproc, mng_errorproc)
COFRIX_MNG_CALLBACK(mng_setcb_processheader, mng_processheader)
COFRIX_MNG_CALLBACK(mng_setcb_processmend, mng_processmend)
COFRIX_MNG_CALLBACK(mng_setcb_getcanvasline, mng_getcanvasline)
COFRIX_MNG_CALLBACK(mng_setcb_refresh, mng_refresh)
COFRIX_MNG_CALLBACK(mng_setcb_gettickcount, mng_gettickcount)
COFRIX_MNG_CALLBACK(mng_setcb_settimer, mng_settimer)

#pragma GCC visibility pop
