#pragma once
// The long archive operations that run on the worker, by the number a starter stores.
enum WorkerOperation : int {
  kOpAddFiles = 1,
  kOpExtract = 2,
  kOpPasteDeposits = 3,
  kOpDefrag = 4,
  kOpChangeSpace = 5,
  kOpDeleteSelection = 6,
  kOpChangePassword = 7,
  kOpPasteTags = 8,
  kOpPasteCategories = 9,
  kOpOpenChecks = 10,
  kOpCopyOutExternal = 11,
  kOpFind = 12,
};

// Operation numbers with a slot in the worker's table; any other number runs nothing and succeeds.
inline constexpr int kWorkerOperationSlots = 13;
