#pragma once
// The picture window's commands: how each one runs (an operation on the document's worker, a dialog first,
// on the UI thread, or a view setting), and the one place that asks EnableState whether it may run now.
#include <cstdint>
#include <span>
#include <string>

#include "app/shell/UpdateHint.h"
#include "imaging/ImageOperation.h"

enum class CommandRoute {
  kWorker,            // store the operation and start it on the document's worker
  kDialogThenWorker,  // the operation's dialog first; the worker only after OK
  kUiThread,          // crop, remove selection, palette, colour count, frames, animation, undo, redo, copy, save
  kView,              // zoom, view modes, tools, smoothing
};

struct PictureCommand {
  uint32_t id = 0;
  CommandRoute route = CommandRoute::kUiThread;
  uint32_t operation = 0;  // ImageOperation of the worker routes, else 0
  uint16_t dialogId = 0;   // the dialog template of the dialog routes and of the palette command, else 0
};

// Every command of the picture window, in menu order.
std::span<const PictureCommand> PictureCommands();
// Null for an id the picture window does not carry.
const PictureCommand* FindPictureCommand(uint32_t id);

// What a command does to the view settings; the hint goes to the document's views.
struct ViewChange {
  float zoom = 1.0f;
  int viewMode = 1;
  int tool = 0;
  bool smooth = false;
  bool zoomWindow = false;
  uint32_t hint = 0;        // 0 none, else kHintViewChanged or kHintContentChanged
  std::string statusZoom;   // text for status pane 2, empty to leave it
};
// The view route's effect on `current`; false for an id that is not a view command.
bool ApplyViewCommand(uint32_t id, const ViewChange& current, ViewChange& next);

// The commands a document carries out for the dispatcher, each called only when EnableState allows it.
class IPictureCommandTarget {
 public:
  virtual ~IPictureCommandTarget() = default;
  virtual ImageDocumentState CommandState() const = 0;
  // Shows the command's dialog (filled from and written back to the operation parameters only on OK);
  // false when the user cancelled or the values cannot start the operation (the dialog said why).
  virtual bool RunOperationDialog(const PictureCommand& command) = 0;
  virtual void StartImageOperation(uint32_t operation) = 0;
  virtual void RunOnUiThread(const PictureCommand& command) = 0;
  virtual void ApplyView(const PictureCommand& command) = 0;
};

// Runs `id` on `target` when it is a picture command and enabled in the target's state; true when it ran.
bool DispatchPictureCommand(uint32_t id, IPictureCommandTarget& target);
