// The picture clipboard's private format: a dump gives back the very picture, and anything that is not a whole
// dump is refused without reading past its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imaging/DibCodec.h"
#include "imaging/PictureClipboardDump.h"

namespace {

// Fills the whole pixel buffer, row padding included, with values that depend only on the byte's
// position and the seed, so two calls with equal arguments give equal pictures. Palette entries at
// multiples of 5 get their own index as alpha: entry 0 has alpha 0, entry 5 has alpha 5, and the
// rest are opaque. Cases that need an opaque palette must overwrite this.
CPicture Patterned(uint32_t width, uint32_t height, uint32_t bpp, uint32_t seed) {
  CPicture picture;
  EXPECT_TRUE(picture.Create(width, height, bpp));
  // The cast keeps the low eight bits: byte 7 with seed 1 is 259 + 11 + 1 = 271, stored as 15.
  for (size_t i = 0; i < picture.GetBitsSize(); ++i) picture.GetBits()[i] = uint8_t(i * 37 + seed * 11 + i / 7);
  for (size_t i = 0; i < picture.Palette().size(); ++i)
    picture.Palette()[i] = RgbQuad{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7 + seed), uint8_t(i % 5 ? 255 : i)};
  return picture;
}

// Stops at the first difference and names it, with `where` as a prefix. Size and depth come first
// because the later comparisons read both pictures with the measures of `a`.
testing::AssertionResult Same(const CPicture& a, const CPicture& b, const std::string& where = "") {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBpp() != b.GetBpp())
    return testing::AssertionFailure() << where << "size or depth";
  // Padding bytes at the rows' ends carry nothing; every pixel byte counts.
  const size_t used = (size_t(a.GetWidth()) * a.GetBpp() + 7) / 8;
  for (uint32_t y = 0; y < a.GetHeight(); ++y) {
    // Below 8 bpp the last used byte can hold spare bits: 13 pixels at 1 bpp take two bytes and
    // leave three bits over. Comparing bytes would count those, so the pixels are compared by
    // index.
    if (a.GetBpp() < 8) {
      for (uint32_t x = 0; x < a.GetWidth(); ++x)
        if (a.GetPixelIndex(x, y) != b.GetPixelIndex(x, y)) return testing::AssertionFailure() << where << "index";
    } else if (std::memcmp(a.GetRow(y), b.GetRow(y), used) != 0) {
      return testing::AssertionFailure() << where << "row " << y;
    }
  }
  if (a.Palette() != b.Palette()) return testing::AssertionFailure() << where << "palette";
  if (a.GetTransparentIndex() != b.GetTransparentIndex()) return testing::AssertionFailure() << where << "transparent";
  // The masks are compared after both pictures are known to agree on having one, so neither
  // pointer is read without a selection behind it. A mask holds one byte per pixel, without row
  // padding.
  if (a.HasSelection() != b.HasSelection() || a.GetSelectionBox() != b.GetSelectionBox() ||
      (a.HasSelection() && std::memcmp(a.SelectionMask(), b.SelectionMask(), size_t(a.GetWidth()) * a.GetHeight())))
    return testing::AssertionFailure() << where << "selection";
  if (a.GetXDpi() != b.GetXDpi() || a.GetFrameDelay() != b.GetFrameDelay() || a.GetType() != b.GetType())
    return testing::AssertionFailure() << where << "settings";
  if (a.GetFrameCount() != b.GetFrameCount()) return testing::AssertionFailure() << where << "frame count";
  // Frames are pictures themselves, so they go through the same comparison; the prefix grows, and
  // a failure reads like "frame 1 palette".
  for (uint32_t i = 0; i < a.GetFrameCount(); ++i)
    if (auto same = Same(a.Frames()[i], b.Frames()[i], where + "frame " + std::to_string(i) + " "); !same) return same;
  return testing::AssertionSuccess();
}

TEST(PictureClipboardDump, GivesBackDepthPaletteTransparencyAlphaSelectionAndFrames) {
  struct Case {
    const char* name;
    std::function<CPicture()> make;
    // The expected answer of NeedsClipboardDump. It is true for the cases with alpha, a
    // transparent index or frames, and false for a selection over an opaque palette and for plain
    // 24 bpp with a resolution.
    bool needsDump;
  } cases[] = {
      {"1 bpp, odd width", [] { return Patterned(13, 5, 1, 1); }, true},  // a palette entry with alpha 0
      {"4 bpp with a transparent index",
       [] {
         CPicture p = Patterned(7, 9, 4, 2);
         p.SetTransparentIndex(3);
         return p;
       },
       true},
      {"8 bpp, opaque palette, selection",
       [] {
         CPicture p = Patterned(31, 17, 8, 3);
         // Patterned leaves some entries with alpha below 255. They are made opaque here, or this
         // case would carry palette alpha as the 1 bpp one does, which expects true.
         for (RgbQuad& e : p.Palette()) e.alpha = 255;
         p.SelectionCreate();
         for (size_t i = 0; i < 31 * 17; ++i) p.SelectionMask()[i] = uint8_t(i % 3 ? 0 : 255);
         p.SetSelectionBox({2, 1, 29, 16});
         return p;
       },
       false},
      {"24 bpp with resolution and type",
       [] {
         CPicture p = Patterned(10, 3, 24, 4);
         p.SetResolution(300, 300);
         p.SetType(3);
         return p;
       },
       false},
      {"32 bpp alpha",
       [] {
         CPicture p = Patterned(9, 11, 32, 5);
         // At four bytes a pixel, offset 3 is the last byte of pixel 0 and offset 7 that of pixel
         // 1, so one fully clear and one half clear pixel are certain to be there.
         p.GetRow(0)[3] = 0, p.GetRow(1)[7] = 128;
         return p;
       },
       true},
      {"animated 8 bpp",
       [] {
         CPicture first = Patterned(6, 4, 8, 6), second = Patterned(6, 4, 8, 7);
         first.SetTransparentIndex(0), second.SetTransparentIndex(0);
         first.SetFrameDelay(10), second.SetFrameDelay(25);
         CPicture p = first;
         // The outer picture keeps the pixels of the first frame and holds both frames besides, so
         // the dump has to carry three pictures' worth of pixels.
         p.Frames() = {first, second};
         return p;
       },
       true},
  };
  for (const Case& c : cases) {
    const CPicture picture = c.make();
    EXPECT_EQ(NeedsClipboardDump(picture), c.needsDump) << c.name;
    const std::vector<uint8_t> dump = DumpPictureForClipboard(picture);
    CPicture back;
    ASSERT_TRUE(ReadClipboardPictureDump(dump.data(), dump.size(), back)) << c.name;
    EXPECT_TRUE(Same(picture, back)) << c.name;
    // What other programs read stands in it as a packed bitmap, after the header and the record.
    const std::vector<uint8_t> dib = MakePackedDib(picture);
    // This has to stop the test on failure: the comparison below reads dib.size() bytes of the
    // dump from this offset and would otherwise run past its end.
    ASSERT_GE(dump.size(), 40 + kClipboardInfoSize + dib.size()) << c.name;
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), dump.begin() + 40 + kClipboardInfoSize)) << c.name;
  }
  EXPECT_TRUE(DumpPictureForClipboard(CPicture()).empty());
}

TEST(PictureClipboardDump, RefusesWhatIsNotAWholeDump) {
  // One source has a selection and the other has frames, so the shortened dumps below are also cut
  // inside those parts and not just inside the bitmap.
  CPicture picture = Patterned(5, 4, 32, 9);
  picture.SelectionCreate();
  CPicture animated = Patterned(3, 3, 8, 1);
  animated.Frames() = {Patterned(3, 3, 8, 2), Patterned(3, 3, 8, 3)};
  for (const CPicture* source : {&picture, &animated}) {
    const std::vector<uint8_t> dump = DumpPictureForClipboard(*source);
    CPicture back;
    // Every shortened dump, and one with bytes after it.
    for (size_t size = 0; size < dump.size(); ++size)
      ASSERT_FALSE(ReadClipboardPictureDump(dump.data(), size, back)) << size;
    std::vector<uint8_t> longer = dump;
    longer.push_back(0);
    EXPECT_FALSE(ReadClipboardPictureDump(longer.data(), longer.size(), back));
    // After all these refusals the output is still no picture, so a failed read has not left a
    // half-filled one behind.
    EXPECT_FALSE(back.IsValid());
    // Sizes and counts that disagree with the bytes there are.
    struct Change {
      const char* name;
      // Place of a 32-bit field counted from the start of the dump. The last two entries lie in
      // the bitmap header, where the width is at 4 and the number of colours at 32. The values
      // differ from what either source holds, for example width 6 against 5 and 3.
      size_t offset;
      uint32_t value;
    } changes[] = {
        {"magic", 40, 0},
        {"record width", 48, 6},
        {"record width huge", 48, 0x7FFFFFFF},
        {"record height", 52, 0},
        {"record depth", 56, 16},
        {"frame count", 88, 1000},
        {"bitmap width", 40 + kClipboardInfoSize + 4, 99},
        {"bitmap colours", 40 + kClipboardInfoSize + 32, 7},
    };
    for (const Change& c : changes) {
      // Each change starts from a fresh copy, so a refusal is owed to that one field.
      std::vector<uint8_t> bad = dump;
      // Lowest byte first: 1000 is 0x3E8 and is written as E8 03 00 00.
      for (int i = 0; i < 4; ++i) bad[c.offset + i] = uint8_t(c.value >> (8 * i));
      EXPECT_FALSE(ReadClipboardPictureDump(bad.data(), bad.size(), back)) << c.name;
    }
  }
  EXPECT_FALSE(ReadClipboardPictureDump(nullptr, 0, picture));
}

}  // namespace
