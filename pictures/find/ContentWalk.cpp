#include "pictures/find/ContentWalk.h"

#include "app/helpers/MediaKinds.h"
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
  DepositWalkHooks hooks;
  hooks.visit = [&](const WalkedDeposit& deposit) {
    if (cancel.load(std::memory_order_relaxed)) {
      outcome.cancelled = true;
      return false;
    }
    if ((test.candidate && !test.candidate(deposit)) || IsSpecialDeposit(deposit.Name())) return true;
    ++outcome.examined;
    if (matcher.Matches(deposit.path) || (test.contents && test.contents(deposit, times, matcher, outcome)))
      outcome.hits.push_back(DepositHit(deposit));
    return true;
  };
  hooks.leave = [&](const KoFolder& folder) { times.Forget(folder); };
  WalkDeposits(fs.root.get(), hooks);
  outcome.limitHits = matcher.LimitHits();
  return outcome;
}
