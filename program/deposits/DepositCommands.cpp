/*
 * Runs imports and extractions on the worker and wires their menu commands on the UI thread. A
 * menu handler checks that the worker is idle, leaves its input where the operation will look for
 * it (the chooser flag for Add, the selected paths for Extract) and starts the worker. The
 * operations go back through ctx.ui for their dialogs and poll ctx.StopRequested to end early.
 * Restoring thumbnails uses the same questions and stop test, and reports a failed write through
 * pendingMessageId.
 */
#include "program/deposits/DepositCommands.h"

#include <atomic>
#include <memory>

#include <wx/event.h>

#include "app/deposits/DepositExport.h"
#include "app/deposits/DepositRecords.h"
#include "app/deposits/DiskImport.h"
#include "app/deposits/LostThumbnails.h"
#include "program/archive/ArchiveLifecycle.h"
#include "app/deposits/gio/GioShellInfo.h"
#include "app/deposits/wx/ImportWaitBox.h"
#include "app/deposits/wx/ProgramDepositRecords.h"
#include "app/deposits/wx/WorkerDepositQuestions.h"
#include "program/frame/MainFrame.h"
#include "program/app/PelioApp.h"
#include "program/panes/BrowserPanes.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/FolderView.h"
#include "app/shell/BitmapPicture.h"
#include "app/worker/WorkerHost.h"
#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "imaging/ImageTypeTable.h"
#include "imaging/Picture.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kIdsSelectFilesToAdd = 529, kIdsCannotOpenArchive = 244, kIdsAddingFiles = 559;

// Which chooser the next Add run shows; set on the UI thread before the run starts.
std::atomic<bool> g_addFolders{false};

// Turns the NUL-separated picture filter into the description|pattern form wxWidgets expects:
// "A\0*.a\0\0" loses its trailing NULs and becomes "A|*.a" behind the all-files entry. Left in
// place, those NULs would turn into empty fields at the end.
wxString AddFilesFilter() {
  wxString all = LoadResString(AFX_IDS_ALLFILTER);
  if (all.empty()) all = "*.*";
  wxString filter = all + "|*.*";
  std::u16string pictures = BuildImageFileFilter();
  while (!pictures.empty() && pictures.back() == u'\0') pictures.pop_back();
  for (char16_t& c : pictures)
    if (c == u'\0') c = u'|';
  if (!pictures.empty()) filter += "|" + ToWx(pictures);
  return filter;
}

bool AddFiles(CPelioApp& app, WorkerContext& ctx) {
  ctx.pendingMessageId = 0;
  ArchiveFileSystem& fs = *app.m_pArchive;
  if (!fs.IsOpen()) {
    ctx.pendingMessageId = kIdsCannotOpenArchive;
    return false;
  }
  const bool folders = g_addFolders.load();
  std::vector<wxString> chosen;
  int answer = IDCANCEL;
  // The choosers run on the UI thread while this worker waits: the lambda fills answer and chosen
  // by reference, and both are read right after the call.
  ctx.ui.Call([&] {
    const wxString title = LoadResString(kIdsSelectFilesToAdd);
    if (folders) {
      answer = app.Prompt().ChooseFolders(title, chosen);
    } else {
      FileQuestion question;
      question.title = title;
      question.filter = AddFilesFilter();
      answer = app.Prompt().ChooseFiles(question, chosen);
    }
  });
  if (answer != IDOK || chosen.empty()) return false;
  std::vector<std::string> paths;
  for (const wxString& path : chosen) paths.push_back(path.utf8_string());
  CWorkerDepositQuestions questions(ctx.ui, app.Prompt(), ProgramDepositRecords());
  CDiskImport import(fs, ProgramDepositRecords(), questions);
  import.stopRequested = [&ctx] { return ctx.StopRequested(); };
  import.checkpoints = app.ChangeFlushRule();
  // The summary waits until the box is gone, so it is not shown under it.
  import.showSummary = false;
  CImportWaitBox* box = nullptr;
  // The box belongs to the UI thread, so its creation and its Destroy both go through ctx.ui. Its
  // callback only asks the worker to stop; the import learns of that through stopRequested.
  ctx.ui.Call([&] {
    box = CImportWaitBox::Show(kIdsAddingFiles, app.GetMainFrame(), [&app] { app.Worker().RequestStop(); });
  });
  const bool imported = import.ImportPaths(paths);
  ctx.ui.Call([&] {
    if (box) box->Destroy();
  });
  import.ShowSummary();
  ctx.writeFailureSaid = import.Report().needsReplay;
  return imported;
}

// Works on the paths the menu handler stored in the selection before the start; the views
// themselves are not read here on the worker.
bool Extract(CPelioApp& app, WorkerContext& ctx) {
  ctx.pendingMessageId = 0;
  CWorkerDepositQuestions questions(ctx.ui, app.Prompt(), ProgramDepositRecords());
  return ExtractSelectedDeposits(*app.m_pArchive, questions, ctx.selection.Deposits(),
                                 [&ctx] { return ctx.StopRequested(); });
}

}  // namespace

// A closed archive and every end other than kWriteFailed return true, so true does not mean that
// anything was restored.
bool RestoreLostThumbnails(CPelioApp& app, WorkerContext& ctx) {
  if (!app.m_pArchive->IsOpen()) return true;
  WorkerHost& worker = app.Worker();
  CWorkerDepositQuestions questions(ctx.ui, app.Prompt(), ProgramDepositRecords());
  ProgressSteps progress{[&worker](uint64_t total) { return worker.TakeProgress(total); },
                         [&worker] { worker.StepProgress(); }, [&worker] { worker.FinishProgress(); }};
  RestoreControl control{[&ctx] { return ctx.StopRequested(); }, app.ChangeFlushRule()};
  // Cleared so that an id read after a failed write comes from this run; if it is still 0 then,
  // IDS_ARCHIVE_NEEDS_REPLAY is used instead.
  SetLastErrorId(0);
  const RestoreResult result = RestoreLostThumbnails(*app.m_pArchive, ProgramDepositRecords(), questions, progress, control);
  if (result.end != RestoreEnd::kWriteFailed) return true;
  ctx.pendingMessageId = GetLastErrorId() != 0 ? GetLastErrorId() : uint32_t(IDS_ARCHIVE_NEEDS_REPLAY);
  return false;
}

void BindDepositCommands(CPelioApp& app) {
  ProgramDepositRecords();
  WorkerHost& worker = app.Worker();
  worker.SetOperation(kOpAddFiles, [&app](WorkerContext& ctx) { return AddFiles(app, ctx); });
  worker.SetOperation(kOpExtract, [&app](WorkerContext& ctx) { return Extract(app, ctx); });
  // The worker is made afresh at each start; the application object, and so its handlers, only once.
  static CPelioApp* bound = nullptr;
  // A repeated call stops here with only the operations renewed; binding again would pile up
  // duplicate handlers on the app.
  if (bound == &app) return;
  bound = &app;
  // Extract of what the deposit list selects, else of the folder the tree selects; the tag and category item
  // lists handle the command themselves when they are the view worked in.
  auto extractPaths = [&app] {
    std::vector<std::u16string> paths;
    if (CDepositView* list = GetDepositView(app)) paths = list->SelectedPaths();
    if (paths.empty())
      if (CFolderView* tree = GetFolderView(app))
        if (!tree->SelectedPath().empty()) paths.push_back(tree->SelectedPath());
    return paths;
  };
  app.Bind(wxEVT_MENU, [&app, extractPaths](wxCommandEvent&) {
    // Tested again here, since the state may have changed after the last update event enabled the
    // command.
    if (app.Worker().IsBusy() || !app.m_pArchive->IsOpen()) return;
    const std::vector<std::u16string> paths = extractPaths();
    if (paths.empty()) return;
    // The pane's pending XMP edit goes into its sidecar first, so the sidecar extracted beside it holds it.
    app.WritePropertiesEdit();
    app.Worker().Selection().SetSelectedDeposits(paths);
    app.Worker().Start(kOpExtract);
  }, ID_EXTRACT_DEPOSIT);
  app.Bind(wxEVT_UPDATE_UI, [&app, extractPaths](wxUpdateUIEvent& event) {
    event.Enable(app.m_pArchive->IsOpen() && !app.Worker().IsBusy() && !extractPaths().empty());
  }, ID_EXTRACT_DEPOSIT);
  for (const auto& [id, folders] : {std::pair{ID_ADD_FILE, false}, std::pair{ID_ADD_FOLDER, true}}) {
    // The initializer copies folders into the closure, because a structured binding cannot be
    // captured by plain name before C++20; the copy also outlives the loop.
    app.Bind(wxEVT_MENU, [&app, folders = folders](wxCommandEvent&) {
      if (app.Worker().IsBusy()) return;
      // With no archive open the user makes one first; a cancelled creation adds nothing.
      if (!app.CreateNewArchive()) return;
      // Written after the worker was found idle and before Start, so the run that follows reads
      // this command's choice.
      g_addFolders = folders;
      app.Worker().Start(kOpAddFiles);
    }, id);
    app.Bind(wxEVT_UPDATE_UI, [&app](wxUpdateUIEvent& event) { event.Enable(!app.Worker().IsBusy()); }, id);
  }
}
