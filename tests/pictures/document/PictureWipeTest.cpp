// A closed picture leaves no decrypted pixels in freed memory: the picture, its undo copies, the copies an
// operation made and copies taken of it are wiped before their memory goes back. The release hook reads each
// buffer as it is freed.
#include <mutex>

#include "DocTestHost.h"
#include "resources/resource.h"

namespace {

std::mutex g_releasedMutex;
size_t g_releasedBuffers = 0;
size_t g_releasedBytes = 0;
size_t g_dirtyBuffers = 0;

void RecordRelease(const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  const bool clean = std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
  const std::lock_guard<std::mutex> lock(g_releasedMutex);
  ++g_releasedBuffers;
  g_releasedBytes += size;
  if (!clean) ++g_dirtyBuffers;
}

class PictureWipeTest : public DocFixture {
 protected:
  void SetUp() override {
    DocFixture::SetUp();
    const std::lock_guard<std::mutex> lock(g_releasedMutex);
    g_releasedBuffers = g_releasedBytes = g_dirtyBuffers = 0;
    SetPixelReleaseHook(RecordRelease);
  }
  void TearDown() override {
    SetPixelReleaseHook(nullptr);
    DocFixture::TearDown();
  }
};

TEST_F(PictureWipeTest, ClosedDocumentWipesThePictureItsUndoCopiesAndOperationCopies) {
  const CPicture secret = Gradient(97, 61);  // no byte pattern of zeros
  const size_t bits = secret.GetBitsSize();
  {
    CPelioDoc doc(host);
    doc.AttachPicture(std::make_unique<CPicture>(secret), u"\\p.png", u"p.png");
    doc.SetProgressInterval(std::chrono::milliseconds(1));
    // Ten operations fill the eight undo slots and push two out; each ran on a copy of its own.
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(doc.StartImageOperation(i % 2 ? kOpNegative : kOpMirror));
      WaitForOperation(doc);
      ASSERT_TRUE(doc.GetLastOperationResult().ok);
    }
    doc.OnEditUndo();
    doc.SubmitUndo();  // a copy of the picture, and the redo step it drops
    CPicture taken = *doc.GetPicture();  // as the clipboard takes one
    EXPECT_EQ(doc.GetUndoLevel(), 8);
  }
  const std::lock_guard<std::mutex> lock(g_releasedMutex);
  EXPECT_EQ(g_dirtyBuffers, 0u);
  // The current picture, eight undo copies, the two pushed out, the dropped redo step and the copy taken.
  EXPECT_GE(g_releasedBuffers, 13u);
  EXPECT_GE(g_releasedBytes, 13 * bits);
}

}  // namespace
