#pragma once
// The walk the folder-tree searches share: the cancel flag before every deposit, the special deposits left
// out, the find text matched against the full path, and then, for a deposit whose path missed, the search's
// own test of its contents.
#include <atomic>
#include <functional>

#include "pictures/find/FindOutcome.h"
#include "pictures/find/FindQuery.h"
#include "pictures/find/FolderDetailTimes.h"

class ArchiveFileSystem;

struct ContentTest {
  // Only deposits that pass are looked at at all (Find XMP: the sidecars); none: every deposit.
  std::function<bool(const WalkedDeposit&)> candidate;
  // Whether the contents make the deposit a hit, a text of theirs matching as the path is matched; none:
  // only the path can.
  std::function<bool(const WalkedDeposit&, CFolderDetailTimes&, const CTextMatcher&, FindOutcome&)> contents;

  // Instead of `contents`, a test in three steps whose middle one runs on several threads: `read`, on the
  // calling thread in path order, keeps what it read of a deposit in slot `slot` (below 2 x `batch`: one batch
  // is read while the other is decoded) and says whether there is anything to decide; `decode` prepares a slot
  // on any thread; `decide`, back on the calling thread and in path order, says whether the slot's deposit is
  // a hit (what it adds to the outcome's limitHits is kept). Hits keep the order of the paths. The walk and
  // the path tests then run ahead on a thread of their own, which must not use the engine; only deposits that pass `mayHold` (none: every one) reach `read`.
  size_t batch = 0;
  std::function<bool(const WalkedDeposit&)> mayHold;
  std::function<bool(const WalkedDeposit&, CFolderDetailTimes&, FindOutcome&, size_t slot)> read;
  std::function<void(size_t slot)> decode;
  std::function<bool(size_t slot, const CTextMatcher&, FindOutcome&)> decide;
  // At most this many helper threads decode (0: as many as CBatchWorkers::DefaultThreads gives).
  size_t maxHelpers = 0;
};

// Without an open archive nothing is found; a tree that cannot be had or rebuilt fails the search.
FindOutcome WalkPathsAndContents(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel,
                                 const ContentTest& test);
