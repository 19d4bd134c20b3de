#pragma once
// One image operation of a picture document on a worker thread, on a copy of the picture that the document
// swaps in only when it succeeded, and a progress thread that reports the copy's progress while it runs. Both
// threads are joined by Join and by the destructor, so neither outlives the task. The worker makes the copy
// itself, a piece at a time, so that a Stop during the copy returns at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/ImageOperation.h"

class CImageOperationTask {
 public:
  // Called on the progress thread: every interval while the worker runs, then once with 100.
  using ProgressFn = std::function<void(int percent)>;
  // Called on the progress thread as its last step, after the worker has ended.
  using DoneFn = std::function<void()>;

  struct Outcome {
    OperationResult result;
    std::unique_ptr<CPicture> picture;  // the changed picture; null unless result.ok
    std::vector<PicturePoint> selection;
    uint32_t progressAtEnd = 0;  // how far the operation had come when it returned
  };

  CImageOperationTask(std::unique_ptr<CPicture> work, uint32_t operation, const ImageOperationParams& params,
                      std::vector<PicturePoint> selection, std::chrono::milliseconds interval, ProgressFn progress,
                      DoneFn done);
  // On a copy of `source`, whose pixels must not change until the task has been joined (its selection and
  // settings are taken here, on the caller's thread).
  CImageOperationTask(const CPicture& source, uint32_t operation, const ImageOperationParams& params,
                      std::vector<PicturePoint> selection, std::chrono::milliseconds interval, ProgressFn progress,
                      DoneFn done);
  // Stops the operation early and joins both threads.
  ~CImageOperationTask();
  CImageOperationTask(const CImageOperationTask&) = delete;
  CImageOperationTask& operator=(const CImageOperationTask&) = delete;

  // Raises the escape flag of the operation; it returns at its next check. Any thread.
  void Stop();
  // Waits for both threads.
  void Join();
  // What the worker produced; call after Join.
  Outcome TakeOutcome();

 private:
  void Start(uint32_t operation, const ImageOperationParams& params, std::chrono::milliseconds interval);
  void RunWorker(uint32_t operation, ImageOperationParams params);
  void RunProgress(std::chrono::milliseconds interval);
  // The copy of `source_` into `work_`, checking the escape flag between pieces; false (with the outcome
  // said) when stopped or when the source cannot be copied.
  bool CopySource();

  const CPicture* source_ = nullptr;
  CPicture shell_;  // the source's settings, palette and frames, without pixels
  std::vector<uint8_t> selectionMask_;
  std::unique_ptr<CPicture> work_;
  // Its escape flag and progress count for the operation (OperationControl), never touched by the copy.
  CPicture control_;
  std::vector<PicturePoint> selection_;
  Outcome outcome_;
  ProgressFn progress_;
  DoneFn done_;
  std::mutex mutex_;
  std::condition_variable workerEnded_;
  bool workerDone_ = false;
  std::thread worker_;
  std::thread progressThread_;
};
