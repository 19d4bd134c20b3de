#pragma once
// The folder-tree walk and the path test of a batched search on a thread of their own, ahead of the thread
// that reads the deposits: the walked deposits come back in path order, in chunks, with the walk's leaving of
// each folder between them. The tree is only read, so the engine may serve the other thread meanwhile (but
// must not rebuild the tree).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pictures/find/DepositWalk.h"
#include "pictures/find/FindQuery.h"

struct WalkedEntry {
  enum Kind : uint8_t { kPathHit, kContents, kLeave };
  Kind kind = kContents;
  std::u16string path;  // none for kLeave
  size_t nameStart = 0;
  const DirectoryEntrySet* entries = nullptr;
  const KoFolder* folder = nullptr;  // the deposit's, or the folder left
};

class CWalkAhead {
 public:
  // Deposits that fail `candidate` or are special are left out; of the others, those whose path does not match
  // come back only when they pass `mayHold` (cheap tests of the name). Starts walking at once.
  CWalkAhead(const KoFolder* root, const FindQuery& query, const std::atomic<bool>& cancel,
             std::function<bool(const WalkedDeposit&)> candidate, std::function<bool(const WalkedDeposit&)> mayHold);
  ~CWalkAhead();  // Stop
  CWalkAhead(const CWalkAhead&) = delete;
  CWalkAhead& operator=(const CWalkAhead&) = delete;

  // The next entries (replacing `chunk`'s); false when the walk ended and everything was taken.
  bool Next(std::vector<WalkedEntry>& chunk);
  // Ends the walk where it is and waits for its thread; then the counts below hold.
  void Stop();
  uint64_t Examined() const { return examined_; }
  uint64_t LimitHits() const { return limitHits_; }
  bool Cancelled() const { return cancelled_; }

 private:
  void Walk(const KoFolder* root, const FindQuery& query);
  void Hand(std::vector<WalkedEntry>& chunk);

  const std::atomic<bool>& cancel_;
  std::function<bool(const WalkedDeposit&)> candidate_, mayHold_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<WalkedEntry>> ready_;
  bool ended_ = false, stop_ = false;
  uint64_t examined_ = 0, limitHits_ = 0;
  bool cancelled_ = false;
  std::thread thread_;
};
