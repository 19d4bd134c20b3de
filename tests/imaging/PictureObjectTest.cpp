/*
 * Tests the picture object and the helpers close to it. The first group checks that copies are
 * complete and independent, that moved, destroyed and abandoned pictures are empty, that a new
 * picture starts black, and that progress and escape work between threads. The second checks how
 * file names map to picture types and how the file dialog's filter is built. The last compares
 * packed bitmaps byte by byte with arrays written out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "OwnCodecPictures.h"
#include "imaging/DibCodec.h"
#include "imaging/ImageTypeTable.h"
#include "imaging/PictureCopy.h"
#include "imaging/PictureFormat.h"

using namespace owncodec;

TEST(PictureObject, CopyCarriesPixelsSelectionFramesAndSettings) {
  CPicture picture = MakePicture(8);
  picture.SetTransparentIndex(7);
  picture.SetBackgroundColor(RgbQuad{1, 2, 3, 4});
  picture.SetCodecOption(kFormatTiff, 0x30);
  picture.SetResolution(72, 144);
  ASSERT_TRUE(picture.SelectionCreate());
  picture.SelectionMask()[5] = 255;
  picture.SetSelectionBox(PictureBox{5, 0, 5, 0});
  // The frames have other depths than the 8 bpp picture around them, so a copy that gave them the
  // parent's format would be noticed.
  picture.Frames() = {MakePicture(24), MakePicture(1)};
  picture.SetCurrentFrame(1);
  picture.SetFrameDelay(12);
  picture.SetProgress(40);

  // The copy constructor and the copy made in pieces carry the same.
  const auto same = [&picture](const CPicture& copy) {
    EXPECT_TRUE(SamePixels(picture, copy));
    EXPECT_EQ(copy.Palette(), picture.Palette());
    EXPECT_EQ(copy.GetTransparentIndex(), 7);
    EXPECT_EQ(copy.GetBackgroundColor(), (RgbQuad{1, 2, 3, 4}));
    EXPECT_EQ(copy.GetCodecOption(kFormatTiff), 0x30u);
    EXPECT_EQ(copy.GetCodecOption(99), 0u);
    EXPECT_EQ(copy.GetYDpi(), 144u);
    ASSERT_TRUE(copy.HasSelection());
    EXPECT_EQ(copy.SelectionMask()[5], 255);
    // The mask must be equal in content but not in address: a shared one would let a change to one
    // picture show in the other and be freed twice.
    EXPECT_NE(copy.SelectionMask(), picture.SelectionMask());
    EXPECT_EQ(copy.GetSelectionBox(), (PictureBox{5, 0, 5, 0}));
    ASSERT_EQ(copy.GetFrameCount(), 2u);
    EXPECT_EQ(copy.Frames()[0].GetBpp(), 24u);
    EXPECT_EQ(copy.GetCurrentFrame(), 1u);
    EXPECT_EQ(copy.GetFrameDelay(), 12u);
  };
  const CPicture copy = picture;
  same(copy);
  // Progress is checked for the copy constructor alone; for the copy in pieces this test states
  // nothing about it.
  EXPECT_EQ(copy.GetProgress(), 40u);
  CPicture pieced;
  // The function passed in is asked whether to stop; false lets the copy run to its end.
  ASSERT_TRUE(CopyPictureInPieces(picture, pieced, [] { return false; }));
  same(pieced);

  // The checks below rely on more than C++ promises for moved-from objects: this class must leave
  // the source invalid, without selection or frames.
  CPicture moved = std::move(picture);
  EXPECT_FALSE(picture.IsValid());
  EXPECT_FALSE(picture.HasSelection());
  EXPECT_EQ(picture.GetFrameCount(), 0u);
  EXPECT_TRUE(moved.HasSelection());
  moved.Destroy();
  EXPECT_FALSE(moved.HasSelection());
  EXPECT_EQ(moved.GetTransparentIndex(), -1);
}

// Pixel memory is not cleared by a pass of its own: a picture made again over written pixels, of any size,
// must still start black.
TEST(PictureObject, CreateStartsBlackOverEarlierPixels) {
  CPicture picture;
  // The sizes go from equal to smaller to much larger and equal again, so memory may be reused,
  // cut down or newly obtained between the steps.
  for (const auto& [width, height] : {std::pair{64u, 64u}, {64u, 64u}, {32u, 16u}, {2000u, 1500u}, {2000u, 1500u}}) {
    ASSERT_TRUE(picture.Create(width, height, 24));
    const uint8_t* bits = picture.GetBits();
    EXPECT_TRUE(std::all_of(bits, bits + picture.GetBitsSize(), [](uint8_t b) { return b == 0; }))
        << width << " x " << height;
    // Leaves the memory dirty for the next round. If Create got the same block back without
    // clearing it, 0xA5 would show up in the check above.
    std::memset(picture.GetBits(), 0xA5, picture.GetBitsSize());
  }
}

TEST(PictureObject, ACopyInPiecesStopsBetweenThemAndLeavesNothing) {
  CPicture large;
  ASSERT_TRUE(large.Create(2048, 1024, 24));  // six pieces
  // The target starts as a valid picture, so the checks at the end also show that its earlier
  // content is gone and not just that nothing was added.
  CPicture copy = MakePicture(8);
  int asked = 0;
  // Answers true on the third question. The count of exactly 3 shows that the copy asks no further
  // once told to stop.
  EXPECT_FALSE(CopyPictureInPieces(large, copy, [&asked] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(copy.GetBitsSize(), 0u);
}

TEST(PictureObject, ProgressAndEscapeCrossThreads) {
  CPicture picture = MakePicture(24);
  // The second loop keeps the worker alive until it sees the escape, so join returns only if the
  // flag really crosses to the other thread.
  std::thread worker([&] {
    for (uint32_t p = 0; p <= 100 && !picture.GetEscape(); ++p) picture.SetProgress(p);
    while (!picture.GetEscape()) std::this_thread::yield();
  });
  picture.SetEscape(true);
  worker.join();
  // The escape may arrive before the first step or after the last, so no exact value can be
  // expected, just one in range.
  EXPECT_LE(picture.GetProgress(), 100u);
  picture.SetProgress(250);
  EXPECT_EQ(picture.GetProgress(), 100u);
}

TEST(ImageTypes, WholeExtensionsName) {
  const struct {
    std::u16string_view path;
    // Compared with the return value of GetImageTypeFromPath: 1 for a type that can be read, 0 for
    // anything else.
    int readable;
    int format;
  } cases[] = {
      {u"photo.JPG", 1, kFormatJpeg}, {u"a\\b\\photo.jpeg", 1, kFormatJpeg}, {u"scan.tiff", 1, kFormatTiff},
      {u"icon.wbmp", 1, kFormatWbmp}, {u"x.pgm", 1, kFormatPnm},            {u"shot.NEF", 1, kFormatRaw},
      {u"drawing.emf", 1, kFormatWmf},
      // Parts of extensions and a dot alone are no picture type.
      {u"main.c", 0, 0}, {u"run.s", 0, 0}, {u"view.m", 0, 0}, {u"trailing.", 0, 0}, {u"part.jp", 0, 0},
      {u"readme.txt", 0, 0}, {u"x.deposit", 0, 0}, {u"noextension", 0, 0}, {u"folder.jpg\\file", 0, 0},
      {u"x.wbm", 0, 0},
  };
  for (const auto& c : cases) {
    // Narrows each UTF-16 unit to a char, which is fine for the plain ASCII paths in this table.
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    // The cases show that letter case does not matter, that the whole extension has to match
    // (.wbmp counts, .wbm does not), and that a dot in a folder's name is not taken for the
    // file's.
    EXPECT_EQ(GetImageTypeFromPath(c.path), c.readable);
    EXPECT_EQ(GetPictureFormatFromPath(c.path), c.format);
  }
  EXPECT_EQ(GetImageTypeExtension(kFormatWbmp), u".wbmp");
  EXPECT_EQ(GetImageTypeExtension(kFormatJpeg), u".jpg");
  EXPECT_EQ(GetImageTypeExtension(kFormatTiff), u".tif");
  EXPECT_EQ(GetImageTypeExtension(16), u"");
}

TEST(ImageTypes, FilterListsEveryReadableRow) {
  const std::u16string filter = BuildImageFileFilter();
  size_t nuls = 0;
  for (char16_t c : filter) nuls += c == u'\0';
  // An entry ends both its name and its pattern with a NUL, so 18 entries make 36. A new readable
  // type changes this number.
  EXPECT_EQ(nuls, 36u);
  // Joined piece by piece because a literal with NULs inside, turned into a string, would end at
  // the first one.
  const std::u16string start = std::u16string(u"BMP files") + u'\0' + u"*.bmp" + u'\0' + u"GIF files";
  EXPECT_EQ(filter.substr(0, start.size()), start);
  EXPECT_NE(filter.find(std::u16string(u"WMF EMF files") + u'\0' + u"*.wmf;*.emf" + u'\0'), std::u16string::npos);
}

TEST(PackedDib, BytesOfSmallPictures) {
  CPicture rgb;
  ASSERT_TRUE(rgb.Create(2, 2, 24));
  rgb.SetPixelColor(0, 0, RgbQuad{1, 2, 3, 255});
  rgb.SetPixelColor(1, 0, RgbQuad{4, 5, 6, 255});
  rgb.SetPixelColor(0, 1, RgbQuad{7, 8, 9, 255});
  rgb.SetPixelColor(1, 1, RgbQuad{10, 11, 12, 255});
  // 96 dpi is 3779.5 pixels per metre and is rounded to 3780, or 0x0EC4, in the header. A row is 2
  // x 3 = 6 bytes padded to 8, so two rows make the 16 image bytes.
  rgb.SetResolution(96, 96);
  const std::vector<uint8_t> want24 = {
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,  // size, width, height, planes, bits
      0, 0, 0, 0, 16, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0,  // BI_RGB, image bytes, 3780 ppm
      0, 0, 0, 0, 0, 0, 0, 0,                                       // colours used, important
      7, 8, 9, 10, 11, 12, 0, 0,                                    // bottom row first, padded to 4
      1, 2, 3, 4, 5, 6, 0, 0};
  EXPECT_EQ(MakePackedDib(rgb), want24);

  CPicture nibbles;
  ASSERT_TRUE(nibbles.Create(3, 1, 4));
  for (size_t i = 0; i < 16; ++i) nibbles.Palette()[i] = RgbQuad{uint8_t(i), uint8_t(i + 16), uint8_t(i + 32), 255};
  nibbles.SetPixelIndex(0, 0, 0xA);
  nibbles.SetPixelIndex(1, 0, 0x3);
  nibbles.SetPixelIndex(2, 0, 0xF);
  // No resolution was set, so both fields are 0. At 4 bpp the header states 16 colours, and three
  // pixels take two bytes, padded to 4.
  std::vector<uint8_t> want4 = {40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 4, 0,
                                0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
  // The fourth byte of a bitmap's palette entry is reserved and written as 0, although the
  // picture's entries have alpha 255.
  for (uint8_t i = 0; i < 16; ++i) want4.insert(want4.end(), {i, uint8_t(i + 16), uint8_t(i + 32), 0});
  // The left pixel goes into the high half of the byte: A and 3 make A3, and the last pixel F is
  // filled up to F0.
  want4.insert(want4.end(), {0xA3, 0xF0, 0, 0});
  EXPECT_EQ(MakePackedDib(nibbles), want4);

  // The clipboard's bitmap reads back as the picture.
  CPicture back;
  const std::vector<uint8_t> dib = MakePackedDib(nibbles);
  ASSERT_TRUE(DecodeDib(dib.data(), dib.size(), 0, false, back, {}));
  // The entries were written with a zero fourth byte and must come back with alpha 255, so the
  // decoder may not take that zero for transparency.
  EXPECT_EQ(back.Palette(), nibbles.Palette());
  EXPECT_TRUE(SamePixels(nibbles, back));
}
