#pragma once
// Copy, cut, drag, paste, drop and delete of deposits and folders, for the views and the commands. Pastes,
// drops and deletes run on the worker; what they get is plain data read on the UI thread. A move removes its
// sources only after its paste reported that every item was written, and only in the archive it came from.
#include "app/deposits/ImportCheckpoints.h"
#include "app/transfer/TransferChannel.h"
#include "app/transfer/TransferHost.h"
#include "app/transfer/wx/ClipboardWatch.h"
#include "app/transfer/DepositPaste.h"
#include "app/worker/DropRequest.h"

#include <wx/dnd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ShellContext;
class ShellInfo;
class wxTimer;
class wxWindow;

class CDepositEditing {
 public:
  explicit CDepositEditing(ShellContext& app);
  ~CDepositEditing();

  // The worker's paste (3) and delete (6) operations, on each new worker.
  void RegisterOperations();
  CTransferHost& Host() { return host_; }

  // A transfer of archive paths from `sourceFolder` ("" for the root, no trailing separator) for a clipboard
  // copy or cut; false when nothing could be given (no item, a name too long, the engine busy).
  bool CopyToClipboard(ClipboardSourceKind kind, const std::u16string& sourceFolder,
                       const std::vector<std::u16string>& paths, bool cut);
  // The transfer of a drag, made the live one; null when nothing could be given.
  std::shared_ptr<TransferSource> BeginDrag(ClipboardSourceKind kind, const std::u16string& sourceFolder,
                                            const std::vector<std::u16string>& paths);
  // Drags them; returns when the drag has ended.
  void Drag(wxWindow* from, ClipboardSourceKind kind, const std::u16string& sourceFolder,
            const std::vector<std::u16string>& paths);

  bool CanEdit() const;  // an archive is open and no worker runs
  // A paste or drop may start: no worker runs; with no archive open it first makes one.
  bool CanReceive() const;
  // Paste is possible: CanReceive, and the clipboard offers deposits or files (as last seen).
  bool CanPaste();
  // Pastes the clipboard into `target` ("" for the archive's current folder). With no archive open, a
  // clipboard that holds something makes the user create one first and pastes into its root.
  void PasteFromClipboard(const std::u16string& target);
  // A drop onto an archive folder; false when it is refused (a worker runs, or the folder is a dragged folder
  // of this very transfer or lies below one). With no archive open, a drop that holds something makes the user
  // create one first, once the drop has ended, and goes into its root.
  bool Drop(const std::u16string& target, DropPayload payload);
  // Asks, then deletes on the worker; the root is never deleted.
  void DeleteItems(const std::vector<std::u16string>& paths);

  // The outcome of the last paste (for tests and for the follow-up).
  const DepositPasteOutcome& LastPaste() const { return lastPaste_; }

 private:
  struct PendingPaste {
    std::optional<std::u16string> sourceFolder;
    bool move = false;
    bool fromClipboard = false;
    std::shared_ptr<Transfer> transfer;  // this process's transfer the payload names
  };

  std::shared_ptr<TransferSource> MakeSource(ClipboardSourceKind kind, const std::u16string& sourceFolder,
                                             const std::vector<std::u16string>& paths, uint32_t preferredEffect);
  std::shared_ptr<Transfer> TransferOf(const DropPayload& payload) const;
  bool StartPaste(const std::u16string& target, DropPayload payload, bool fromClipboard);
  void NotifyPasteResult(const PendingPaste& paste);
  void ScheduleRemoval(const Transfer& transfer);
  void RemoveWhenIdle();
  bool PasteOnWorker(struct WorkerContext& ctx);
  bool PasteDescriptors(struct WorkerContext& ctx, class IPasteAnswers& answers, const ShellDetailMaker& shellDetails);
  CTransferChannelServer* Channel();
  bool DeleteOnWorker(struct WorkerContext& ctx);
  void CarrySidecars(ArchiveFileSystem& fs);

  ShellContext& app_;
  CTransferHost host_;
  CClipboardWatch clipboard_;
  PendingPaste pending_;
  std::u16string copyPrefix_ = u"Copy";
  std::unique_ptr<ShellInfo> shell_;
  DepositPasteOutcome lastPaste_;
  struct Removal {
    std::u16string archive;
    std::vector<std::u16string> paths;
    std::vector<std::u16string> keptSidecars;  // sidecars the move could not carry: they stay where they are
  };
  std::vector<Removal> removals_;
  // What the last local move did with its deposits' sidecars and where its items went (worker, then UI thread).
  std::vector<std::u16string> keptSidecars_;
  std::vector<std::pair<std::u16string, std::u16string>> moved_;
  std::vector<std::u16string> removalKeep_;  // the sidecars the running removal leaves
  bool carriedHere_ = false;  // the completion running now is this archive's own paste's, which carried sidecars
  bool removalPosted_ = false;
  std::unique_ptr<wxTimer> removalTimer_;
  std::unique_ptr<CTransferChannelServer> channel_;
  bool channelTried_ = false;
  ImportCheckpointRule checkpointRule_;
};

// Reads "Preferred DropEffect" of a payload; false when it carries none.
bool GetPreferredDropEffect(const DropPayload& payload, uint32_t& effect);

void BindEditCommands(ShellContext& app);
