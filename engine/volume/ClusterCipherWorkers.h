#pragma once
// Batches of clusters enciphered or deciphered on several cores. The workers are std::thread objects started
// on the first batch large enough to share and kept until destruction; each has its own cipher objects, keyed
// like the caller's before every batch (the expanded keys follow only a change).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/volume/ArchiveCipher.h"

class ClusterCipherWorkers {
 public:
  // Clusters [begin, end) of a batch, ciphered with `cipher`; false on a cipher failure.
  using Share = std::function<bool(ArchiveCipher& cipher, uint32_t begin, uint32_t end)>;

  // `threads` in all, the caller's included; 0 for one per core.
  explicit ClusterCipherWorkers(unsigned threads = 0);
  ~ClusterCipherWorkers();
  ClusterCipherWorkers(const ClusterCipherWorkers&) = delete;
  ClusterCipherWorkers& operator=(const ClusterCipherWorkers&) = delete;

  // Shares [0, count) out: the calling thread takes the first share with `own`, the workers the others. Small
  // batches stay on the calling thread. True when every share succeeded.
  bool Run(ArchiveCipher& own, uint32_t count, const Share& share);

  unsigned Threads() const { return threads_; }

 private:
  struct Worker {
    ArchiveCipher cipher;
    uint32_t begin = 0, end = 0;
    bool ok = true;
    std::thread thread;
  };
  void Start();
  void Loop(Worker& w, uint64_t seen);

  unsigned threads_;
  bool started_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  uint64_t generation_ = 0;  // one more per batch handed out
  unsigned busy_ = 0;        // workers still on the current batch
  bool stopping_ = false;
  const Share* share_ = nullptr;
};

// Clusters below which a batch is not worth waking another thread for (16 per share, 256 KiB).
inline constexpr uint32_t kClustersPerShare = 16;
