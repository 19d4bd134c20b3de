#include <gtest/gtest.h>

#include "imaging/CodecLibrary.h"
#include "imaging/PictureCodec.h"

namespace {

CCodecLibrary& AbsentLibrary() {
  static CCodecLibrary library("libcofrix-absent.so.0");
  return library;
}

}  // namespace

extern "C" int cofrix_absent_answer(int question);
COFRIX_LIBRARY_CALL(AbsentLibrary, int, cofrix_absent_answer, (int question), (question))

// Each library opened on demand is there under the name the build looked for.
TEST(CodecLibrary, EveryOnDemandLibraryOpens) {
  for (CCodecLibrary* library : {&TiffLibrary(), &RawLibrary(), &WmfLibrary(), &FontconfigLibrary(), &MngLibrary()}) {
    SetPictureError({});
    EXPECT_TRUE(library->Require("TEST")) << GetPictureError();
  }
}

// A missing library is a named failure, and its calls fail instead of jumping nowhere.
TEST(CodecLibrary, AMissingLibraryIsNamedAndItsCallsFail) {
  EXPECT_FALSE(AbsentLibrary().Require("TEST"));
  EXPECT_EQ(GetPictureError().rfind("TEST: the library libcofrix-absent.so.0 cannot be loaded: ", 0), 0u)
      << GetPictureError();
  EXPECT_EQ(cofrix_absent_answer(42), 0);
}
