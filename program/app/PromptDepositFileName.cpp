/*
 * Runs the archive's modal open or save dialog and hands the chosen path back through `fileName`.
 * The type filter is built from the image type table and the document templates, then goes into a
 * request together with the title, flags and starting name. A second bundle carries the archive,
 * the column settings and the callbacks through which the dialog asks questions, makes or renames
 * folders and shows properties or help. The engine lock is held from before the dialog is built
 * until it has closed. Only after its release are folder changes broadcast and the answer
 * evaluated, so the views hear of them even after Cancel.
 */
#include "program/app/PromptDepositFileName.h"

#include <mutex>
#include <stdexcept>
#include <vector>

#include <wx/docview.h>

#include "app/deposits/DepositRecords.h"
#include "app/deposits/wx/ProgramDepositRecords.h"
#include "program/deposits/DepositCommands.h"
#include "program/frame/MainFrame.h"
#include "app/helpers/EngineErrorText.h"
#include "app/helpers/FileFilters.h"
#include "program/app/PelioApp.h"
#include "app/settings/AppSettings.h"
#include "app/shell/HelpCommand.h"
#include "app/worker/WorkerHost.h"
#include "browsers/depositdialog/wx/DepositDialog.h"
#include "browsers/editing/ViewEditing.h"
#include "browsers/views/DepositProperties.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "imaging/ImageTypeTable.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kIdsReplaceQuestion = 665;
constexpr uint32_t kIdsNewFolderFailed = 666;

std::vector<FileFilterRow> PictureTypeRows() {
  std::vector<FileFilterRow> rows;
  for (const ImageTypeInfo& info : ImageTypeTable) {
    // Table rows with a negative type are left out of the filter.
    if (info.type < 0) continue;
    rows.push_back({std::u16string(info.description), std::u16string(info.extensions), info.readable != 0,
                    info.writable != 0});
  }
  return rows;
}

FileDialogFilter TemplateFilter(CPelioApp& app, wxDocTemplate* docTemplate, bool openDialog) {
  const std::vector<FileFilterRow> rows = PictureTypeRows();
  FileDialogFilter filter;
  std::vector<wxDocTemplate*> templates;
  if (docTemplate) {
    // A given template narrows the filter to itself; with null, the templates of the document
    // manager are taken in its list order, and without a manager the filter stays empty.
    templates.push_back(docTemplate);
  } else if (wxDocManager* manager = app.GetDocManager()) {
    for (wxList::compatibility_iterator node = manager->GetTemplates().GetFirst(); node; node = node->GetNext())
      templates.push_back(static_cast<wxDocTemplate*>(node->GetData()));
  }
  std::u16string defaultExtension;
  for (wxDocTemplate* each : templates) {
    BuildDocTemplateFilter(filter, FromWx(each->GetDocumentName()), rows, openDialog);
    // The same `filter` passes through each round, so the first extension that is not empty is
    // kept aside here and put back after the loop.
    if (defaultExtension.empty()) defaultExtension = filter.defaultExtension;
  }
  filter.defaultExtension = defaultExtension;
  return filter;
}

// Returns a reference into the settings, so names added later land in the stored list itself. A
// section other than the open dialog's selects the save list.
CRecentDepositList& RecentList(CAppSettings& settings, std::u16string_view section) {
  return section == settings.m_openDepositMru.Section() ? settings.m_openDepositMru : settings.m_saveDepositMru;
}

}  // namespace

bool PromptDepositFileName(CPelioApp& app, std::u16string& fileName, uint32_t titleId, uint32_t flags,
                           bool openDialog, wxDocTemplate* docTemplate) {
  if (!app.IsArchiveOpen() || app.Worker().IsBusy()) return false;
  // The dialog reads and changes the archive directly; no worker may start on it meanwhile.
  std::unique_lock<EngineMutex> engine(app.Worker().Engine(), std::try_to_lock);
  // The lock is only tried, so the UI thread does not wait here: an engine held elsewhere ends the
  // prompt as Cancel would.
  if (!engine.owns_lock()) return false;
  const wxString title = LoadResString(titleId);
  if (title.empty()) throw std::invalid_argument("no title string " + std::to_string(titleId));

  FileDialogFilter filter = TemplateFilter(app, docTemplate, openDialog);
  // The separator is needed only between entries: "A|*.a" grows to "A|*.a|All|*.*", while an empty
  // filter starts directly with the all-files entry.
  if (!filter.filter.empty()) filter.filter += u'|';
  filter.filter += FromWx(LoadResString(AFX_IDS_ALLFILTER)) + u"|*.*";

  DepositDialogRequest request;
  request.openDialog = openDialog;
  request.title = FromWx(title);
  request.flags = deposit_dialog::kBaseFlags | flags;
  request.filter = filter.filter;
  // The index counts from zero: with three type entries at 0 to 2, the all-files entry appended
  // after them is 3.
  request.filterIndex = static_cast<int>(filter.entries);  // the all-files entry
  request.defaultExtension = filter.defaultExtension;
  request.initialPath = fileName;

  ArchiveFileSystem& fs = app.GetArchive();
  CAppSettings& settings = app.Settings();
  DepositDialogServices services;
  services.archive = &fs;
  services.hiColorIcons = settings.m_bHiColorIcons != 0;
  for (size_t c = 0; c < kDepositListColumns; ++c)
    services.columns[c] = {settings.m_listColumns.enable[c] != 0, settings.m_listColumns.format[c],
                           settings.m_listColumns.width[c]};
  services.confirmReplace = [&app](const std::u16string& path) {
    return app.Prompt().ResMessage(kIdsReplaceQuestion, mb::kOkCancel | mb::kIconExclamation, {path}) == IDOK;
  };
  // An error id with a string of its own gives the archive's failure text; id 0 or an id without a
  // string falls back to the general message naming the folder.
  services.reportFolderFailure = [&app, &fs](uint32_t errorId, const std::u16string& path) {
    if (errorId != 0 && !LoadResString(errorId).empty())
      app.Prompt().Message(ToWx(ArchiveFailureText(fs, errorId)), mb::kIconError);
    else
      app.Prompt().ResMessage(kIdsNewFolderFailed, mb::kIconError, {path});
  };
  // The main window's views cannot read the archive while the dialog holds it: they are refilled after it.
  bool changed = false;
  services.folderCreated = [&fs, &changed](const std::u16string& path) {
    ProgramDepositRecords().CreateFolderEntry(fs, path);
    changed = true;
  };
  services.renameFolder = [&app, &changed](const std::u16string& path, const std::u16string& newName) {
    // A fresh icon and thumbnail for the new name; tag items and category references follow the folder.
    const bool renamed = RenameWithMessages(app, path, newName, [](ArchiveFileSystem& fs, std::u16string_view old,
                                                                   std::u16string_view name) {
      return ProgramDepositRecords().RenameItem(fs, old, name);
    });
    // Once set, the flag stays set: a failed rename after a successful one must not suppress the
    // broadcasts.
    changed = changed || renamed;
    return renamed;
  };
  services.showProperties = [&app](const std::u16string& path, const std::u16string& location, wxWindow* parent) {
    ShowDepositProperties(app, {path}, location, parent);
  };
  services.showHelp = [&app](uint32_t context) {
    if (CMainFrame* frame = app.GetMainFrame()) frame->HtmlHelp(context, kHelpShowContext);
  };

  CRecentDepositList& recent = RecentList(settings, RecentDepositSection(openDialog));
  services.recentNames = recent.Entries();

  CDepositDialog dialog(std::move(request), std::move(services), app.GetMainFrame());
  const int answer = dialog.DoModal();
  // Must come before the broadcasts, since the views they reach read the archive again.
  engine.unlock();
  if (changed) {
    app.BroadcastUpdate(nullptr, kHintArchiveChanged);
    app.BroadcastUpdate(nullptr, kHintTagsChanged);
    app.BroadcastUpdate(nullptr, kHintCategoriesChanged);
  }
  if (answer != IDOK || dialog.Result().paths.empty()) return false;
  for (const std::u16string& path : dialog.Result().paths) recent.Add(path);
  fileName = dialog.Result().paths.front();
  return true;
}
