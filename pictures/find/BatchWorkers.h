#pragma once
// A few threads that run one function over the indexes of a batch, the calling thread taking its share; they
// live as long as the object, so a search that runs thousands of batches starts them once. A batch may run
// while the caller prepares the next one (Start, then Wait).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CBatchWorkers {
 public:
  // `threads` besides the caller; 0 runs everything on the caller.
  explicit CBatchWorkers(size_t threads);
  ~CBatchWorkers();
  CBatchWorkers(const CBatchWorkers&) = delete;
  CBatchWorkers& operator=(const CBatchWorkers&) = delete;

  // Calls fn(i) for every i below count, each once, on any of the threads; returns when all have returned.
  void Run(size_t count, const std::function<void(size_t)>& fn);
  // Run in two halves: Start hands the batch to the helpers and returns at once (without helpers it only
  // keeps it); Wait takes what is left on the caller and returns when every call has returned. One batch at a
  // time: Start after Wait.
  void Start(size_t count, std::function<void(size_t)> fn);
  void Wait();
  // The helper threads a search may use: the cores the process may run on but one for the walk, at most seven.
  static size_t DefaultThreads();

 private:
  void Work();
  void Take();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::function<void(size_t)> fn_;  // the batch's; empty between batches
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  size_t busy_ = 0;         // helpers inside the current batch
  unsigned long round_ = 0;  // the batch a helper last joined
  bool stop_ = false;
};
