#include "pictures/document/ImageOperationTask.h"

CImageOperationTask::CImageOperationTask(std::unique_ptr<CPicture> work, uint32_t operation,
                                         const ImageOperationParams& params, std::vector<PicturePoint> selection,
                                         std::chrono::milliseconds interval, ProgressFn progress, DoneFn done)
    : work_(std::move(work)), picture_(work_.get()), selection_(std::move(selection)), progress_(std::move(progress)), done_(std::move(done)) {
  work_->SetProgress(0);
  work_->SetEscape(false);
  worker_ = std::thread([this, operation, params] { RunWorker(operation, params); });
  progressThread_ = std::thread([this, interval] { RunProgress(interval); });
}

CImageOperationTask::~CImageOperationTask() {
  Stop();
  Join();
}

void CImageOperationTask::Stop() {
  if (picture_) picture_->SetEscape(true);
}

void CImageOperationTask::Join() {
  if (worker_.joinable()) worker_.join();
  if (progressThread_.joinable()) progressThread_.join();
}

CImageOperationTask::Outcome CImageOperationTask::TakeOutcome() {
  if (outcome_.result.ok) {
    outcome_.picture = std::move(work_);
    outcome_.selection = std::move(selection_);
  }
  picture_ = nullptr;
  return std::move(outcome_);
}

void CImageOperationTask::RunWorker(uint32_t operation, ImageOperationParams params) {
  outcome_.result = RunImageOperation(*work_, operation, params, &selection_);
  outcome_.progressAtEnd = work_->GetProgress();
  work_->SetProgress(100);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    workerDone_ = true;
  }
  workerEnded_.notify_all();
}

void CImageOperationTask::RunProgress(std::chrono::milliseconds interval) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!workerEnded_.wait_for(lock, interval, [this] { return workerDone_; })) {
    const int percent = int(work_->GetProgress());
    lock.unlock();
    if (progress_) progress_(percent);
    lock.lock();
  }
  lock.unlock();
  if (progress_) progress_(100);
  if (done_) done_();
}
