#pragma once
// The picture document: one picture deposit of the open archive, decoded, with its undo ring, its selection
// and the image operation running on it. It is saved back into the archive as a deposit, never to the disk.
// Everything here runs on the UI thread; an image operation runs on its own threads (ImageOperationTask) on a
// copy of the picture and is swapped in when it succeeded.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/ImageOperation.h"
#include "imaging/Picture.h"
#include "imaging/PictureSelection.h"
#include "pictures/document/PictureDocHost.h"
#include "pictures/document/UndoRing.h"
#include "pictures/view/PictureViewHost.h"

class CImageOperationTask;

// The view mode of every picture view of the program.
PictureViewMode GetPictureViewMode();
void SetPictureViewMode(PictureViewMode mode);

class CPelioDoc : public PictureViewHost {
 public:
  explicit CPelioDoc(IPictureDocHost& host);
  // Stops a running operation and joins its threads before anything is freed.
  ~CPelioDoc() override;
  CPelioDoc(const CPelioDoc&) = delete;
  CPelioDoc& operator=(const CPelioDoc&) = delete;

  // Loads and decodes the deposit at the absolute archive path with the picture options' RAW demosaicing. A
  // failure says why (the deposit could not be read, or the decoder's reason) and leaves no picture.
  bool OnOpenDocument(std::u16string_view path);
  // A picture made elsewhere (a new picture); `path` empty makes the document untitled.
  void AttachPicture(std::unique_ptr<CPicture> picture, std::u16string_view path, std::u16string_view title);

  // Encodes the picture by the path's extension and stores it at `path` in one engine step that keeps the old
  // deposit whole on failure, with fresh item details and thumbnail, and flushes the archive. False, with the
  // modified flag as it was, when the type cannot be written, the encoding or any write fails, or the archive
  // worker runs.
  bool OnSaveDocument(std::u16string_view path);
  // The save rules: `path` null or not writable as the picture's type asks for a name. `replace` makes the
  // name the document's own (Save, Save As); without it the document stays as it was (Save a Copy). A failed
  // save removes only a deposit that it created itself.
  bool DoSave(std::optional<std::u16string_view> path, bool replace);
  // Save: in place, or through the dialog when the deposit is read-only.
  bool DoFileSave();
  bool OnFileSaveAs() { return DoSave(std::nullopt, true); }
  bool OnFileSaveCopy() { return DoSave(std::nullopt, false); }

  // The deposit's archive path, empty while untitled, and the title (its name).
  const std::u16string& GetDepositPath() const { return m_path; }
  const std::u16string& GetTitle() const { return m_title; }
  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool modified) { m_bModified = modified; }

  // Null until a load succeeded. Views draw it; while an operation runs it does not change.
  CPicture* GetPicture() { return m_pImage.get(); }
  const CPicture* GetPicture() const override { return m_pImage.get(); }
  // Operations change a copy, so the views may always draw the picture.
  bool CanReadPicture() const override { return true; }

  // Undo and redo. SubmitUndo keeps a copy of the picture before a change made on the UI thread.
  void SubmitUndo();
  bool CanUndo() const { return !IsBusy() && m_undo.CanUndo(); }
  bool CanRedo() const { return !IsBusy() && m_undo.CanRedo(); }
  void OnEditUndo();
  void OnEditRedo();
  int GetUndoLevel() const { return m_undo.Level(); }

  // The selection polygon in picture coordinates (rows from the top); a 5-point rectangle with the flag set
  // is the select tool's (possibly turned) rectangle. Setting it rebuilds the picture's selection mask.
  const PictureViewSelection& GetSelection() const override { return m_selection; }
  void SetSelection(const PictureViewSelection& selection, SelectionMaskChange mask, const PictureBox& box) override;
  // Crops `image` to the selection: the turned rectangle, or the box of the picture's selection mask.
  bool CropToSelection(CPicture& image) const;
  // The Crop command: keeps the selected part, with an undo step.
  bool OnCrop();

  // The image operation protocol. Start refuses (false) without a picture or while one runs; busy lasts until
  // the operation's end has been handled on the UI thread.
  bool StartImageOperation(uint32_t operation);
  bool IsBusy() const override { return m_task != nullptr; }
  uint32_t GetOperation() const { return m_nOperation; }
  // Escape: the running operation stops early and leaves the picture as it was.
  void RequestEscape();
  // Refuses a picture-changing command while busy, with the busy message; true when it may go on.
  bool CheckNotBusy();
  // Tests: the progress thread's interval (333 ms).
  void SetProgressInterval(std::chrono::milliseconds interval) { m_progressInterval = interval; }
  // Handled on the UI thread: the last operation's result (for tests and the views).
  const OperationResult& GetLastOperationResult() const { return m_lastResult; }

  // The current picture options (codec words, JPEG quality, resolution) into the picture; not while an
  // operation runs on it.
  void ApplyPictureOptions();

  void UpdateStatusBar() override;
  void SetStatusText(int pane, const std::string& text) override;
  float GetElapsedSeconds() const { return m_fElapsedSeconds; }
  // Runs `step` on the UI thread timed like an operation; the status bar then shows its time.
  void RunTimed(const std::function<void()>& step);

  // The document's views: told with an UpdateHint what changed.
  void SetViewNotifier(std::function<void(int hint)> notify) { m_notifyViews = std::move(notify); }

  // Shared state of the document's views.
  float GetZoom() const override { return m_fZoom; }
  void SetZoom(float zoom) override { m_fZoom = zoom; }
  PictureViewMode GetViewMode() const override { return GetPictureViewMode(); }
  void SetViewMode(PictureViewMode mode) override { SetPictureViewMode(mode); }
  PictureTool GetTool() const override { return m_nTool; }
  void SetTool(PictureTool tool) { m_nTool = tool; }
  bool IsZoomWindow() const override { return m_bZoomWindow; }
  void SetZoomWindow(bool on) override { m_bZoomWindow = on; }
  bool IsSmooth() const override { return m_bSmooth; }
  void SetSmooth(bool on) { m_bSmooth = on; }

  uint32_t GetFrameCount() const override { return m_pImage ? m_pImage->GetFrameCount() : 0; }
  uint32_t GetCurrentFrame() const override { return m_pImage ? m_pImage->GetCurrentFrame() : 0; }
  bool IsPlayingAnimation() const override { return m_bPlayAnimation; }
  void SetPlayAnimation(bool on) { m_bPlayAnimation = on; }
  void ShowNextFrame() override;

  bool IsFrameFullScreenOrMaximised() const override { return m_host.IsFrameFullScreenOrMaximised(); }
  void RequestPreviousDeposit() override { m_host.OpenNeighbourDeposit(false); }
  void RequestNextDeposit() override { m_host.OpenNeighbourDeposit(true); }
  void RequestCommand(int commandId) override { m_host.RunCommand(commandId); }

 private:
  void NotifyViews(int hint);
  void FinishImageOperation();
  // A deposit this save created, removed again after a failed save.
  void RemoveCreatedDeposit(std::u16string_view path);

  IPictureDocHost& m_host;
  std::unique_ptr<CPicture> m_pImage;
  // What the document's file held beyond the picture, until a save replaces that file (undo brings none back).
  UnheldFileData m_unheld;
  CUndoRing m_undo;
  PictureViewSelection m_selection;
  PictureTool m_nTool = kToolNone;
  bool m_bPlayAnimation = false;
  bool m_bZoomWindow = false;
  bool m_bSmooth = false;
  float m_fZoom = 1.0f;
  std::u16string m_path;
  std::u16string m_title;
  bool m_bModified = false;
  bool m_bSaveCreated = false;  // the last OnSaveDocument made a deposit that was not there before
  bool m_bSaveReported = false;  // and said itself why it failed
  float m_fElapsedSeconds = 0;
  uint32_t m_nOperation = 0;
  std::unique_ptr<CImageOperationTask> m_task;
  OperationResult m_lastResult;
  std::chrono::milliseconds m_progressInterval{333};
  std::chrono::steady_clock::time_point m_startTime;
  // Tasks posted to the UI thread hold it weakly; they do nothing once the document is gone.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  std::function<void(int hint)> m_notifyViews;
};
