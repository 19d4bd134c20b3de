/*
 * Shows the archive's file dialog with wx controls around a DepositDialogModel, which holds the
 * folder and the type entry and judges OK. Changes of folder go through EnterFolder, which sets
 * the model's folder and then refills m_rows and the tree from it. The detail list and the
 * thumbnail list both draw from m_rows and only one is visible, so a change to the rows has to be
 * followed by ReloadList. Code writes the name box with ChangeValue, which sends no text event, so
 * OnNameEdited reacts to the user's edits alone.
 */
#include "browsers/depositdialog/wx/DepositDialog.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textcompleter.h>
#include <wx/tglbtn.h>
#include <wx/tooltip.h>

#include "browsers/depositdialog/DepositFilterEntries.h"
#include "browsers/depositdialog/DepositNameText.h"
#include "browsers/models/ListColumnLayout.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/FolderTreeCtrl.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/GtkCompact.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kIdsSave = 402;
constexpr uint32_t kIdsNewFolder = 145;
constexpr int kStartZoom = 3;

// Shared by the whole process, so a new dialog opens with the zoom the previous one was left at.
int g_zoomFactor = kStartZoom;

// The position in this table is also the index into m_viewButtons; both are walked together.
constexpr std::array<std::pair<int, ListViewMode>, 4> kViewControls = {{
    {CDepositDialog::kViewLarge, ListViewMode::kLargeThumb},
    {CDepositDialog::kViewSmall, ListViewMode::kSmallIcon},
    {CDepositDialog::kViewList, ListViewMode::kList},
    {CDepositDialog::kViewDetails, ListViewMode::kDetail},
}};

// The details view's columns as the settings give them.
std::vector<ShownColumn> DetailColumns(const std::array<DepositListColumn, kDepositListColumns>& columns) {
  std::array<int32_t, kListColumnKinds> enable{}, format{}, width{};
  for (size_t c = 0; c < kDepositListColumns; ++c) {
    enable[c] = columns[c].shown;
    format[c] = columns[c].format;
    width[c] = columns[c].width;
  }
  return ShownListColumns(enable, format, width);
}

// A toggle button in place of the template's picture button: same picture, place, tip and tab position,
// never smaller than GTK needs to draw the whole picture.
wxBitmapToggleButton* ToggleInPlaceOf(wxButton& button) {
  wxWindow* parent = button.GetParent();
  const wxRect place = button.GetRect();
  wxBitmapToggleButton* toggle = nullptr;
  {
    // The compact style has to be in force while the button is created; the scope ends before the
    // minimum size is asked for.
    CCompactStyleScope compact;
    toggle = new wxBitmapToggleButton(parent, button.GetId(), button.GetBitmap(), place.GetPosition(),
                                      place.GetSize());
    ApplyCompactStyle(toggle);
  }
  const wxSize least = CompactMinimumSize(toggle);
  // A place 20 wide with a minimum of 24 grows by 4 and moves 2 to the left; a place that is large
  // enough keeps its size and position.
  const wxSize size(std::max(place.width, least.x), std::max(place.height, least.y));
  // Grown about its centre, so the row of buttons keeps its spacing.
  toggle->SetSize(place.x - (size.x - place.width) / 2, place.y - (size.y - place.height) / 2, size.x, size.y);
  if (wxToolTip* tip = button.GetToolTip()) toggle->SetToolTip(tip->GetTip());
  // The old button serves as the source of the tip and the tab position, so it is destroyed last.
  // Until then two windows carry the same id.
  toggle->MoveAfterInTabOrder(&button);
  button.Destroy();
  return toggle;
}

// Completes the typed start of a name with the list's names that begin with it, letter case as typed.
class ListNameCompleter : public wxTextCompleterSimple {
 public:
  explicit ListNameCompleter(const CDepositDialog& dialog) : m_dialog(dialog) {}
  void GetCompletions(const wxString& prefix, wxArrayString& result) override {
    // For an empty prefix CompletionsFor would return the recent lines, blank padding included,
    // which are no completions.
    if (prefix.empty()) return;
    for (const std::u16string& name : m_dialog.CompletionsFor(FromWx(prefix))) result.Add(ToWx(name));
  }

 private:
  // A plain reference: the completer must not be asked for names after the dialog is gone.
  const CDepositDialog& m_dialog;
};

}  // namespace

CDepositDialog::CDepositDialog(DepositDialogRequest request, DepositDialogServices services, wxWindow* parent)
    : CResourceDialog(IDD, parent), m_services(std::move(services)) {
  // The model keeps a reference to the lookup, so the lookup is made first. The archive pointer is
  // dereferenced here and must not be null.
  m_lookup = std::make_unique<ArchiveDepositLookup>(*m_services.archive);
  m_model = std::make_unique<DepositDialogModel>(std::move(request), m_services.archive->currentFolder, *m_lookup);
}

CDepositDialog::~CDepositDialog() = default;

int CDepositDialog::ZoomFactor() { return g_zoomFactor; }

// Clamped because the value comes from outside and goes to the thumbnail list as it is.
void CDepositDialog::SetZoomFactor(int zoom) { g_zoomFactor = std::clamp(zoom, kMinZoom, kMaxZoom); }

std::vector<std::u16string> CDepositDialog::CompletionsFor(const std::u16string& typed) const {
  return DepositDialogModel::CompletionChoices(typed, ListNames(), m_services.recentNames);
}

// Names in the order of the rows, folders included, so completions follow the current sorting and
// type filter.
std::vector<std::u16string> CDepositDialog::ListNames() const {
  std::vector<std::u16string> names;
  names.reserve(m_rows.Count());
  for (size_t i = 0; i < m_rows.Count(); ++i) names.push_back(m_rows.At(i).name);
  return names;
}

bool CDepositDialog::OnInitDialog() {
  CResourceDialog::OnInitDialog();
  const DepositDialogRequest& request = m_model->Request();
  if (!request.title.empty()) SetTitle(ToWx(request.title));
  // The casts give null both for a missing control and for one of another class; either ends the
  // initialisation before anything is bound.
  m_nameBox = dynamic_cast<wxComboBox*>(GetDlgItem(kName));
  m_typeBox = dynamic_cast<wxChoice*>(GetDlgItem(kType));
  auto* tree = dynamic_cast<wxTreeCtrl*>(GetDlgItem(kTree));
  wxWindow* list = GetDlgItem(kList);
  if (!m_nameBox || !m_typeBox || !tree || !list) return false;

  for (const DepositFilterEntry& entry : m_model->FilterEntries()) m_typeBox->Append(ToWx(entry.text));
  if (!m_model->FilterEntries().empty()) m_typeBox->SetSelection(int(m_model->SelectedFilter()));
  m_typeBox->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    // Without a selection GetSelection returns -1, which would turn into a huge index; it selects
    // entry 0 instead.
    m_model->SelectFilter(size_t(std::max(0, m_typeBox->GetSelection())));
    FillList();
  });

  // The recent lines and the starting name are put in before the text handler is bound.
  SetRecentChoices();
  m_nameBox->ChangeValue(ToWx(m_model->InitialName()));
  m_nameBox->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNameEdited(); });

  if (!m_model->IsOpenDialog()) {
    const wxString save = LoadResString(kIdsSave);
    // The button keeps the template's label when the string resource is missing.
    if (wxWindow* ok = GetDlgItem(IDOK); ok && !save.empty()) ok->SetLabel(save);
  }

  MakeViewButtons();

  MakeTree(*tree);
  MakeList(*list);

  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
    if (m_services.showHelp) m_services.showHelp(m_model->IsOpenDialog() ? kOpenHelpContext : kSaveHelpContext);
  }, ID_HELP);
  wxAcceleratorEntry help(wxACCEL_NORMAL, WXK_F1, ID_HELP);
  SetAcceleratorTable(wxAcceleratorTable(1, &help));

  FillList();
  FillTree();
  // Asks for the list's names at once, so only after the list is filled.
  m_nameBox->AutoComplete(new ListNameCompleter(*this));
  m_nameBox->SetFocus();
  return true;
}

void CDepositDialog::MakeTree(wxTreeCtrl& placeholder) {
  // In the template's place, with its look: lines, border and label editing.
  m_tree = new CFolderTreeCtrl(placeholder.GetParent(), placeholder.GetId(), m_services.hiColorIcons,
                               placeholder.GetWindowStyleFlag(), placeholder.GetPosition(), placeholder.GetSize());
  m_tree->MoveAfterInTabOrder(&placeholder);
  placeholder.Destroy();
  // The callbacks capture the dialog by pointer; the tree is a child window of it and is destroyed
  // along with it.
  m_tree->m_onActivate = [this](const std::u16string& path) { EnterFolder(path); };
  if (m_services.renameFolder) {
    m_tree->m_onRename = [this](const std::u16string& path, const std::u16string& newName) {
      return RenameFolder(path, newName);
    };
  } else {
    // Without a rename service the edit is stopped at its start, so the user cannot type a name
    // that nobody would apply.
    m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [](wxTreeEvent& event) { event.Veto(); });
  }
  m_tree->Bind(wxEVT_MENU, [this](wxCommandEvent&) {
    // The generic tree keeps its current node after the selection was cleared.
    const wxTreeItemId item = m_tree->GetSelection();
    const std::u16string path = item.IsOk() && m_tree->IsSelected(item) ? m_tree->PathOf(item) : std::u16string();
    if (!path.empty() && m_services.showProperties) m_services.showProperties(path, m_model->DialogFolder(), this);
  }, ID_PROPERTIES);
  // The dialog is modal, so the ribbon's Properties never reaches this tree; the desktop's key for it does.
  wxAcceleratorEntry properties(wxACCEL_ALT, WXK_RETURN, ID_PROPERTIES);
  m_tree->SetAcceleratorTable(wxAcceleratorTable(1, &properties));
}

void CDepositDialog::MakeList(wxWindow& placeholder) {
  // Both views in the template's place, inside its border and at its tab position.
  m_listHost = new wxPanel(placeholder.GetParent(), placeholder.GetId(), placeholder.GetPosition(),
                           placeholder.GetSize(), (placeholder.GetWindowStyleFlag() & wxBORDER_MASK) | wxTAB_TRAVERSAL);
  m_listHost->MoveAfterInTabOrder(&placeholder);
  placeholder.Destroy();
  ArchiveFileSystem* archive = m_services.archive;
  m_detail = new CDepositDetailList(m_listHost, wxID_ANY, m_rows);
  // Copies the archive pointer and not a local reference, because both views keep the reader after
  // MakeList has returned. It yields no picture once the archive is closed.
  auto read = [archive](const DepositRow& row, bool icon, std::vector<uint8_t>& bytes) {
    return archive->IsOpen() && archive->GetItemPicture(row.Path(), icon, bytes);
  };
  m_thumbnails = new CThumbnailList(m_listHost, wxID_ANY, m_rows, read);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_detail, 1, wxEXPAND);
  sizer->Add(m_thumbnails, 1, wxEXPAND);
  m_listHost->SetSizer(sizer);

  // The style change empties the table, so it comes before the columns.
  const bool single = !m_model->AllowsMultiSelect();
  // Both views get the same selection mode, since SelectedRows reads whichever one is shown.
  m_detail->SetSingleStyle(wxLC_SINGLE_SEL, single);
  m_thumbnails->SetSingleSelection(single);
  m_detail->SetColumns(DetailColumns(m_services.columns));
  m_detail->SetIconReader([read](const DepositRow& row, std::vector<uint8_t>& bytes) { return read(row, true, bytes); },
                          archive->thumbnailFormat);
  m_thumbnails->SetThumbnailFormat(archive->thumbnailFormat);

  m_detail->m_onActivate = m_thumbnails->m_onActivate = [this](size_t row) { OnListActivated(row); };
  m_detail->m_onColumnClick = [this](ListColumn column) { ClickColumn(column); };
  // Deselecting reports as well, so with several names chosen the box loses the one that was
  // released.
  m_detail->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnListSelection(); });
  m_detail->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnListSelection(); });
  m_thumbnails->m_onSelectionChange = [this] { OnListSelection(); };
  ShowList();
}

void CDepositDialog::ReloadList() {
  m_detail->Reload();
  m_thumbnails->Reload();
}

// Both views stay in the sizer and one is hidden, so switching creates nothing. The thumbnail list
// also serves the small icon and list modes, and must be given the mode before it is shown.
void CDepositDialog::ShowList() {
  const bool detail = m_mode == ListViewMode::kDetail;
  if (!detail) m_thumbnails->SetMode(m_mode, g_zoomFactor);
  m_listHost->GetSizer()->Show(m_detail, detail);
  m_listHost->GetSizer()->Show(m_thumbnails, !detail);
  m_listHost->Layout();
}

void CDepositDialog::ClickColumn(ListColumn column) {
  // The chosen entries stay chosen wherever the new order puts them.
  std::vector<std::u16string> names;
  // Row numbers lose their meaning once the rows are sorted, so the selection is carried across by
  // name.
  for (size_t row : SelectedRows()) names.push_back(m_rows.At(row).name);
  m_rows.ClickColumn(column);
  ReloadList();
  std::vector<size_t> rows;
  for (const std::u16string& name : names)
    if (const long row = m_rows.Find(name); row >= 0) rows.push_back(size_t(row));
  m_detail->SelectRows(rows, -1);
  m_thumbnails->SelectRows(rows, -1);
}

std::vector<size_t> CDepositDialog::SelectedRows() const {
  return m_mode == ListViewMode::kDetail ? m_detail->SelectedRows() : m_thumbnails->SelectedRows();
}

// The service is called without a test because MakeTree installs this callback only when one was
// given. Returning false tells the tree that the rename failed, and nothing is refreshed.
bool CDepositDialog::RenameFolder(const std::u16string& path, const std::u16string& newName) {
  if (!m_services.renameFolder(path, newName)) return false;
  // Replaces the last element: "\A\B\" renamed to "C" gives "\A\C\".
  const std::u16string renamed = DirectoryPart(StripTrailingSeparators(path)) + newName + u"\\";
  // Rebuilding inside the edit's own event would delete the node the control is still finishing with.
  CallAfter([this, path, renamed] {
    // A dialog folder at or below the renamed folder follows it.
    const std::u16string& folder = m_model->DialogFolder();
    // With "\A\B\" renamed to "\A\C\", the dialog folder "\A\B\D\" becomes "\A\C\D\". The size
    // test comes first so that a shorter folder is never compared, and the comparison ignores
    // case.
    if (folder.size() >= path.size() && CompareNoCase(std::u16string_view(folder).substr(0, path.size()), path) == 0)
      m_model->SetDialogFolder(renamed + folder.substr(path.size()));
    // Runs even when the dialog folder did not change, since the list and the tree may still show
    // the old name.
    EnterFolder(m_model->DialogFolder());
  });
  return true;
}

void CDepositDialog::SetRecentChoices() {
  wxArrayString lines;
  for (const std::u16string& line : DepositDialogModel::RecentLines(m_services.recentNames)) lines.Add(ToWx(line));
  // Replacing the items can disturb the text being typed, so it is saved and put back. ChangeValue
  // keeps this from calling OnNameEdited, which would lead straight back here.
  const wxString text = m_nameBox->GetValue();
  m_nameBox->Set(lines);
  m_nameBox->ChangeValue(text);
}

void CDepositDialog::FillList() {
  // Every kind of row is admitted here; the choice is left to the type pattern and the read-only
  // flag in the filter below.
  ShowKinds everyKind;
  everyKind.fill(1);
  const std::u16string pattern = m_model->TypePattern();
  const bool hideReadOnly = m_model->HidesReadOnly();
  // A folder that cannot be read shows as empty rather than with another folder's entries.
  if (!m_rows.Fill(*m_services.archive, m_model->DialogFolder(), everyKind, [&](const DepositRow& row) {
        return PassesDepositFilter(row.name, row.attributes, pattern, hideReadOnly);
      }))
    m_rows.Clear();
  ReloadList();
}

void CDepositDialog::FillTree() { ShowTree(m_model->DialogFolder()); }

void CDepositDialog::ShowTree(const std::u16string& current) {
  m_tree->Fill(m_services.archive, current);
  // No highlighted node means `current` was not found in the tree. The root is then opened and
  // nothing stays selected, so the tree does not point at a wrong folder.
  if (m_tree->Highlighted().IsOk()) return;
  if (const wxTreeItemId root = m_tree->GetRootItem(); root.IsOk()) m_tree->Expand(root);
  m_tree->UnselectAll();
}

void CDepositDialog::EnterFolder(const std::u16string& folder) {
  // Must precede both fills, which take the folder from the model.
  m_model->SetDialogFolder(folder);
  FillList();
  FillTree();
}

void CDepositDialog::OnCommand(int controlId) {
  switch (controlId) {
    case kUp:
      m_model->GoUp();
      // The model has already moved; this call refreshes the views. At the root the folder stays
      // and is simply read again.
      EnterFolder(m_model->DialogFolder());
      break;
    case kNewFolder: NewFolder(); break;
    case kViewLarge: SetView(ListViewMode::kLargeThumb); break;
    case kViewSmall: SetView(ListViewMode::kSmallIcon); break;
    case kViewList: SetView(ListViewMode::kList); break;
    case kViewDetails: SetView(ListViewMode::kDetail); break;
    case kZoomIn: Zoom(1); break;
    case kZoomOut: Zoom(-1); break;
    case kReverseSort:
      // Acts like a click on the header of the column already sorted by, so the selection is kept
      // here as well.
      ClickColumn(m_rows.Sorting().column);
      break;
    default: CResourceDialog::OnCommand(controlId); break;
  }
}

void CDepositDialog::MakeViewButtons() {
  for (size_t i = 0; i < kViewControls.size(); ++i) {
    const int id = kViewControls[i].first;
    auto* button = dynamic_cast<wxButton*>(GetDlgItem(id));
    // A template without one of these buttons is accepted; its slot stays empty and ShowChosenView
    // skips it.
    if (!button) continue;
    m_viewButtons[i] = ToggleInPlaceOf(*button);
    // Hands the toggle to OnCommand, so the view buttons share one switch with the other controls.
    m_viewButtons[i]->Bind(wxEVT_TOGGLEBUTTON, [this, id](wxCommandEvent&) { OnCommand(id); });
  }
  ShowChosenView();
}

void CDepositDialog::ShowChosenView() {
  for (size_t i = 0; i < kViewControls.size(); ++i)
    if (m_viewButtons[i]) m_viewButtons[i]->SetValue(kViewControls[i].second == m_mode);
}

void CDepositDialog::SetView(ListViewMode mode) {
  // Also after a click on the chosen view's own button, which released it.
  const bool changed = m_mode != mode;
  m_mode = mode;
  // The toggles are not a radio group: a click on the chosen button switches it off. Setting all
  // of them from m_mode restores it, which is why this precedes the early return.
  ShowChosenView();
  if (!changed) return;
  ShowList();
  FillList();
}

void CDepositDialog::Zoom(int step) {
  // Only the large thumbnails have a zoom; in the other modes the buttons do nothing.
  if (m_mode != ListViewMode::kLargeThumb) return;
  const int zoom = std::clamp(g_zoomFactor + step, kMinZoom, kMaxZoom);
  // At either limit the clamped value equals the old one, and the thumbnails are not set up again
  // for nothing.
  if (zoom == g_zoomFactor) return;
  g_zoomFactor = zoom;
  m_thumbnails->SetMode(m_mode, g_zoomFactor);
}

void CDepositDialog::NewFolder() {
  ArchiveFileSystem& fs = *m_services.archive;
  wxString base = LoadResString(kIdsNewFolder);
  // A missing string resource must not lead to an empty folder name.
  if (base.empty()) base = "New Folder";
  const std::u16string folder = m_model->DialogFolder();
  // Asks for a name that is still free in the dialog folder, so creating a second new folder does
  // not collide with the first.
  const std::u16string name =
      fs.MakeUniqueName(FromWx(base), std::nullopt, std::u16string_view(folder), std::nullopt, true);
  const std::u16string path = folder + name + u"\\";
  if (!fs.CreateFolder(path)) {
    // Read straight after the failure, before another archive call can replace it.
    const uint32_t error = GetLastErrorId();
    if (m_services.reportFolderFailure) m_services.reportFolderFailure(error, path);
  } else if (m_services.folderCreated) {
    m_services.folderCreated(path);
  }
  // The tree moves to the new folder, but the model's dialog folder stays, so typed names still
  // resolve against the parent and the list shows the new folder among its entries. After a
  // failure the tree returns to the dialog folder.
  ShowTree(fs.FolderExists(path) ? path : folder);
  FillList();
}

void CDepositDialog::OnListSelection() {
  std::vector<std::u16string> names;
  // Folders are left out of the name box. When nothing but folders is selected, or nothing at all,
  // the text already there remains.
  for (size_t row : SelectedRows())
    if (!m_rows.At(row).IsFolder()) names.push_back(m_rows.At(row).name);
  if (!names.empty()) m_nameBox->ChangeValue(ToWx(JoinDepositNames(names)));
}

void CDepositDialog::OnListActivated(size_t row) {
  // Guards against a row number that no longer fits the current rows.
  if (row >= m_rows.Count()) return;
  if (m_rows.At(row).IsFolder()) {
    EnterFolder(m_model->DialogFolder() + m_rows.At(row).name + u"\\");
    return;
  }
  // OnOK reads the name box and not the selection, so the names have to be written there first.
  // With multi-selection this accepts all selected deposits, not just the activated one.
  OnListSelection();
  OnOK();
}

void CDepositDialog::OnNameEdited() {
  // Once the box has been emptied, its drop-down offers the recent names again.
  if (m_nameBox->GetValue().empty()) SetRecentChoices();
}

void CDepositDialog::OnOK() {
  const DepositDialogOutcome outcome = m_model->Submit(
      FromWx(m_nameBox->GetValue()),
      [this](const std::u16string& path) { return !m_services.confirmReplace || m_services.confirmReplace(path); });
  switch (outcome.kind) {
    case DepositDialogOutcome::kStayOpen: return;
    case DepositDialogOutcome::kEnterFolder:
      // The typed folder name has been used up; left in the box, the next OK would resolve it
      // again below the new folder.
      m_nameBox->ChangeValue(wxString());
      EnterFolder(outcome.folder);
      return;
    case DepositDialogOutcome::kAccept:
      // Stored before EndDialog, so the paths are in place when the caller continues with IDOK.
      m_result.paths = outcome.paths;
      EndDialog(IDOK);
      return;
  }
}
