#pragma once
// The offer after an archive was opened to make the item details again that its deposits and folders lack.
#include <cstdint>
#include <functional>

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

// Asks (547, Yes/No) when anything lacks its details, rebuilds them and reports the count (599). Returns the
// number of items rebuilt.
uint64_t RestoreLostThumbnails(ArchiveFileSystem& fs, CDepositRecords& records, DepositQuestions& questions,
                               const ProgressSteps& progress);
