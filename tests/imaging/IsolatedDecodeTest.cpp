// Decoding in a child process: the picture with its palette comes back whole, and a decoder that fails, crashes,
// hangs or dies without an answer gives an error while the test process goes on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "OwnCodecPictures.h"
#include "imaging/CodecSupport.h"
#include "imaging/IsolatedDecode.h"

namespace {

bool Indexed(const uint8_t*, size_t, CPicture& picture, const DecodeOptions&, PictureSize* stored) {
  picture = owncodec::MakePicture(8);
  *stored = PictureSize{370, 230};
  return true;
}
bool Refuses(const uint8_t*, size_t, CPicture&, const DecodeOptions&, PictureSize*) {
  return codec::Fail("TEST", "refused in the child");
}
bool Crashes(const uint8_t*, size_t, CPicture&, const DecodeOptions&, PictureSize*) {
  std::raise(SIGSEGV);
  return true;
}
bool Hangs(const uint8_t*, size_t, CPicture&, const DecodeOptions&, PictureSize*) {
  for (;;) ::pause();
}
bool Leaves(const uint8_t*, size_t, CPicture&, const DecodeOptions&, PictureSize*) { _exit(0); }

}  // namespace

TEST(IsolatedDecode, PicturesComeBackAndFailuresStayInTheChild) {
  const uint8_t byte = 0;
  CPicture picture;
  PictureSize stored;
  ASSERT_TRUE(DecodeInChild("TEST", Indexed, &byte, 1, picture, {}, &stored, std::chrono::seconds(600)))
      << GetPictureError();
  EXPECT_TRUE(owncodec::SamePixels(owncodec::MakePicture(8), picture));
  EXPECT_EQ(picture.Palette(), owncodec::MakePicture(8).Palette());
  EXPECT_EQ(stored.width, 370u);

  // Only the decoder that never ends meets its limit; the others get one no busy machine reaches, since a
  // sanitizer's report of a crash alone may take seconds.
  const auto unhurried = std::chrono::seconds(600);
  struct Case {
    const char* name;
    IsolatedDecoder decoder;
    std::chrono::seconds limit;
    const char* error;
  };
  const Case cases[] = {
      {"refuses", Refuses, unhurried, "TEST: refused in the child"},
      {"crashes", Crashes, unhurried, "TEST: the decoder crashed on this file ("},  // a signal, or the sanitizer's status
      {"hangs", Hangs, std::chrono::seconds(1), "TEST: decoding took longer than 1 s"},
      {"leaves without an answer", Leaves, unhurried, "TEST: the decoder ended without a picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeInChild("TEST", c.decoder, &byte, 1, picture, {}, nullptr, c.limit));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_EQ(GetPictureError().rfind(c.error, 0), 0u) << GetPictureError();
  }
}
