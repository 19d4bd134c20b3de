// Saving a picture into the archive: exactly the encoded bytes with fresh details, nothing lost on a failed
// write, and a failed save removing only what it made.
#include <cerrno>
#include <cstring>

#include "DocTestHost.h"
#include "engine/base/WideString.h"
#include "engine/volume/FileChanges.h"
#include "imaging/PictureSelection.h"
#include "platform/LanguageLibrary.h"
#include "resources/resource.h"

namespace {

// Saves pictures into a real archive and compares what is stored with a separate encoding or with
// the original bytes. A typical test stores a deposit, opens it, crops it so that the document
// counts as modified, saves, and reads the deposit back, in several cases after Reopen so that the
// bytes come from the disk. Failures are brought about by an injected write error, a picture or
// name the save cannot handle, or an engine lease the host refuses. The host supplies the scripted
// file names and records the messages, so a test sets its answers before the save that uses them.
class DocumentSaveTest : public DocFixture {
 protected:
  // Noise compresses badly, so the stored PNG is far larger than any crop of it.
  static CPicture Noise(uint32_t width, uint32_t height) {
    CPicture picture;
    EXPECT_TRUE(picture.Create(width, height, 24));
    // The fixed seed gives the same pixels on every run, which keeps the size comparisons
    // repeatable.
    uint32_t state = 12345;
    for (size_t i = 0; i < picture.GetBitsSize(); ++i) {
      state = state * 1103515245u + 12345u;
      // The low bits of this kind of generator repeat after short periods, so the byte is taken
      // from bit 16 upwards.
      picture.GetBits()[i] = uint8_t(state >> 16);
    }
    return picture;
  }
  void SelectAndCrop(CPelioDoc& doc, const PictureBox& box) {
    // An ASSERT that fails in here leaves only this helper; the calling test goes on with an
    // uncropped picture.
    ASSERT_TRUE(doc.GetPicture()->SelectionCreate());
    ASSERT_TRUE(SelectionAddRect(*doc.GetPicture(), box));
    ASSERT_TRUE(doc.OnCrop());
  }
};

TEST_F(DocumentSaveTest, SmallerPictureLeavesExactlyItsBytesAndFreshDetails) {
  const std::vector<uint8_t> original = Encode(Noise(160, 120), kFormatPng);
  Store(u"\\p.png", original);
  CPelioDoc doc(host);
  ASSERT_TRUE(doc.OnOpenDocument(u"\\p.png"));
  // Both corners belong to the box: columns 10 to 29 make 20, rows 20 to 34 make 15.
  SelectAndCrop(doc, PictureBox{10, 20, 29, 34});
  ASSERT_EQ(doc.GetPicture()->GetWidth(), 20u);
  ASSERT_EQ(doc.GetPicture()->GetHeight(), 15u);
  EXPECT_TRUE(doc.IsModified());
  const std::vector<uint8_t> expected = Encode(*doc.GetPicture(), kFormatPng);
  // The new file has to be the shorter one, or bytes left over from the old deposit could not show
  // up in the comparison.
  ASSERT_LT(expected.size(), original.size());

  ASSERT_TRUE(doc.DoFileSave());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(host.proposals.empty());
  EXPECT_EQ(host.changed, (std::vector<std::u16string>{u"\\p.png"}));
  Reopen();
  EXPECT_EQ(Read(u"\\p.png"), expected);
  const std::unique_ptr<ItemDetailRecord> record = host.fs.GetItemDetail(u"\\p.png");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Size(), expected.size());
  // The creation time is still the one Store gave the deposit, although its contents were
  // replaced.
  EXPECT_EQ(record->CreationTime(), 1700000000u);
  EXPECT_EQ(record->Attributes(), 0x20);
  std::vector<uint8_t> thumbnail;
  ASSERT_TRUE(host.fs.GetItemPicture(u"\\p.png", false, thumbnail));
  CPicture shown;
  ASSERT_TRUE(DecodePicture(kFormatPng, thumbnail.data(), thumbnail.size(), shown));
  // The thumbnail is enlarged to fill its frame: 20x15 times 16 is 320x240.
  EXPECT_EQ(shown.GetWidth(), 320u);
  EXPECT_EQ(shown.GetHeight(), 240u);
}

TEST_F(DocumentSaveTest, FailingWriteLeavesTheOriginalByteIdenticalAndSaysWhy) {
  std::string error;
  ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
  const std::vector<uint8_t> original = Encode(Noise(96, 64), kFormatPng);
  Store(u"\\p.png", original);
  // The original is written out before the error is armed, so the write that fails belongs to the
  // save.
  ASSERT_TRUE(host.fs.Flush());
  CPelioDoc doc(host);
  ASSERT_TRUE(doc.OnOpenDocument(u"\\p.png"));
  SelectAndCrop(doc, PictureBox{0, 0, 9, 9});
  file_changes::FailAt(0, EIO, true);
  // The result is kept in a variable so that the injected error is switched off before any check
  // runs or the archive is used again.
  const bool saved = doc.DoFileSave();
  file_changes::FailAt(-1, 0);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(host.MessageIds(), (std::vector<uint32_t>{IDS_PICTURE_SAVE_FAILED_WHY}));
  ASSERT_EQ(host.messages[0].inserts.size(), 2u);
  // The second insert has to carry the system's own text for the error, so the user learns the
  // cause.
  EXPECT_NE(Utf16ToUtf8(host.messages[0].inserts[1]).find(std::strerror(EIO)), std::string::npos)
      << Utf16ToUtf8(host.messages[0].inserts[1]);
  SetResourceLibrary(nullptr);
  Reopen();
  EXPECT_EQ(Read(u"\\p.png"), original);
}

TEST_F(DocumentSaveTest, FailedSaveAsRemovesOnlyWhatItCreated) {
  // A deposit that was there keeps its bytes when the save into it fails.
  const std::vector<uint8_t> metafile = {1, 2, 3, 4, 5};
  Store(u"\\old.wmf", metafile);
  ASSERT_TRUE(host.fs.Flush());
  CPelioDoc doc(host);
  // The empty path means the picture has no deposit yet, which is what the path check after the
  // second failure relies on.
  doc.AttachPicture(std::make_unique<CPicture>(Gradient(8, 8)), u"", u"Untitled");
  host.answers = {u"\\old.wmf"};
  // No write error is armed here, so the save fails by itself and must leave the five bytes alone.
  EXPECT_FALSE(doc.OnFileSaveAs());
  EXPECT_EQ(Read(u"\\old.wmf"), metafile);

  // A deposit this save made goes again.
  host.answers = {u"\\new.png"};
  file_changes::FailAt(0, EIO, true);
  const bool saved = doc.OnFileSaveAs();
  file_changes::FailAt(-1, 0);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(host.fs.Exists(u"\\new.png", 1));
  // A failed Save As must not take over the name it was given.
  EXPECT_EQ(doc.GetDepositPath(), u"");
  Reopen();
  // Looking again after reopening shows that the removal holds on the disk and not just in memory.
  EXPECT_FALSE(host.fs.Exists(u"\\new.png", 1));
  EXPECT_EQ(Read(u"\\old.wmf"), metafile);
}

TEST_F(DocumentSaveTest, SaveACopyKeepsTheDocumentAsItWas) {
  Store(u"\\p.png", Encode(Gradient(30, 20), kFormatPng));
  CPelioDoc doc(host);
  ASSERT_TRUE(doc.OnOpenDocument(u"\\p.png"));
  SelectAndCrop(doc, PictureBox{0, 0, 9, 9});
  host.answers = {u"\\copy.bmp"};
  ASSERT_TRUE(doc.OnFileSaveCopy());
  EXPECT_EQ(host.proposals, (std::vector<std::u16string>{u"\\p.png"}));
  EXPECT_EQ(host.titles, (std::vector<uint32_t>{AFX_IDS_SAVEFILECOPY}));
  EXPECT_EQ(doc.GetDepositPath(), u"\\p.png");
  // The crop exists only in the copy, so the document still has a change to save to its own
  // deposit.
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(Read(u"\\copy.bmp"), Encode(*doc.GetPicture(), kFormatBmp));
  EXPECT_EQ(Read(u"\\p.png"), Encode(Gradient(30, 20), kFormatPng));
}

// The encode hook is a plain function without arguments, so the host and the recorded values reach
// it through globals.
DocTestHost* g_encodingHost = nullptr;
std::vector<int> g_busyWhileEncoding;
void NoteBusyWhileEncoding() { g_busyWhileEncoding.push_back(g_encodingHost->busy); }

// The wait cursor stands while the save encodes, and is gone before any message the save shows.
TEST_F(DocumentSaveTest, TheWaitCursorCoversTheEncodeAndEndsBeforeItsMessages) {
  Store(u"\\p.png", Encode(Gradient(30, 20), kFormatPng));
  CPelioDoc doc(host);
  ASSERT_TRUE(doc.OnOpenDocument(u"\\p.png"));
  g_encodingHost = &host;
  g_busyWhileEncoding.clear();
  // Installed after the test's own Encode call above, which runs with no wait cursor and would
  // record a 0.
  BeforeEachEncode(NoteBusyWhileEncoding);
  const bool saved = doc.OnSaveDocument(u"\\q.png");
  // Wider than a GIF can be: the encode fails and says so.
  auto wide = std::make_unique<CPicture>();
  // GIF stores its width in 16 bits, so 65535 is the widest it can hold and this is one more.
  ASSERT_TRUE(wide->Create(65536, 1, 8));
  doc.AttachPicture(std::move(wide), u"", u"wide");
  const bool refused = !doc.OnSaveDocument(u"\\wide.gif");
  // Removed before the checks, since an ASSERT that returned early would leave the hook pointing
  // at a host that is gone.
  BeforeEachEncode(nullptr);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(refused);
  ASSERT_GE(g_busyWhileEncoding.size(), 2u);
  // Exactly 1 means that the cursor was shown and was not nested.
  for (const int busy : g_busyWhileEncoding) EXPECT_EQ(busy, 1);
  EXPECT_EQ(host.busy, 0);
  ASSERT_EQ(host.MessageIds(), std::vector<uint32_t>{IDS_PICTURE_ENCODE_FAILED});
  EXPECT_EQ(host.busyAtMessages, std::vector<int>{0});
}

TEST_F(DocumentSaveTest, ArchiveWorkerRefusesSaveAndOpen) {
  const std::vector<uint8_t> original = Encode(Gradient(30, 20), kFormatPng);
  Store(u"\\p.png", original);
  CPelioDoc doc(host);
  ASSERT_TRUE(doc.OnOpenDocument(u"\\p.png"));
  SelectAndCrop(doc, PictureBox{0, 0, 9, 9});
  // With this set, LeaseEngine returns null, which is how the document finds the archive taken.
  host.workerRuns = true;
  EXPECT_FALSE(doc.DoFileSave());
  // With a name waiting, the refusal cannot be mistaken for a cancelled save dialog.
  host.answers = {u"\\other.png"};
  EXPECT_FALSE(doc.OnFileSaveAs());
  CPelioDoc other(host);
  EXPECT_FALSE(other.OnOpenDocument(u"\\p.png"));
  // Save, Save As and open each report the busy archive once.
  EXPECT_EQ(host.MessageIds(), (std::vector<uint32_t>{IDS_ARCHIVE_BUSY, IDS_ARCHIVE_BUSY, IDS_ARCHIVE_BUSY}));
  host.workerRuns = false;
  EXPECT_EQ(Read(u"\\p.png"), original);
  EXPECT_FALSE(host.fs.Exists(u"\\other.png", 1));
  EXPECT_TRUE(doc.IsModified());
}

}  // namespace
