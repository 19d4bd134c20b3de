#pragma once
// What the find dialogs need of the running program: the archive and its worker, the output pane, the folder
// tree and deposit list to show a hit in, and the busy message.
#include "browsers/output/FindResult.h"

class ArchiveFileSystem;
class COutputWnd;
class WorkerHost;
class wxWindow;

class IFindHost {
 public:
  virtual ArchiveFileSystem& Archive() = 0;
  virtual WorkerHost& Worker() = 0;
  // Null when the frame has none.
  virtual COutputWnd* Output() = 0;
  // Shows the output pane when it is hidden, without activating it.
  virtual void ShowOutputPane() = 0;
  // Makes the hit's folder current in the folder tree and selects the deposit in the deposit list.
  virtual void ShowDeposit(const FindResult& hit) = 0;
  // "The archive is busy...", while an archive worker runs.
  virtual void ShowBusy() = 0;
  // The owner of the please-wait box.
  virtual wxWindow* MainWindow() = 0;

 protected:
  ~IFindHost() = default;
};
