#include "pictures/find/ContentWalk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/helpers/MediaKinds.h"
#include "pictures/find/BatchWorkers.h"
#include "pictures/find/CollectorSupport.h"
#include "pictures/find/WalkAhead.h"

FindOutcome WalkPathsAndContents(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel,
                                 const ContentTest& test) {
  FindOutcome outcome;
  if (query.text.empty() || !fs.IsOpen()) return outcome;
  RefreshStaleTree(fs);
  // A tree still stale after that would be rebuilt again by the first read, under the walk.
  if (!fs.root || fs.treeStale) {
    outcome.failed = true;
    return outcome;
  }
  const CTextMatcher matcher(query.text, query.options);
  CFolderDetailTimes times;
  // The deposits of a batch in path order: a path hit, or a slot to decide.
  struct Pending {
    std::u16string path;
    size_t nameStart;
    size_t slot;  // kPathHit: the path matched
  };
  constexpr size_t kPathHit = SIZE_MAX;
  const auto hitOf = [](Pending& p) {
    FindResult hit{p.path.substr(0, p.nameStart), p.path.substr(p.nameStart), {}};
    hit.shownText = std::move(p.path);
    return hit;
  };
  // Two batches in turn: the helpers decode one while the walk reads the deposits of the other, so the
  // engine's reads, which only this thread makes, go on during the decoding.
  std::vector<Pending> pending[2];
  size_t filling = 0, slots = 0;
  bool decoding = false;  // the other batch was started and is not decided yet
  std::unique_ptr<CBatchWorkers> workers;
  if (test.batch > 0) {
    const size_t helpers = CBatchWorkers::DefaultThreads();
    workers = std::make_unique<CBatchWorkers>(test.maxHelpers > 0 ? std::min(helpers, test.maxHelpers) : helpers);
  }
  // The started batch finishes and its hits join the list; a cancel during its decoding keeps only what was
  // found before it.
  const auto decideStarted = [&] {
    if (!decoding) return;
    workers->Wait();
    decoding = false;
    if (cancel.load(std::memory_order_relaxed)) outcome.cancelled = true;
    for (Pending& p : pending[1 - filling]) {
      if (outcome.cancelled) break;
      if (p.slot == kPathHit || test.decide(p.slot, matcher, outcome)) outcome.hits.push_back(hitOf(p));
    }
    pending[1 - filling].clear();
  };
  const auto startFilled = [&] {
    decideStarted();
    if (outcome.cancelled) return;
    const size_t base = filling * test.batch;
    workers->Start(slots, [&cancel, &test, base](size_t i) {
      if (!cancel.load(std::memory_order_relaxed)) test.decode(base + i);
    });
    decoding = true;
    filling = 1 - filling;
    slots = 0;
  };
  if (workers) {
    // The walk and the path tests run ahead on a thread of their own; this one makes every engine read.
    CWalkAhead ahead(fs.root.get(), query, cancel, test.candidate, test.mayHold);
    std::vector<WalkedEntry> chunk;
    while (!outcome.cancelled && ahead.Next(chunk)) {
      for (WalkedEntry& e : chunk) {
        if (cancel.load(std::memory_order_relaxed)) {
          outcome.cancelled = true;
          break;
        }
        if (e.kind == WalkedEntry::kLeave) {
          times.Forget(*e.folder);
        } else if (e.kind == WalkedEntry::kPathHit) {
          pending[filling].push_back({std::move(e.path), e.nameStart, kPathHit});
        } else {
          const size_t slot = filling * test.batch + slots;
          if (!test.read({e.path, e.nameStart, *e.entries, *e.folder}, times, outcome, slot)) continue;
          pending[filling].push_back({std::move(e.path), e.nameStart, slot});
          if (++slots == test.batch) startFilled();
          if (outcome.cancelled) break;
        }
      }
    }
    ahead.Stop();
    outcome.examined = ahead.Examined();
    if (ahead.Cancelled()) outcome.cancelled = true;
    // The helpers may still decode into the slots: the batch ends before anything is returned.
    if (!outcome.cancelled) startFilled();
    decideStarted();
    outcome.limitHits += ahead.LimitHits() + matcher.LimitHits();
    return outcome;
  }
  DepositWalkHooks hooks;
  hooks.visit = [&](const WalkedDeposit& deposit) {
    if (cancel.load(std::memory_order_relaxed)) {
      outcome.cancelled = true;
      return false;
    }
    if ((test.candidate && !test.candidate(deposit)) || IsSpecialDeposit(deposit.Name())) return true;
    ++outcome.examined;
    if (matcher.Matches(deposit.path)) {
      outcome.hits.push_back(DepositHit(deposit));
    } else if (test.contents && test.contents(deposit, times, matcher, outcome)) {
      outcome.hits.push_back(DepositHit(deposit));
    }
    return !outcome.cancelled;
  };
  hooks.leave = [&](const KoFolder& folder) { times.Forget(folder); };
  WalkDeposits(fs.root.get(), hooks);
  outcome.limitHits = matcher.LimitHits();
  return outcome;
}
