/*
 * Connects the three find dialogs to the running program and registers a factory for each with the
 * main frame. All of them share one host, which looks up the frame and the browser views at each
 * call and copes with their absence. A hit to be shown comes in through ShowDeposit, which goes to
 * its folder before choosing its row.
 */
#include "program/panes/FindDialogs.h"

#include "app/dialogs/UserPrompt.h"
#include "program/frame/MainFrame.h"
#include "program/app/PelioApp.h"
#include "program/panes/BrowserPanes.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/FolderView.h"
#include "pictures/findwx/FindDepositDlg.h"
#include "pictures/findwx/FindHost.h"
#include "pictures/findwx/FindPictureDlg.h"
#include "pictures/findwx/FindXmpDlg.h"
#include "resources/resource.h"

namespace {

class CProgramFindHost : public IFindHost {
 public:
  explicit CProgramFindHost(CPelioApp& app) : m_app(app) {}

  ArchiveFileSystem& Archive() override { return m_app.GetArchive(); }
  WorkerHost& Worker() override { return m_app.Worker(); }
  COutputWnd* Output() override { return m_app.GetMainFrame() ? m_app.GetMainFrame()->GetOutputWnd() : nullptr; }
  void ShowOutputPane() override {
    CMainFrame* frame = m_app.GetMainFrame();
    // TogglePane would hide a pane that is already showing, hence the test.
    if (frame && !frame->IsPaneShown(kPaneOutput)) frame->TogglePane(kPaneOutput);
  }
  void ShowDeposit(const FindResult& hit) override {
    if (!m_app.IsArchiveOpen()) return;
    if (CFolderView* folders = GetFolderView(m_app)) folders->ActivateFolder(hit.folderPath);
    if (CDepositView* deposits = GetDepositView(m_app)) {
      // The list refills at the end of the turn; the row is chosen in the rows of the hit's folder.
      deposits->Refill();
      // Row 0 counts as found; a negative result means the name is not among the rows, and no row
      // is selected.
      if (const long row = deposits->Model().Find(hit.depositName); row >= 0) deposits->SelectRow(row);
    }
  }
  void ShowBusy() override { m_app.Prompt().ResMessage(IDS_ARCHIVE_BUSY, mb::kIconExclamation); }
  wxWindow* MainWindow() override { return m_app.GetMainFrame(); }

 private:
  CPelioApp& m_app;
};

}  // namespace

void RegisterFindDialogs(CPelioApp& app, CMainFrame& frame) {
  // One host for the application's life: a dialog may outlive the frame's factories while windows go.
  static CProgramFindHost host(app);
  // The lambdas can use host without capturing it because it is static. It is built on the first
  // call and stays bound to the application passed then.
  frame.SetFindDialogFactory(ID_EDIT_FIND, [](wxWindow*) -> CResourceDialog* { return new CFindDepositDlg(host); });
  frame.SetFindDialogFactory(ID_EDIT_FINDPICTURE, [](wxWindow*) -> CResourceDialog* { return new CFindPictureDlg(host); });
  frame.SetFindDialogFactory(ID_EDIT_FINDXMP, [](wxWindow*) -> CResourceDialog* { return new CFindXmpDlg(host); });
}
