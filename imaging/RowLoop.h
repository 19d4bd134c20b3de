#pragma once
// Runs an operation row by row on a few threads, reporting progress and stopping soon after the escape flag
// is set.
#include <cstdint>
#include <functional>

#include "imaging/Picture.h"

// While one lives, operations on this thread report progress to and watch the escape flag of `control`
// instead of the picture they work on (which is a copy of it).
class OperationControl {
 public:
  explicit OperationControl(CPicture& control);
  ~OperationControl();
  OperationControl(const OperationControl&) = delete;
  OperationControl& operator=(const OperationControl&) = delete;

 private:
  CPicture* m_previous;
};

// The picture whose flags count for an operation on `picture`.
CPicture& ControlOf(CPicture& picture);

// Calls `row(y)` once for each y in [0, rows) (in no fixed order) and sets the progress from 0 to 100 as rows
// finish. False when the escape flag stopped the loop (some rows not done).
bool ForEachRow(uint32_t rows, CPicture& picture, const std::function<void(uint32_t)>& row);
