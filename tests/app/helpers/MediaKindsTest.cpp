/*
 * Checks how paths are sorted into special deposits and media kinds, and how both decide whether
 * an item is shown.
 */
#include "app/helpers/MediaKinds.h"

#include <gtest/gtest.h>

// The last path part is compared as a whole and without case, after trailing separators of either
// kind are dropped. A lone backslash counts as special, but an empty path, a lone slash and two
// backslashes do not.
TEST(MediaKindsTest, SpecialDeposits) {
  for (const char16_t* path : {u"\\", u"\\pelio_item_detail.deposit", u"\\a\\.PELIO_TAG.DEPOSIT",
                               u"\\.pelio_category.deposit", u"x/.pelio_tag.deposit", u"\\a\\pelio_item_detail.deposit\\",
                               u"a\\.PELIO_TAG.DEPOSIT//"})
    EXPECT_TRUE(IsSpecialDeposit(path));
  for (const char16_t* path : {u"\\a", u"\\pelio_item_detail.deposit.jpg", u"\\a\\x.pelio_tag.deposit", u"", u"\\\\",
                               u"/"})
    EXPECT_FALSE(IsSpecialDeposit(path));
}

TEST(MediaKindsTest, ShownKindsFollowTheirSetting) {
  struct Case {
    const char16_t* path;
    MediaKind kind;
  };
  // Only the extension of the last part counts, so \a.jpg\b is of the other kind.
  const Case cases[] = {{u"\\a\\b.JPG", kKindPicture}, {u"\\b.tiff", kKindPicture}, {u"\\v.ts", kKindVideo},
                        {u"\\v.MP4", kKindVideo},      {u"\\s.mp3", kKindAudio},     {u"\\x.xmp", kKindXmp},
                        {u"\\p.psd", kKindPsd},        {u"\\b.bmp", kKindOther},     {u"\\noext", kKindOther},
                        {u"\\a.jpg\\b", kKindOther}};
  for (const Case& c : cases) {
    EXPECT_EQ(MediaKindOf(c.path), c.kind);
    ShowKinds kinds = {1, 1, 1, 1, 1, 1};
    EXPECT_TRUE(IsShownKind(c.path, kinds));
    // The kind is the index into the flags, so clearing that one entry must hide the path.
    kinds[c.kind] = 0;
    EXPECT_FALSE(IsShownKind(c.path, kinds));
  }
  EXPECT_FALSE(IsShownKind(u"\\a\\x.xmp", kDefaultShowKinds));
  EXPECT_TRUE(IsShownKind(u"\\a\\x.psd", kDefaultShowKinds));
  EXPECT_TRUE(IsShownKind(u"\\a\\x.zzz", kDefaultShowKinds));
  // A special deposit stays hidden even with every flag set.
  EXPECT_FALSE(IsShownKind(u"\\a\\Pelio_Item_Detail.deposit", ShowKinds{1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(IsPictureExtension(u"a.JPEG"));
  EXPECT_FALSE(IsPictureExtension(u"a.bmp"));
  EXPECT_TRUE(IsVideoExtension(u"a.wmv"));
  EXPECT_FALSE(IsVideoExtension(u"a.mp3"));
}
