/*
 * Maps each command id to a route and a fixed table row, then carries the id out through a target
 * object. DispatchPictureCommand finds the row, asks EnableState about the target's present state
 * and calls the target method that fits the route. ApplyViewCommand stands outside that path: the
 * dispatcher only hands a view command to target.ApplyView, while ApplyViewCommand works out new
 * settings from the present ones without a window. A view command therefore needs both a View row
 * in the table and a case in ApplyViewCommand. Nothing here changes at run time; the table is
 * constant.
 */
#include "pictures/commands/PictureCommandTable.h"

#include <algorithm>
#include <cstdio>

#include "resources/resource.h"

namespace {

// The command id doubles as the operation number, so StartImageOperation receives the same value
// that was dispatched.
constexpr PictureCommand Op(uint32_t id) { return {id, CommandRoute::kWorker, id, 0}; }
constexpr PictureCommand Dialog(uint32_t id, uint16_t dialogId) {
  return {id, CommandRoute::kDialogThenWorker, id, dialogId};
}
constexpr PictureCommand Ui(uint32_t id, uint16_t dialogId = 0) { return {id, CommandRoute::kUiThread, 0, dialogId}; }
constexpr PictureCommand View(uint32_t id) { return {id, CommandRoute::kView, 0, 0}; }

constexpr PictureCommand kCommands[] = {
    Op(ID_CXIMAGE_MIRROR),
    Op(ID_CXIMAGE_FLIP),
    Op(ID_CXIMAGE_ROTATEL),
    Op(ID_CXIMAGE_ROTATER),
    Dialog(ID_CXIMAGE_ROTATE, IDD_ROTATE),
    Dialog(ID_CXIMAGE_RESAMPLE, IDD_RESAMPLE),
    Dialog(ID_CXIMAGE_CANVASSIZE, IDD_EXPAND_CANVAS),
    Ui(ID_CXIMAGE_CROP),
    Ui(ID_CXIMAGE_REMOVESELECTION),
    Op(ID_CXIMAGE_NEGATIVE),
    Op(ID_CXIMAGE_GRAYSCALE),
    Dialog(ID_CXIMAGE_THRESHOLD, IDD_THRESHOLD),
    Op(ID_COLORS_ADAPTIVETHRESHOLD),
    Op(ID_CXIMAGE_LIGHTEN),
    Op(ID_CXIMAGE_DARKEN),
    Op(ID_CXIMAGE_CONTRAST),
    Op(ID_CXIMAGE_LESSCONTRAST),
    Op(ID_COLORS_MORESATURATIONHSL),
    Op(ID_COLORS_MORESATURATIONYUV),
    Op(ID_COLORS_LESSSATURATION),
    Dialog(ID_CXIMAGE_DECREASEBPP, IDD_DECREASE_BPP),
    Dialog(ID_CXIMAGE_INCREASEBPP, IDD_INCREASE_BPP),
    Ui(ID_COLORS_COUNTCOLORS),
    Op(ID_CXIMAGE_ADDNOISE),
    Op(ID_CXIMAGE_MEDIAN),
    Op(ID_CXIMAGE_REDEYEREMOVE),
    Ui(ID_VIEW_PALETTE, IDD_PALETTE),
    View(ID_VIEW_ZOOMIN),
    View(ID_VIEW_ZOOMOUT),
    View(ID_VIEW_NORMALVIEWING11),
    View(ID_VIEW_NORMAL),
    View(ID_VIEW_ZOOM_EXTENT),
    View(ID_STRETCH_MODE),
    View(ID_VIEW_ZOOM_WINDOW),
    View(ID_VIEW_SMOOTH),
    View(ID_VIEW_TOOLS_MOVE),
    View(ID_VIEW_TOOLS_SELECT),
    View(ID_VIEW_TOOLS_ZOOM),
    View(ID_VIEW_TOOLS_TRACKER),
    Ui(ID_VIEW_PREVIOUSFRAME),
    Ui(ID_VIEW_NEXTFRAME),
    Ui(ID_VIEW_PLAYANIMATION),
    Ui(ID_EDIT_UNDO),
    Ui(ID_EDIT_REDO),
    Ui(ID_EDIT_COPY),
    Ui(ID_FILE_SAVE),
    Ui(ID_FILE_SAVE_AS),
    Ui(ID_PROPERTIES),
};

std::string Printf(const char* pattern, double value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Choosing the active tool again switches it off: current 2 with tool 2 gives 0, current 3 with
// tool 2 gives 2.
int ToggledTool(int current, int tool) { return current == tool ? 0 : tool; }

}  // namespace

std::span<const PictureCommand> PictureCommands() { return kCommands; }

// The pointer leads into the static table, so it stays valid and must not be freed.
const PictureCommand* FindPictureCommand(uint32_t id) {
  const auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const PictureCommand& c) { return c.id == id; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

// Starts from a copy of the current settings with the hint and status text cleared, so a case sets
// only what it changes. An unknown id returns false but has still overwritten `next` with that
// copy.
bool ApplyViewCommand(uint32_t id, const ViewChange& current, ViewChange& next) {
  next = current;
  next.hint = 0;
  next.statusZoom.clear();
  switch (id) {
    case ID_VIEW_ZOOMIN:
      next.viewMode = 1, next.zoom = current.zoom * 1.25f, next.hint = kHintViewChanged;
      next.statusZoom = Printf("%4.0f %%", double(next.zoom) * 100);
      return true;
    case ID_VIEW_ZOOMOUT:
      // The two zoom steps are not inverses: 1.0 zoomed in gives 1.25, and zooming out from there
      // gives 0.9375, not 1.0.
      next.viewMode = 1, next.zoom = current.zoom * 0.75f, next.hint = kHintViewChanged;
      next.statusZoom = Printf("%4.1f %%", double(next.zoom) * 100);
      return true;
    case ID_VIEW_NORMALVIEWING11: next.zoom = 1.0f, next.viewMode = 1, next.hint = kHintViewChanged; return true;
    case ID_VIEW_NORMAL: next.viewMode = 1, next.hint = kHintViewChanged; return true;
    case ID_VIEW_ZOOM_EXTENT: next.viewMode = 4, next.hint = kHintViewChanged; return true;
    case ID_STRETCH_MODE: next.viewMode = 2, next.hint = kHintContentChanged; return true;
    // This case and the tool cases leave the hint at 0, as they change how the mouse is used and
    // not what is drawn.
    case ID_VIEW_ZOOM_WINDOW: next.zoomWindow = true; return true;
    case ID_VIEW_SMOOTH: next.smooth = !current.smooth, next.hint = kHintContentChanged; return true;
    case ID_VIEW_TOOLS_MOVE: next.tool = ToggledTool(current.tool, 1); return true;
    case ID_VIEW_TOOLS_SELECT: next.tool = ToggledTool(current.tool, 2); return true;
    case ID_VIEW_TOOLS_ZOOM: next.tool = ToggledTool(current.tool, 3); return true;
    case ID_VIEW_TOOLS_TRACKER: next.tool = ToggledTool(current.tool, 5); return true;
    default: return false;
  }
}

bool DispatchPictureCommand(uint32_t id, IPictureCommandTarget& target) {
  const PictureCommand* command = FindPictureCommand(id);
  // The state is checked before routing, so a disabled command never opens its dialog. False
  // covers an unknown id, a disabled command and a cancelled dialog alike.
  if (command == nullptr || !EnableState(id, target.CommandState()).enabled) return false;
  switch (command->route) {
    case CommandRoute::kWorker: target.StartImageOperation(command->operation); return true;
    case CommandRoute::kDialogThenWorker:
      if (!target.RunOperationDialog(*command)) return false;
      // The dialog ran modally: the state is asked again so a document that started meanwhile is left alone.
      if (!EnableState(id, target.CommandState()).enabled) return false;
      target.StartImageOperation(command->operation);
      return true;
    case CommandRoute::kUiThread: target.RunOnUiThread(*command); return true;
    case CommandRoute::kView: target.ApplyView(*command); return true;
  }
  // Each CommandRoute value returns inside the switch; this line only serves a value outside the
  // enumerators.
  return false;
}
