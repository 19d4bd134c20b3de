/*
 * Walks the folder tree on a producer thread that fills a bounded queue of chunks, which Next
 * empties for the reading thread. One condition variable serves both directions: Hand waits for
 * room, Next for a chunk or the end of the walk.
 */
#include "pictures/find/WalkAhead.h"

#include <utility>

#include "app/helpers/MediaKinds.h"

namespace {
constexpr size_t kChunk = 256;
// Chunks waiting for the reading thread: enough to keep it fed, few enough that memory stays small.
constexpr size_t kMaxReady = 64;
}  // namespace

CWalkAhead::CWalkAhead(const KoFolder* root, const FindQuery& query, const std::atomic<bool>& cancel,
                       std::function<bool(const WalkedDeposit&)> candidate,
                       std::function<bool(const WalkedDeposit&)> mayHold)
    : cancel_(cancel), candidate_(std::move(candidate)), mayHold_(std::move(mayHold)) {
  // The thread holds root as a pointer and query by reference, so both must outlive it. thread_ is
  // the last member declared, so the others are ready before Walk uses them.
  thread_ = std::thread([this, root, &query] { Walk(root, query); });
}

CWalkAhead::~CWalkAhead() { Stop(); }

void CWalkAhead::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool CWalkAhead::Next(std::vector<WalkedEntry>& chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
  // Chunks queued before the walk ended are still handed out; only an empty queue with ended_ set
  // gives false.
  if (ready_.empty()) return false;
  chunk = std::move(ready_.front());
  ready_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return true;
}

void CWalkAhead::Hand(std::vector<WalkedEntry>& chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  // stop_ also ends this wait: a walk blocked on a full queue would otherwise keep Stop in join
  // forever. The chunk is then dropped.
  changed_.wait(lock, [this] { return ready_.size() < kMaxReady || stop_; });
  if (!stop_) ready_.push_back(std::move(chunk));
  lock.unlock();
  changed_.notify_all();
  // A moved-from vector has no promised content, so it is emptied and given its capacity again.
  chunk.clear();
  chunk.reserve(kChunk);
}

void CWalkAhead::Walk(const KoFolder* root, const FindQuery& query) {
  // A matcher serves one thread: the reading thread keeps its own.
  const CTextMatcher matcher(query.text, query.options);
  std::vector<WalkedEntry> chunk;
  chunk.reserve(kChunk);
  const auto stopped = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
  };
  DepositWalkHooks hooks;
  hooks.visit = [&](const WalkedDeposit& deposit) {
    if (cancel_.load(std::memory_order_relaxed)) {
      cancelled_ = true;
      return false;
    }
    if ((candidate_ && !candidate_(deposit)) || IsSpecialDeposit(deposit.Name())) return true;
    ++examined_;
    const bool hit = matcher.Matches(deposit.path);
    if (hit || !mayHold_ || mayHold_(deposit))
      chunk.push_back({hit ? WalkedEntry::kPathHit : WalkedEntry::kContents, deposit.path, deposit.nameStart,
                       &deposit.entries, &deposit.folder});
    if (chunk.size() >= kChunk) {
      Hand(chunk);
      if (stopped()) return false;
    }
    return true;
  };
  // Leaving a folder only appends, so a chunk can grow past kChunk until a later visit reaches the
  // size test.
  hooks.leave = [&](const KoFolder& folder) { chunk.push_back({WalkedEntry::kLeave, {}, 0, nullptr, &folder}); };
  WalkDeposits(root, hooks);
  if (!chunk.empty()) Hand(chunk);
  limitHits_ = matcher.LimitHits();
  {
    // Set after the last Hand, so Next cannot report the end while a chunk is still to come.
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}
