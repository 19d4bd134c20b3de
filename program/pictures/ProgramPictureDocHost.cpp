/*
 * Answers the picture document's requests by passing them to the application, its settings, its
 * worker and the main frame. The frame is fetched anew at each use and may be null, in which case
 * status, progress and command requests do nothing. Work that could close the asking document, or
 * that belongs after the present event, is queued on the UI thread instead of being run at once.
 */
#include "program/pictures/ProgramPictureDocHost.h"

#include <wx/docview.h>
#include <wx/utils.h>

#include "app/deposits/DepositRecords.h"
#include "app/deposits/wx/ProgramDepositRecords.h"
#include "program/frame/MainFrame.h"
#include "program/frame/ProgressStatusBar.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "program/app/PelioApp.h"
#include "program/app/PromptDepositFileName.h"
#include "app/settings/AppSettings.h"
#include "app/worker/UiEngineGuard.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

// The guard is a member, so the engine stays held exactly as long as the caller keeps the lease;
// destroying the lease ends the hold.
class GuardLease : public EngineLease {
 public:
  explicit GuardLease(WorkerHost& worker) : guard(worker) {}
  CUiEngineGuard guard;
};

// The UI thread holds the engine already (an open that closes documents first): the lock is its caller's.
class HeldLease : public EngineLease {};

}  // namespace

ArchiveFileSystem& CProgramPictureDocHost::Archive() { return m_app.GetArchive(); }

std::unique_ptr<EngineLease> CProgramPictureDocHost::LeaseEngine() {
  // Asked first, so that a thread already holding the engine does not try to take it again. The
  // lease returned then releases nothing when it goes.
  if (m_app.Worker().Engine().HeldByThisThread()) return std::make_unique<HeldLease>();
  auto lease = std::make_unique<GuardLease>(m_app.Worker());
  // The engine could not be taken: the caller gets null and must test for it before touching the
  // archive.
  if (!lease->guard) return nullptr;
  return lease;
}

PictureOptions CProgramPictureDocHost::CurrentPictureOptions() { return m_app.Settings().m_pictureOptions; }

void CProgramPictureDocHost::ShowMessage(uint32_t id, DocMessageIcon icon, const std::vector<std::u16string>& inserts) {
  std::vector<MessageArg> args(inserts.begin(), inserts.end());
  m_app.Prompt().ResMessage(id, icon == DocMessageIcon::kInformation ? mb::kIconInformation : mb::kIconExclamation,
                            args);
}

bool CProgramPictureDocHost::AskSaveName(std::u16string& name, uint32_t titleId) {
  return PromptDepositFileName(m_app, name, titleId, 0, false, m_template);
}

void CProgramPictureDocHost::DescribeNewDeposit(std::u16string_view path, FilledDeposit& out) {
  FilledDeposit described;
  ProgramDepositRecords().InitDepositInfo(path, kArchiveBitAttribute, uint32_t(m_app.GetArchive().thumbnailFormat),
                                          described);
  // Just the info and the icon are handed over; whatever else the caller has put into out stays as
  // it was.
  out.info = described.info;
  out.icon = std::move(described.icon);
}

void CProgramPictureDocHost::DepositChanged(std::u16string_view path) {
  m_app.BroadcastUpdate(nullptr, kHintArchiveChanged, true);
  // The pane describes the bytes just written, not the ones it read before (the caller holds the engine).
  CMainFrame* frame = m_app.GetMainFrame();
  CPropertiesPane* pane = frame ? frame->GetPropertiesPane() : nullptr;
  // A pane that shows another deposit keeps its selection.
  if (pane && pane->Model().Deposit() == path) pane->SelectDeposit(std::u16string(path));
}

void CProgramPictureDocHost::SetStatusText(int pane, const std::u16string& text) {
  CMainFrame* frame = m_app.GetMainFrame();
  if (!frame || !frame->GetProgressStatusBar()) return;
  CProgressStatusBar* bar = frame->GetProgressStatusBar();
  // A pane number beyond the bar's fields is ignored: with three fields, 0 to 2 are written and 3
  // is dropped.
  if (pane < bar->GetFieldsCount()) bar->SetStatusText(ToWx(text), pane);
}

void CProgramPictureDocHost::ShowProgress(int percent) {
  if (CMainFrame* frame = m_app.GetMainFrame()) frame->OnProgress(percent);
}

void CProgramPictureDocHost::ResetProgress() {
  CMainFrame* frame = m_app.GetMainFrame();
  if (frame && frame->GetProgressStatusBar()) frame->GetProgressStatusBar()->ResetGauge();
}

void CProgramPictureDocHost::ShowBusy(bool busy) {
  if (busy) wxBeginBusyCursor();
  else if (wxIsBusy()) wxEndBusyCursor();
}

bool CProgramPictureDocHost::IsFrameFullScreenOrMaximised() const {
  const CMainFrame* frame = m_app.GetMainFrame();
  return frame && (frame->IsFullScreen() || frame->IsMaxFrame());
}

void CProgramPictureDocHost::OpenNeighbourDeposit(bool next) {
  // Later: the window asking is closed by the open.
  CPelioApp& app = m_app;
  // The lambda captures the application and not this host, which is destroyed with its document
  // before the open has finished.
  app.CallAfter([&app, next] {
    wxDocument* document = next ? app.OpenNextDeposit() : app.OpenPreviousDeposit();
    if (document) document->UpdateAllViews(nullptr, nullptr);
  });
}

void CProgramPictureDocHost::RunCommand(int commandId) {
  if (CMainFrame* frame = m_app.GetMainFrame()) {
    wxCommandEvent event(wxEVT_MENU, commandId);
    // The pending event is a copy, so the local one may go out of scope; the command runs after
    // the current handler has returned.
    frame->GetEventHandler()->AddPendingEvent(event);
  }
}

void CProgramPictureDocHost::PostToUi(std::function<void()> task) { m_app.CallAfter(std::move(task)); }
