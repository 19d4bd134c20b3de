#pragma once
// The offer after an archive was opened to make the item details again that its deposits and folders lack.
#include <cstdint>
#include <functional>
#include <optional>

#include "app/deposits/ImportCheckpoints.h"

class ArchiveFileSystem;
class CDepositRecords;
class DepositQuestions;

inline constexpr uint32_t kIdsLostThumbsFound = 547, kIdsDetailsRestored = 599;

// Progress of a run outside the worker: take (false when someone else owns the counters), one step per item,
// and the end.
struct ProgressSteps {
  std::function<bool(uint64_t total)> take;
  std::function<void()> step;
  std::function<void()> finish;
};

// A raised stop ends the run after the item in hand. With checkpoints, what was rebuilt reaches the disk at
// each one that is due and at the end, before the count is said; the archive alone is written (the run comes
// before the open loads the archive's tag store and category tree).
struct RestoreControl {
  std::function<bool()> stopRequested;
  std::optional<ImportCheckpointRule> checkpoints;
};

enum class RestoreEnd {
  kNothingLost,
  kDeclined,
  kDone,         // the count was said
  kStopped,      // nothing said; what was rebuilt up to the last checkpoint is on the disk
  kWriteFailed,  // a checkpoint did not reach the disk; nothing said
};

struct RestoreResult {
  uint64_t rebuilt = 0;
  RestoreEnd end = RestoreEnd::kNothingLost;
};

// Asks (547, Yes/No) when anything lacks its details, rebuilds them and reports the count (599).
RestoreResult RestoreLostThumbnails(ArchiveFileSystem& fs, CDepositRecords& records, DepositQuestions& questions,
                                    const ProgressSteps& progress, const RestoreControl& control = {});
