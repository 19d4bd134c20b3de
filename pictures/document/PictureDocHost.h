#pragma once
// What a picture document needs of the program around it. The program's host goes through the frame and the
// language library; tests give their own. Everything is called on the UI thread except PostToUi.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/PictureOptions.h"

class ArchiveFileSystem;
struct FilledDeposit;

// Holds the engine for the UI thread while it lives.
class EngineLease {
 public:
  virtual ~EngineLease() = default;
};

enum class DocMessageIcon { kInformation, kExclamation };

class IPictureDocHost {
 public:
  virtual ~IPictureDocHost() = default;

  virtual ArchiveFileSystem& Archive() = 0;
  // The engine for one step of the UI thread; null while the archive worker runs.
  virtual std::unique_ptr<EngineLease> LeaseEngine() = 0;
  virtual PictureOptions CurrentPictureOptions() = 0;

  // String `id` of the language library with `inserts` for "%1", "%2", ...
  virtual void ShowMessage(uint32_t id, DocMessageIcon icon, const std::vector<std::u16string>& inserts = {}) = 0;
  // The archive's save dialog titled with string `titleId`, starting at `name`; false when cancelled.
  virtual bool AskSaveName(std::u16string& name, uint32_t titleId) = 0;
  // Type name and icon of a new deposit at `path` (the document fills sizes, times and the thumbnail).
  virtual void DescribeNewDeposit(std::u16string_view path, FilledDeposit& out) = 0;
  // A deposit's bytes or details changed: the lists refresh.
  virtual void DepositChanged(std::u16string_view path) = 0;

  // The main frame's status bar: panes 2 to 4, and the progress of pane 1 (0..100).
  virtual void SetStatusText(int pane, const std::u16string& text) = 0;
  virtual void ShowProgress(int percent) = 0;
  // The progress display back at 0, leaving pane 2's text as it is.
  virtual void ResetProgress() = 0;
  // The wait cursor over the program from true to false, while the UI thread is held by a long step (a save).
  virtual void ShowBusy(bool busy) = 0;

  // The frame's full-screen or maximised-frame mode (the views' wheel steps through the deposit list then).
  virtual bool IsFrameFullScreenOrMaximised() const = 0;
  // Opens the deposit after (or before) the one last opened from the deposit list.
  virtual void OpenNeighbourDeposit(bool next) = 0;
  // A command of the picture window, as if chosen from its menu.
  virtual void RunCommand(int commandId) = 0;

  // Runs `task` on the UI thread soon; callable from any thread, never waits.
  virtual void PostToUi(std::function<void()> task) = 0;
};
