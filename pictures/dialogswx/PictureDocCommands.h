#pragma once
// The picture window's commands on one picture document: its state for the enable rules, the operation
// dialogs before the worker, and the commands that run on the UI thread. The window (menu 129, the ribbon,
// the accelerators) hands every command id to Run and asks State for its update.
#include <cstdint>
#include <functional>

#include "pictures/commands/PictureCommandTable.h"
#include "pictures/dialogswx/FieldValidator.h"

class CPelioDoc;
class wxWindow;

class CPictureDocCommands : public IPictureCommandTarget {
 public:
  // `notifyViews` passes a hint to the document's views; `message` shows a library message.
  CPictureDocCommands(CPelioDoc& doc, wxWindow* parent, std::function<void(uint32_t hint)> notifyViews,
                      DialogMessage message = ShowDialogMessage);

  bool Run(uint32_t id) { return DispatchPictureCommand(id, *this); }
  ::CommandState State(uint32_t id) const { return EnableState(id, CommandState()); }

  ImageDocumentState CommandState() const override;
  bool RunOperationDialog(const PictureCommand& command) override;
  void StartImageOperation(uint32_t operation) override;
  void RunOnUiThread(const PictureCommand& command) override;
  void ApplyView(const PictureCommand& command) override;

 private:
  void ShowFrameAt(uint32_t index);

  CPelioDoc& m_doc;
  wxWindow* m_parent;
  std::function<void(uint32_t)> m_notifyViews;
  DialogMessage m_message;
};
