// Fontconfig, opened when the metafile renderer first looks for its fonts.
#include "imaging/CodecLibrary.h"

#pragma GCC visibility push(hidden)
#include <fontconfig/fontconfig.h>

// The static is built on the first call, once even when threads race for it, and every wrapper
// below shares it. Being local to a function, it does not depend on the order in which globals of
// other source files are initialised.
CCodecLibrary& FontconfigLibrary() {
  static CCodecLibrary library("libfontconfig.so.1");
  return library;
}

COFRIX_LIBRARY_CALL(FontconfigLibrary, FcConfig*, FcInitLoadConfigAndFonts, (void), ())
COFRIX_LIBRARY_CALL(FontconfigLibrary, void, FcConfigDestroy, (FcConfig * config), (config))
COFRIX_LIBRARY_CALL(FontconfigLibrary, FcBool, FcConfigSubstitute,
                    (FcConfig * config, FcPattern* pattern, FcMatchKind kind), (config, pattern, kind))
COFRIX_LIBRARY_CALL(FontconfigLibrary, void, FcDefaultSubstitute, (FcPattern * pattern), (pattern))
COFRIX_LIBRARY_CALL(FontconfigLibrary, FcPattern*, FcFontMatch,
                    (FcConfig * config, FcPattern* pattern, FcResult* result), (config, pattern, result))
COFRIX_LIBRARY_CALL(FontconfigLibrary, FcPattern*, FcPatternCreate, (void), ())
COFRIX_LIBRARY_CALL(FontconfigLibrary, void, FcPatternDestroy, (FcPattern * pattern), (pattern))
COFRIX_LIBRARY_CALL(FontconfigLibrary, FcBool, FcPatternAddBool, (FcPattern * pattern, const char* object, FcBool b),
                    (pattern, object, b))
COFRIX_LIBRARY_CALL(FontconfigLibrary, FcBool, FcPatternAddInteger, (FcPattern * pattern, const char* object, int i),
                    (pattern, object, i))
COFRIX_LIBRARY_CALL(FontconfigLibrary, FcBool, FcPatternAddString,
                    (FcPattern * pattern, const char* object, const FcChar8* s), (pattern, object, s))
COFRIX_LIBRARY_CALL(FontconfigLibrary, FcResult, FcPatternGetString,
                    (const FcPattern* pattern, const char* object, int n, FcChar8** s), (pattern, object, n, s))

#pragma GCC visibility pop
