/*
 * Runs an image operation on a worker thread while a second thread reports percentages, both using
 * the members of one task. The worker writes outcome_ and then sets workerDone_ under mutex_; the
 * progress thread waits for that flag, reports the final 100 and calls done_. Escape and progress
 * go through control_, so Stop takes effect during the copy as well as during the operation. The
 * caller must Join first and then call TakeOutcome once, since it moves the results out.
 */
#include "pictures/document/ImageOperationTask.h"

#include <cstring>
#include <new>

#include "imaging/PictureCopy.h"
#include "imaging/RowLoop.h"

CImageOperationTask::CImageOperationTask(std::unique_ptr<CPicture> work, uint32_t operation,
                                         const ImageOperationParams& params, std::vector<PicturePoint> selection,
                                         std::chrono::milliseconds interval, ProgressFn progress, DoneFn done)
    : work_(std::move(work)), selection_(std::move(selection)), progress_(std::move(progress)), done_(std::move(done)) {
  Start(operation, params, interval);
}

CImageOperationTask::CImageOperationTask(const CPicture& source, uint32_t operation, const ImageOperationParams& params,
                                         std::vector<PicturePoint> selection, std::chrono::milliseconds interval,
                                         ProgressFn progress, DoneFn done)
    : source_(&source), selection_(std::move(selection)), progress_(std::move(progress)), done_(std::move(done)) {
  // The views' tools may change the source's selection and settings meanwhile: those are taken now.
  CopyPictureSettings(source, shell_);
  shell_.Palette() = source.Palette();
  if (source.HasSelection())
    selectionMask_.assign(source.SelectionMask(), source.SelectionMask() + size_t(source.GetWidth()) * source.GetHeight());
  shell_.Frames() = source.Frames();
  shell_.RawSegments() = source.RawSegments();
  // Last, because the worker reads shell_ and selectionMask_ without a lock.
  Start(operation, params, interval);
}

void CImageOperationTask::Start(uint32_t operation, const ImageOperationParams& params,
                                std::chrono::milliseconds interval) {
  worker_ = std::thread([this, operation, params] { RunWorker(operation, params); });
  progressThread_ = std::thread([this, interval] { RunProgress(interval); });
}

CImageOperationTask::~CImageOperationTask() {
  // Stop comes before Join, or the destructor would wait for the whole operation.
  Stop();
  Join();
}

void CImageOperationTask::Stop() { control_.SetEscape(true); }

void CImageOperationTask::Join() {
  if (worker_.joinable()) worker_.join();
  if (progressThread_.joinable()) progressThread_.join();
}

CImageOperationTask::Outcome CImageOperationTask::TakeOutcome() {
  if (outcome_.result.ok) {
    outcome_.picture = std::move(work_);
    outcome_.selection = std::move(selection_);
  }
  return std::move(outcome_);
}

bool CImageOperationTask::CopySource() {
  auto copy = std::make_unique<CPicture>();
  const CPicture& source = *source_;
  if (!copy->Create(source.GetWidth(), source.GetHeight(), source.GetBpp()) ||
      copy->GetBitsSize() != source.GetBitsSize()) {
    outcome_.result.message = "There is no picture.";
    return false;
  }
  if (!CopyPixelsInPieces(source, *copy, [this] { return control_.GetEscape(); })) {
    outcome_.result.stopped = true;
    return false;
  }
  if (!selectionMask_.empty() && copy->SelectionCreate())
    std::memcpy(copy->SelectionMask(), selectionMask_.data(), selectionMask_.size());
  CopyPictureSettings(shell_, *copy);
  copy->Palette() = std::move(shell_.Palette());
  copy->Frames() = std::move(shell_.Frames());
  copy->RawSegments() = std::move(shell_.RawSegments());
  work_ = std::move(copy);
  return true;
}

void CImageOperationTask::RunWorker(uint32_t operation, ImageOperationParams params) {
  // An exception leaving the thread function would end the program, so running out of memory
  // becomes a failed result instead.
  try {
    if (source_ == nullptr || CopySource()) {
      const OperationControl control(control_);
      outcome_.result = RunImageOperationInPlace(*work_, operation, params, &selection_);
    }
  } catch (const std::bad_alloc&) {
    outcome_.result = OperationResult{false, false, "Not enough memory for the operation."};
  }
  // A Stop that came too late to interrupt the operation still counts: the result turns to
  // stopped, and TakeOutcome hands over no picture.
  if (control_.GetEscape() && outcome_.result.ok) outcome_.result = OperationResult{false, true, {}};
  outcome_.progressAtEnd = control_.GetProgress();
  control_.SetProgress(100);
  {
    // Set under the lock so that the progress thread cannot miss the notification between testing
    // the flag and going to sleep.
    const std::lock_guard<std::mutex> lock(mutex_);
    workerDone_ = true;
  }
  workerEnded_.notify_all();
}

// wait_for returns false on a timeout and true once the worker is done. With an interval of 100 ms
// and a worker that takes 250 ms, progress_ is called at about 100 and 200 ms and then with 100
// percent; a worker faster than the interval gives only the final call.
void CImageOperationTask::RunProgress(std::chrono::milliseconds interval) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!workerEnded_.wait_for(lock, interval, [this] { return workerDone_; })) {
    const int percent = int(control_.GetProgress());
    // Released during the callback, so a slow progress_ does not hold up the worker's last step.
    lock.unlock();
    if (progress_) progress_(percent);
    lock.lock();
  }
  lock.unlock();
  if (progress_) progress_(100);
  if (done_) done_();
}
