// Which saves ask for a name, what the dialog proposes, and the names no picture may take.
#include "DocTestHost.h"
#include "imaging/ImageTypeTable.h"
#include "pictures/document/SaveNameRules.h"
#include "resources/resource.h"

namespace {

class SaveNameTest : public DocFixture {};

TEST_F(SaveNameTest, SaveAsksOnlyWhenThePictureCannotBeWrittenInPlace) {
  struct Case {
    const char* what;
    std::u16string path;     // the document's deposit, empty while untitled
    std::u16string title;
    int type;
    uint8_t attributes;
    bool asks;
    std::u16string proposal;
  };
  // Types that cannot be written back, WMF and raw, are proposed as PNG under the same base name.
  // A title with # gives way to UntitledImage, while Untitled1 is kept and gets the extension of
  // its type.
  const Case cases[] = {
      {"jpg in place", u"\\a.jpg", u"a.jpg", kFormatJpeg, 0x20, false, u""},
      {"wmf always asks", u"\\m.wmf", u"m.wmf", kFormatWmf, 0x20, true, u"\\m.png"},
      {"raw always asks", u"\\r.dng", u"r.dng", kFormatRaw, 0x20, true, u"\\r.png"},
      {"untitled with #", u"", u"Picture #2", kFormatPng, 0, true, u"UntitledImage.png"},
      {"untitled wbmp", u"", u"Untitled1", kFormatWbmp, 0, true, u"Untitled1.wbmp"},
      {"read-only deposit", u"\\ro.png", u"ro.png", kFormatPng, 0x21, true, u"\\ro.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPicture picture = Gradient(8, 6);
    // The WBMP case needs a picture of one bit per pixel, so it is created anew instead of using
    // Gradient.
    if (c.type == kFormatWbmp) picture = CPicture(), picture.Create(8, 6, 1);
    picture.SetType(c.type);
    // The stored file is 3x3 and the picture 8x6, so reading a width of 8 back later proves that
    // the save replaced the file.
    if (!c.path.empty()) Store(c.path, Encode(Gradient(3, 3), kFormatPng), c.attributes);
    CPelioDoc doc(host);
    doc.AttachPicture(std::make_unique<CPicture>(picture), c.path, c.title);
    doc.SetModifiedFlag(true);
    host.proposals.clear();
    host.titles.clear();
    // An answer is ready even in the case that should not ask; there, the empty proposals list
    // shows that no dialog came up.
    host.answers = {u"\\saved" + GetImageTypeExtension(c.type == kFormatWmf || c.type == kFormatRaw ? kFormatPng : c.type)};
    ASSERT_TRUE(doc.DoFileSave()) << c.what;
    EXPECT_FALSE(doc.IsModified());
    if (c.asks) {
      ASSERT_EQ(host.proposals.size(), 1u);
      EXPECT_EQ(host.proposals[0], c.proposal);
      EXPECT_EQ(host.titles[0], uint32_t(AFX_IDS_SAVEFILE));
      // After a save under a new name, the document's path must be the one last reported as
      // changed.
      EXPECT_EQ(doc.GetDepositPath(), host.changed.back());
    } else {
      EXPECT_TRUE(host.proposals.empty());
      EXPECT_EQ(doc.GetDepositPath(), c.path);
      CPicture back;
      const std::vector<uint8_t> bytes = Read(c.path);
      ASSERT_TRUE(DecodePicture(c.type, bytes.data(), bytes.size(), back));
      EXPECT_EQ(back.GetWidth(), 8u);
    }
  }
}

TEST_F(SaveNameTest, EverySpecialDepositNameIsRefusedWhereverItIsChosen) {
  // The names vary in case and folder, so the rule must ignore both.
  const std::u16string names[] = {u"\\pelio_item_detail.deposit", u"\\sub\\PELIO_ITEM_DETAIL.DEPOSIT",
                                  u"\\.pelio_tag.deposit", u"\\.Pelio_Category.deposit"};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    EXPECT_TRUE(IsRefusedSaveName(name));
    // Taken before the attempts, so that the last comparison shows neither of them wrote anything.
    const std::vector<uint8_t> before = Read(name);
    CPelioDoc doc(host);
    doc.AttachPicture(std::make_unique<CPicture>(Gradient(4, 4)), u"", u"Untitled");
    host.messages.clear();
    // The name is tried twice, once passed in directly and once as the dialog's answer. Each
    // attempt must fail with its own message.
    EXPECT_FALSE(doc.DoSave(std::u16string_view(name), true));
    host.answers = {name};
    EXPECT_FALSE(doc.OnFileSaveAs());
    EXPECT_EQ(host.MessageIds(), (std::vector<uint32_t>{IDS_INVALID_FILE_NAME, IDS_INVALID_FILE_NAME}));
    EXPECT_EQ(Read(name), before);
  }
  // Only the whole file name counts: with .png added it is an ordinary name.
  EXPECT_FALSE(IsRefusedSaveName(u"\\pelio_tag.deposit.png"));
}

TEST_F(SaveNameTest, CancelledDialogSavesNothing) {
  CPelioDoc doc(host);
  doc.AttachPicture(std::make_unique<CPicture>(Gradient(4, 4)), u"", u"Untitled");
  doc.SetModifiedFlag(true);
  // No answer was set for the dialog, which stands for a cancel. The picture stays modified, and
  // no message appears because cancelling is not an error.
  EXPECT_FALSE(doc.DoFileSave());
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(host.changed.empty());
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
