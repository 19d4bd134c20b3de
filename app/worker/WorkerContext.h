#pragma once
// What a worker operation gets: the selection as it was when the run started, its parameter, the UI bridge
// for its dialogs and messages, the progress counters and the stop flag.
#include "app/worker/DropRequest.h"
#include "app/worker/ProgressBlock.h"
#include "app/worker/UiBridge.h"
#include "app/worker/WorkerSelection.h"

#include <atomic>
#include <cstdint>
#include <string_view>

struct WorkerContext {
  UiBridge& ui;
  ProgressBlock progress;
  const WorkerSelection& selection;
  // The drop for operations 3, 8 and 9; null for a paste from the clipboard. Never empty: an empty drop
  // succeeds without running the operation.
  const DropRequest* drop = nullptr;
  // The new password of operation 7; empty for every other operation.
  std::u16string_view password;
  // The string id of the failure message (0: none); the worker shows it when the operation returns false.
  uint32_t pendingMessageId = 0;
  const std::atomic<bool>& stop;
  // The run told of a failed write of the archive in a message of its own (an import's summary): the flushes
  // that fail after it say nothing more.
  bool writeFailureSaid = false;

  // Operations that the user may stop test this between items.
  bool StopRequested() const { return stop.load(); }
};
