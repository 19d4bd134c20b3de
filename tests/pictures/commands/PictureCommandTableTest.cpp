/*
 * Checks the picture command table and the three functions that work from it: EnableState decides
 * whether a command is available, DispatchPictureCommand runs it, and ApplyViewCommand computes a
 * new view. Document states are built by hand and compared with literal expectations, so no
 * window, picture or worker thread is needed. A recording target stands in for the program and
 * logs each call as text, which lets the dispatch test compare both the calls and their order.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "pictures/commands/PictureCommandTable.h"
#include "resources/resource.h"

namespace {

// The order is also the column order of the strings in kExpected. A new state goes before
// kStateCount and needs one more character in each of those strings.
enum StateIndex { kNone, kIdle, kBusy, kSelection, kFrames, kPalette, kStateCount };

// The six picture states; the view settings are those at program start (zoom extent, no tool).
ImageDocumentState StateAt(int index) {
  ImageDocumentState s;
  // View mode 4 is the one that checks ID_VIEW_ZOOM_EXTENT, hence its "CCCCCC" row, which holds
  // even without a picture.
  s.viewMode = 4;
  if (index == kNone) return s;
  s.hasPicture = true;
  s.writableType = true;
  // Each of the remaining states adds its own change to the idle one, so a column that differs
  // from the idle column shows the effect of that change alone.
  if (index == kBusy) s.operationRunning = true;
  if (index == kSelection) s.hasSelection = true;
  // The animation is already playing, so the play command is expected as 'C' in this column; with
  // frames but no playback it would be 'E'.
  if (index == kFrames) s.hasFrames = true, s.playingAnimation = true;
  if (index == kPalette) s.paletteColors = 256;
  return s;
}

// Per state, in the order none, idle, busy, selection, frames, palette: '-' disabled, 'E' enabled,
// 'C' enabled and checked.
const std::map<uint32_t, const char*> kExpected = {
    {ID_CXIMAGE_MIRROR, "-E-EEE"},           {ID_CXIMAGE_FLIP, "-E-EEE"},
    {ID_CXIMAGE_ROTATEL, "-E-EEE"},          {ID_CXIMAGE_ROTATER, "-E-EEE"},
    {ID_CXIMAGE_ROTATE, "-E-EEE"},           {ID_CXIMAGE_RESAMPLE, "-E-EEE"},
    {ID_CXIMAGE_CANVASSIZE, "-E-EEE"},       {ID_CXIMAGE_CROP, "---E--"},
    {ID_CXIMAGE_REMOVESELECTION, "---E--"},  {ID_CXIMAGE_NEGATIVE, "-E-EEE"},
    {ID_CXIMAGE_GRAYSCALE, "-E-EEE"},        {ID_CXIMAGE_THRESHOLD, "-E-EEE"},
    {ID_COLORS_ADAPTIVETHRESHOLD, "-E-EEE"}, {ID_CXIMAGE_LIGHTEN, "-E-EEE"},
    {ID_CXIMAGE_DARKEN, "-E-EEE"},           {ID_CXIMAGE_CONTRAST, "-E-EEE"},
    {ID_CXIMAGE_LESSCONTRAST, "-E-EEE"},     {ID_COLORS_MORESATURATIONHSL, "-E-EEE"},
    {ID_COLORS_MORESATURATIONYUV, "-E-EEE"}, {ID_COLORS_LESSSATURATION, "-E-EEE"},
    {ID_CXIMAGE_DECREASEBPP, "-E-EEE"},      {ID_CXIMAGE_INCREASEBPP, "-E-EEE"},
    {ID_COLORS_COUNTCOLORS, "-E-EEE"},       {ID_CXIMAGE_ADDNOISE, "-E-EEE"},
    {ID_CXIMAGE_MEDIAN, "-E-EEE"},           {ID_CXIMAGE_REDEYEREMOVE, "---E--"},
    {ID_VIEW_PALETTE, "-----E"},             {ID_VIEW_ZOOMIN, "EEEEEE"},
    {ID_VIEW_ZOOMOUT, "EEEEEE"},             {ID_VIEW_NORMALVIEWING11, "------"},
    {ID_VIEW_NORMAL, "EEEEEE"},              {ID_VIEW_ZOOM_EXTENT, "CCCCCC"},
    {ID_STRETCH_MODE, "EEEEEE"},             {ID_VIEW_ZOOM_WINDOW, "EEEEEE"},
    {ID_VIEW_SMOOTH, "EEEEEE"},              {ID_VIEW_TOOLS_MOVE, "EEEEEE"},
    {ID_VIEW_TOOLS_SELECT, "EEEEEE"},        {ID_VIEW_TOOLS_ZOOM, "EEEEEE"},
    {ID_VIEW_TOOLS_TRACKER, "EEEEEE"},       {ID_VIEW_PREVIOUSFRAME, "----E-"},
    {ID_VIEW_NEXTFRAME, "----E-"},           {ID_VIEW_PLAYANIMATION, "----C-"},
    {ID_EDIT_UNDO, "------"},                {ID_EDIT_REDO, "------"},
    // Copy and save read the picture the worker replaces: not while it runs.
    {ID_EDIT_COPY, "---E--"},                {ID_FILE_SAVE, "-E-EEE"},
    {ID_FILE_SAVE_AS, "-E-EEE"},             {ID_PROPERTIES, "EEEEEE"},
};

// A lower-case 'c' marks a command that is checked but disabled. No expectation contains it, so
// that combination fails the comparison instead of passing as '-'.
char Code(const CommandState& s) { return s.enabled ? (s.checked ? 'C' : 'E') : (s.checked ? 'c' : '-'); }

}  // namespace

TEST(PictureCommands, EveryCommandInEveryState) {
  std::set<uint32_t> listed;
  for (const PictureCommand& command : PictureCommands()) {
    ASSERT_TRUE(listed.insert(command.id).second) << "listed twice: " << command.id;
    const auto expected = kExpected.find(command.id);
    ASSERT_NE(expected, kExpected.end()) << "no expectation for " << command.id;
    std::string got;
    // Builds one character per state. Crop gives '-' for none, idle and busy, 'E' for selection,
    // then '-' twice, which is "---E--".
    for (int state = 0; state < kStateCount; ++state) got += Code(EnableState(command.id, StateAt(state)));
    EXPECT_EQ(got, expected->second) << "command " << command.id;
  }
  // The listed ids are distinct and each was found in kExpected, so equal sizes mean that both
  // hold the same set. A command dropped from the table is noticed here.
  EXPECT_EQ(listed.size(), kExpected.size());
}

TEST(PictureCommands, LevelsZoomAndViewSettingsDecideTheRest) {
  struct Case {
    uint32_t command;
    // The lambdas capture nothing and so convert to plain function pointers.
    void (*change)(ImageDocumentState&);
    char expected;
  };
  // The numeric cases sit on the limits. Zooming in is allowed at 15.9 and refused at 16, zooming
  // out is refused at 0.125, and redo is refused at level 8 even though redoAtLevel is set. Id
  // 12345 is not in the table and must come out disabled, not fail.
  const Case cases[] = {
      {ID_EDIT_UNDO, [](ImageDocumentState& s) { s.undoLevel = 3; }, 'E'},
      {ID_EDIT_UNDO, [](ImageDocumentState& s) { s.undoLevel = 3, s.operationRunning = true; }, '-'},
      {ID_EDIT_REDO, [](ImageDocumentState& s) { s.undoLevel = 2, s.redoAtLevel = true; }, 'E'},
      {ID_EDIT_REDO, [](ImageDocumentState& s) { s.undoLevel = 8, s.redoAtLevel = true; }, '-'},
      {ID_VIEW_ZOOMIN, [](ImageDocumentState& s) { s.zoom = 16; }, '-'},
      {ID_VIEW_ZOOMIN, [](ImageDocumentState& s) { s.zoom = 15.9f; }, 'E'},
      {ID_VIEW_ZOOMOUT, [](ImageDocumentState& s) { s.zoom = 0.125f; }, '-'},
      {ID_VIEW_NORMALVIEWING11, [](ImageDocumentState& s) { s.zoom = 2; }, 'E'},
      {ID_VIEW_NORMAL, [](ImageDocumentState& s) { s.viewMode = 1; }, 'C'},
      {ID_STRETCH_MODE, [](ImageDocumentState& s) { s.viewMode = 2; }, 'C'},
      {ID_VIEW_ZOOM_EXTENT, [](ImageDocumentState& s) { s.viewMode = 2; }, 'E'},
      {ID_VIEW_SMOOTH, [](ImageDocumentState& s) { s.smooth = true; }, 'C'},
      {ID_VIEW_TOOLS_TRACKER, [](ImageDocumentState& s) { s.tool = 5; }, 'C'},
      {ID_VIEW_TOOLS_ZOOM, [](ImageDocumentState& s) { s.tool = 5; }, 'E'},
      {ID_VIEW_PLAYANIMATION, [](ImageDocumentState& s) { s.hasFrames = true; }, 'E'},
      {ID_FILE_SAVE, [](ImageDocumentState& s) { s.writableType = false; }, '-'},
      {ID_FILE_SAVE_AS, [](ImageDocumentState& s) { s.writableType = false; }, 'E'},
      {ID_EDIT_COPY, [](ImageDocumentState& s) { s.hasSelection = true, s.operationRunning = true; }, '-'},
      {12345, [](ImageDocumentState&) {}, '-'},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh idle state, so changes do not add up from one row to the
    // next.
    ImageDocumentState state = StateAt(kIdle);
    c.change(state);
    EXPECT_EQ(Code(EnableState(c.command, state)), c.expected) << c.command;
  }
}

TEST(PictureCommands, RoutesFollowTheCommandKinds) {
  const std::map<uint32_t, uint16_t> dialogs = {
      {ID_CXIMAGE_ROTATE, IDD_ROTATE},       {ID_CXIMAGE_RESAMPLE, IDD_RESAMPLE},
      {ID_CXIMAGE_CANVASSIZE, IDD_EXPAND_CANVAS}, {ID_CXIMAGE_THRESHOLD, IDD_THRESHOLD},
      {ID_CXIMAGE_DECREASEBPP, IDD_DECREASE_BPP}, {ID_CXIMAGE_INCREASEBPP, IDD_INCREASE_BPP}};
  const std::set<uint32_t> uiThread = {ID_CXIMAGE_CROP, ID_CXIMAGE_REMOVESELECTION, ID_VIEW_PALETTE, ID_COLORS_COUNTCOLORS};
  size_t operations = 0;
  for (const PictureCommand& c : PictureCommands()) {
    if (dialogs.count(c.id)) {
      EXPECT_EQ(c.route, CommandRoute::kDialogThenWorker) << c.id;
      EXPECT_EQ(c.dialogId, dialogs.at(c.id));
    }
    if (uiThread.count(c.id)) {
      EXPECT_EQ(c.route, CommandRoute::kUiThread) << c.id;
    }
    if (c.route == CommandRoute::kWorker || c.route == CommandRoute::kDialogThenWorker) {
      // For commands that end in the worker, the operation code is the command id itself. The
      // dispatch test relies on this when it expects "start 32813" for ID_CXIMAGE_MIRROR.
      EXPECT_EQ(c.operation, c.id);
      ++operations;
    }
  }
  EXPECT_EQ(operations, 23u);  // every operation code of the switch
  // The palette command carries a dialog id although its route is the UI thread, so a dialog id
  // alone does not mean that a worker operation follows.
  EXPECT_EQ(FindPictureCommand(ID_VIEW_PALETTE)->dialogId, IDD_PALETTE);
  // An unknown id yields a null pointer, which callers have to test before they use the entry.
  EXPECT_EQ(FindPictureCommand(12345), nullptr);
}

namespace {

struct RecordingTarget : IPictureCommandTarget {
  ImageDocumentState state = StateAt(kIdle);
  bool dialogAnswer = true;
  bool startsWhileDialogOpen = false;
  std::vector<std::string> calls;
  ImageDocumentState CommandState() const override { return state; }
  bool RunOperationDialog(const PictureCommand& c) override {
    calls.push_back("dialog " + std::to_string(c.dialogId));
    // Imitates an operation that begins while the dialog is open. The state changes after the
    // first enable check, so the dispatcher has to ask CommandState again once the dialog closes.
    if (startsWhileDialogOpen) state.operationRunning = true;
    return dialogAnswer;
  }
  void StartImageOperation(uint32_t op) override { calls.push_back("start " + std::to_string(op)); }
  void RunOnUiThread(const PictureCommand& c) override { calls.push_back("ui " + std::to_string(c.id)); }
  void ApplyView(const PictureCommand& c) override { calls.push_back("view " + std::to_string(c.id)); }
};

}  // namespace

TEST(PictureCommands, DispatchRunsOnlyWhatIsEnabledAndStartsAfterOk) {
  struct Case {
    uint32_t id;
    int state;
    bool dialogAnswer, startsMeanwhile;
    std::vector<std::string> calls;
  };
  // ID_CXIMAGE_ROTATE shows the three ways a dialog can end: accepted gives "dialog 132" and then
  // "start 32817", while a cancelled dialog, or one during which another operation started, stops
  // after "dialog 132". Disabled commands leave the list empty.
  const Case cases[] = {
      {ID_CXIMAGE_MIRROR, kIdle, true, false, {"start 32813"}},
      {ID_CXIMAGE_MIRROR, kBusy, true, false, {}},
      {ID_CXIMAGE_MIRROR, kNone, true, false, {}},
      {ID_CXIMAGE_ROTATE, kIdle, true, false, {"dialog 132", "start 32817"}},
      {ID_CXIMAGE_ROTATE, kIdle, false, false, {"dialog 132"}},
      {ID_CXIMAGE_ROTATE, kIdle, true, true, {"dialog 132"}},
      {ID_CXIMAGE_DECREASEBPP, kBusy, true, false, {}},
      {ID_CXIMAGE_CROP, kIdle, true, false, {}},
      {ID_CXIMAGE_CROP, kSelection, true, false, {"ui 32821"}},
      {ID_VIEW_PALETTE, kPalette, true, false, {"ui 32802"}},
      {ID_VIEW_ZOOMIN, kNone, true, false, {"view 32786"}},
      {ID_EDIT_COPY, kBusy, true, false, {}},
      {12345, kIdle, true, false, {}},
  };
  for (const Case& c : cases) {
    RecordingTarget target;
    target.state = StateAt(c.state);
    target.dialogAnswer = c.dialogAnswer;
    target.startsWhileDialogOpen = c.startsMeanwhile;
    // Dispatch must return true just when something was run, and an opened dialog does not count.
    // rfind with position 0 tests for a prefix: a last call of "start 32817" gives true, while
    // "dialog 132" as the last call, or no call, gives false.
    EXPECT_EQ(DispatchPictureCommand(c.id, target), !c.calls.empty() && c.calls.back().rfind("dialog", 0) != 0) << c.id;
    EXPECT_EQ(target.calls, c.calls) << c.id << " in state " << c.state;
  }
}

TEST(PictureCommands, ViewCommandsSetZoomModeToolAndHint) {
  ViewChange start;
  // All commands below are applied to this same start, never to the previous result; next is
  // merely overwritten.
  start.zoom = 1.0f, start.viewMode = 4, start.tool = 2;
  ViewChange next;
  ASSERT_TRUE(ApplyViewCommand(ID_VIEW_ZOOMIN, start, next));
  EXPECT_FLOAT_EQ(next.zoom, 1.25f);
  // Zooming by a step leaves the fitted mode 4 for mode 1, as the chosen factor would otherwise
  // not hold.
  EXPECT_EQ(next.viewMode, 1);
  EXPECT_EQ(next.statusZoom, " 125 %");
  EXPECT_EQ(next.hint, kHintViewChanged);
  ASSERT_TRUE(ApplyViewCommand(ID_VIEW_ZOOMOUT, start, next));
  // One step down from 1.0 is 0.75. Had the step been taken from the earlier 1.25, the text would
  // differ. Below 100 the percentage has one decimal, and both texts put four characters before
  // the space.
  EXPECT_EQ(next.statusZoom, "75.0 %");
  ASSERT_TRUE(ApplyViewCommand(ID_STRETCH_MODE, start, next));
  EXPECT_EQ(next.viewMode, 2);
  EXPECT_EQ(next.hint, kHintContentChanged);
  ASSERT_TRUE(ApplyViewCommand(ID_VIEW_TOOLS_SELECT, start, next));
  EXPECT_EQ(next.tool, 0);  // the tool in use is switched off
  // Tool 5 replaces the active tool 2 directly; switching to 0 happens when the active tool is
  // chosen again.
  ASSERT_TRUE(ApplyViewCommand(ID_VIEW_TOOLS_TRACKER, start, next));
  EXPECT_EQ(next.tool, 5);
  ASSERT_TRUE(ApplyViewCommand(ID_VIEW_SMOOTH, start, next));
  EXPECT_TRUE(next.smooth);
  ASSERT_TRUE(ApplyViewCommand(ID_VIEW_ZOOM_WINDOW, start, next));
  EXPECT_TRUE(next.zoomWindow);
  // Asking for a zoom window only raises a flag, with no view change to announce yet, so the hint
  // is 0.
  EXPECT_EQ(next.hint, 0u);
  // An image operation is not a view command. The false return tells the caller that next holds no
  // result for it.
  EXPECT_FALSE(ApplyViewCommand(ID_CXIMAGE_MIRROR, start, next));
}
