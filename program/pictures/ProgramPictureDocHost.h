#pragma once
// The picture document's surroundings in the program: the application's archive and worker lock, the
// settings' picture options, the language library's messages, the archive's save dialog and the main frame's
// status bar.
#include "pictures/document/PictureDocHost.h"

class CPelioApp;
class wxDocTemplate;

class CProgramPictureDocHost : public IPictureDocHost {
 public:
  CProgramPictureDocHost(CPelioApp& app, wxDocTemplate* docTemplate) : m_app(app), m_template(docTemplate) {}

  ArchiveFileSystem& Archive() override;
  std::unique_ptr<EngineLease> LeaseEngine() override;
  PictureOptions CurrentPictureOptions() override;
  void ShowMessage(uint32_t id, DocMessageIcon icon, const std::vector<std::u16string>& inserts) override;
  bool AskSaveName(std::u16string& name, uint32_t titleId) override;
  void DescribeNewDeposit(std::u16string_view path, FilledDeposit& out) override;
  void DepositChanged(std::u16string_view path) override;
  void SetStatusText(int pane, const std::u16string& text) override;
  void ShowProgress(int percent) override;
  void ResetProgress() override;
  void ShowBusy(bool busy) override;
  bool IsFrameFullScreenOrMaximised() const override;
  void OpenNeighbourDeposit(bool next) override;
  void RunCommand(int commandId) override;
  void PostToUi(std::function<void()> task) override;

 private:
  CPelioApp& m_app;
  wxDocTemplate* m_template;
};
