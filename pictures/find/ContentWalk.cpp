#include "pictures/find/ContentWalk.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "app/helpers/MediaKinds.h"
#include "pictures/find/BatchWorkers.h"
#include "pictures/find/CollectorSupport.h"

FindOutcome WalkPathsAndContents(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel,
                                 const ContentTest& test) {
  FindOutcome outcome;
  if (query.text.empty() || !fs.IsOpen()) return outcome;
  RefreshStaleTree(fs);
  if (!fs.root) {
    outcome.failed = true;
    return outcome;
  }
  const CTextMatcher matcher(query.text, query.options);
  CFolderDetailTimes times;
  // The deposits of the running batch in path order: a path hit, or a slot to decide.
  struct Pending {
    FindResult hit;
    size_t slot;  // kPathHit: the path matched
  };
  constexpr size_t kPathHit = SIZE_MAX;
  std::vector<Pending> pending;
  size_t slots = 0;
  std::unique_ptr<CBatchWorkers> workers;
  if (test.batch > 0) workers = std::make_unique<CBatchWorkers>(CBatchWorkers::DefaultThreads());
  const auto flush = [&] {
    if (slots > 0)
      workers->Run(slots, [&](size_t slot) {
        if (!cancel.load(std::memory_order_relaxed)) test.decode(slot);
      });
    // A cancel during the decode keeps only what was found before this batch.
    if (cancel.load(std::memory_order_relaxed)) outcome.cancelled = true;
    for (Pending& p : pending) {
      if (outcome.cancelled) break;
      if (p.slot == kPathHit || test.decide(p.slot, matcher, outcome)) outcome.hits.push_back(std::move(p.hit));
    }
    pending.clear();
    slots = 0;
  };
  DepositWalkHooks hooks;
  hooks.visit = [&](const WalkedDeposit& deposit) {
    if (cancel.load(std::memory_order_relaxed)) {
      outcome.cancelled = true;
      return false;
    }
    if ((test.candidate && !test.candidate(deposit)) || IsSpecialDeposit(deposit.Name())) return true;
    ++outcome.examined;
    if (matcher.Matches(deposit.path)) {
      if (workers) pending.push_back({DepositHit(deposit), kPathHit});
      else outcome.hits.push_back(DepositHit(deposit));
    } else if (workers) {
      if (test.read(deposit, times, outcome, slots)) pending.push_back({DepositHit(deposit), slots++});
      if (slots == test.batch) flush();
    } else if (test.contents && test.contents(deposit, times, matcher, outcome)) {
      outcome.hits.push_back(DepositHit(deposit));
    }
    return !outcome.cancelled;
  };
  hooks.leave = [&](const KoFolder& folder) { times.Forget(folder); };
  WalkDeposits(fs.root.get(), hooks);
  if (workers && !outcome.cancelled) flush();
  outcome.limitHits = matcher.LimitHits();
  return outcome;
}
