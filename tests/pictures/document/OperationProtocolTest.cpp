// Image operations on the worker: swapped in on success, nothing changed on failure or Escape, progress
// reported, the document busy until the end was handled, and a close that stops a running operation.
#include <chrono>

#include "DocTestHost.h"
#include "imaging/PictureGeometry.h"
#include "pictures/document/ImageOperationTask.h"
#include "resources/resource.h"

namespace {

class OperationProtocolTest : public DocFixture {
 protected:
  // The document gets a copy, so the caller's picture stays as it was for later comparison. The
  // interval of one millisecond lets even short operations report progress.
  std::unique_ptr<CPelioDoc> OpenDoc(const CPicture& picture) {
    auto doc = std::make_unique<CPelioDoc>(host);
    doc->AttachPicture(std::make_unique<CPicture>(picture), u"\\p.png", u"p.png");
    doc->SetProgressInterval(std::chrono::milliseconds(1));
    return doc;
  }
  // The sizes are compared first because std::equal reads as many bytes from b as a holds.
  static bool SamePixels(const CPicture& a, const CPicture& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.GetBitsSize() == b.GetBitsSize() &&
           std::equal(a.GetBits(), a.GetBits() + a.GetBitsSize(), b.GetBits());
  }
};

TEST_F(OperationProtocolTest, SucceededOperationIsSwappedInWithAnUndoStep) {
  const CPicture original = Gradient(31, 17);
  auto doc = OpenDoc(original);
  std::vector<int> hints;
  doc->SetViewNotifier([&hints](int hint) { hints.push_back(hint); });
  ASSERT_TRUE(doc->StartImageOperation(kOpRotateLeft));
  // Busy refuses every change of the picture until the end was handled here.
  EXPECT_TRUE(doc->IsBusy());
  EXPECT_FALSE(doc->StartImageOperation(kOpMirror));
  EXPECT_FALSE(doc->OnCrop());
  EXPECT_FALSE(doc->DoFileSave());
  EXPECT_FALSE(doc->CanUndo());
  // Three calls that would change or save the picture were refused, yet only two messages appear:
  // one of them refuses silently.
  EXPECT_EQ(host.MessageIds(), (std::vector<uint32_t>{IDS_PICTURE_BUSY, IDS_PICTURE_BUSY}));
  EXPECT_TRUE(SamePixels(*doc->GetPicture(), original));
  WaitForOperation(*doc);

  // The same rotation is applied here to a copy, to give the pixels the worker's result must
  // match.
  CPicture expected = original;
  ASSERT_TRUE(RotateLeft(expected));
  EXPECT_TRUE(SamePixels(*doc->GetPicture(), expected));
  EXPECT_TRUE(doc->GetLastOperationResult().ok);
  EXPECT_EQ(doc->GetUndoLevel(), 1);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(hints, (std::vector<int>{1025}));
  EXPECT_EQ(host.status[4], u"(17x31x24)");
  ASSERT_GE(host.progress.size(), 2u);
  // The 100 is the last report but one, as another follows it. The size check above keeps this
  // index from going below zero.
  EXPECT_EQ(host.progress[host.progress.size() - 2], 100);
  doc->OnEditUndo();
  EXPECT_TRUE(SamePixels(*doc->GetPicture(), original));
}

TEST_F(OperationProtocolTest, FailedOrEscapedOperationLeavesThePictureUnchanged) {
  ImageOperationParams& params = GetImageOperationParams();
  const ImageOperationParams saved = params;
  params.expandBySides = 0, params.expandWidth = 4, params.expandHeight = 4;  // smaller than the picture
  const CPicture original = Gradient(300, 200);
  auto doc = OpenDoc(original);
  ASSERT_TRUE(doc->StartImageOperation(kOpExpandCanvas));
  WaitForOperation(*doc);
  // The settings are put back once the operation has ended, so the rotate below runs with the
  // usual ones.
  params = saved;
  EXPECT_FALSE(doc->GetLastOperationResult().ok);
  EXPECT_FALSE(doc->GetLastOperationResult().message.empty());

  ASSERT_TRUE(doc->StartImageOperation(kOpRotate));
  // Escape is requested before the wait, while the document is still busy with the rotate.
  doc->RequestEscape();
  WaitForOperation(*doc);
  EXPECT_TRUE(doc->GetLastOperationResult().stopped);
  EXPECT_TRUE(SamePixels(*doc->GetPicture(), original));
  EXPECT_EQ(doc->GetUndoLevel(), 0);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(OperationProtocolTest, StopEndsALongRotateEarly) {
  // These three are declared before the task, so they are destroyed after it and the callback's
  // references stay valid for as long as the task lives.
  std::mutex mutex;
  std::condition_variable reported;
  bool started = false;
  CPicture picture = Striped(3000, 2000);
  CImageOperationTask task(
      std::make_unique<CPicture>(std::move(picture)), kOpRotate, ImageOperationParams{}, {}, std::chrono::milliseconds(1),
      [&](int percent) {
        const std::lock_guard<std::mutex> lock(mutex);
        // Only a value strictly between 0 and 100 shows a rotate that is under way. Once set,
        // started stays true, so a later report cannot clear it.
        started = started || (percent > 0 && percent < 100);
        reported.notify_all();
      },
      {});
  {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate also covers a report that came before this wait began.
    reported.wait(lock, [&] { return started; });
  }
  // Stop only asks the worker to end; Join waits until it has, and the outcome is taken after
  // that.
  task.Stop();
  task.Join();
  const CImageOperationTask::Outcome outcome = task.TakeOutcome();
  EXPECT_TRUE(outcome.result.stopped);
  EXPECT_EQ(outcome.picture, nullptr);
  EXPECT_LT(outcome.progressAtEnd, 90u);
}

TEST_F(OperationProtocolTest, ClosingDuringARotateJoinsEverythingFirst) {
  auto doc = OpenDoc(Striped(6000, 4000));
  ASSERT_TRUE(doc->StartImageOperation(kOpRotate));
  host.PumpUntil([this] { return !host.progress.empty() && host.progress.back() > 0; });
  const auto start = std::chrono::steady_clock::now();
  // Destroying the document while the rotate runs has to end and join its threads before reset
  // returns. The time this takes is recorded, not checked.
  doc.reset();
  const auto closed = std::chrono::steady_clock::now() - start;
  RecordProperty("close_ms", int(std::chrono::duration_cast<std::chrono::milliseconds>(closed).count()));
  // What the threads posted before they were joined finds no document.
  const size_t shown = host.progress.size();
  // Delivers whatever is still queued; an unchanged count shows that none of it reached the
  // progress display.
  host.Drain();
  EXPECT_EQ(host.progress.size(), shown);
}

}  // namespace
