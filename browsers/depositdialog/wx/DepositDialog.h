#pragma once
// The archive's own open and save dialog (template 390): the folder tree, the entry list of the dialog folder,
// the name and type boxes, and the buttons for up, new folder, the four views, zoom and reverse sort. It works
// on the archive open when it is built and changes nothing but what New Folder makes.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browsers/depositdialog/DepositDialogModel.h"
#include "browsers/depositdialog/DepositLookup.h"
#include "browsers/models/DepositListModel.h"
#include "browsers/models/ListViewMode.h"
#include "platform/wx/ResourceDialog.h"

class CDepositDetailList;
class CFolderTreeCtrl;
class CThumbnailList;
class wxPanel;
class wxTreeCtrl;
class wxBitmapToggleButton;
class wxChoice;
class wxComboBox;

// One of the six columns of the details view (name, size, type, write time, creation time, attributes) as the
// settings give it: shown, alignment (0 left, 1 right, 2 centre) and width in pixels.
struct DepositListColumn {
  bool shown = false;
  int format = 0;
  int width = 80;
};
inline constexpr size_t kDepositListColumns = 6;

// What the dialog needs of the program.
struct DepositDialogServices {
  ArchiveFileSystem* archive = nullptr;
  // The recent list the model names (RecentSection), newest first.
  std::vector<std::u16string> recentNames;
  bool hiColorIcons = true;
  std::array<DepositListColumn, kDepositListColumns> columns = {
      {{true, 0, 120}, {true, 1, 80}, {true, 0, 80}, {true, 0, 80}, {false, 0, 80}, {false, 0, 80}}};
  // Asks whether `path` may be replaced; true to go on.
  std::function<bool(const std::u16string& path)> confirmReplace;
  // A new folder could not be made: the engine's last error (0 for none) and the folder's path.
  std::function<void(uint32_t errorId, const std::u16string& path)> reportFolderFailure;
  // A new folder exists: record its details and tell the views.
  std::function<void(const std::u16string& path)> folderCreated;
  // Renames the folder at `path` (one trailing "\"), saying why when it cannot; true when renamed. Without
  // it the tree's labels cannot be edited.
  std::function<bool(const std::u16string& path, const std::u16string& newName)> renameFolder;
  // The property sheet of `path`, seen from the dialog folder `location`.
  std::function<void(const std::u16string& path, const std::u16string& location, wxWindow* parent)> showProperties;
  // The help topic of `context`.
  std::function<void(uint32_t context)> showHelp;
};

class CDepositDialog : public CResourceDialog {
 public:
  static constexpr uint16_t IDD = 390;
  enum Control : int {
    kName = 1001, kType = 1002, kList = 1042, kUp = 1051, kNewFolder = 1052, kViewLarge = 1053,
    kViewSmall = 1054, kViewList = 1055, kViewDetails = 1056, kTree = 1058, kZoomIn = 1083, kZoomOut = 1084,
    kReverseSort = 1085
  };
  static constexpr int kMinZoom = 1, kMaxZoom = 10;
  // The help contexts of the desktop's own file dialogs.
  static constexpr uint32_t kOpenHelpContext = 28676, kSaveHelpContext = 28677;

  CDepositDialog(DepositDialogRequest request, DepositDialogServices services, wxWindow* parent = nullptr);
  ~CDepositDialog() override;

  // After DoModal returned IDOK.
  const DepositDialogResult& Result() const { return m_result; }

  const DepositDialogModel& Model() const { return *m_model; }
  // The folder tree, after the dialog was initialised.
  CFolderTreeCtrl& Tree() { return *m_tree; }
  // The entries of the dialog folder the list shows, in its order, and the two controls showing them: the
  // details table in the details view, the thumbnail control in the others.
  const DepositListModel& ListRows() const { return m_rows; }
  std::vector<std::u16string> ListNames() const;
  ListViewMode ListMode() const { return m_mode; }
  CDepositDetailList& DetailList() { return *m_detail; }
  CThumbnailList& ThumbnailList() { return *m_thumbnails; }
  wxComboBox* NameBox() const { return m_nameBox; }
  wxChoice* TypeBox() const { return m_typeBox; }
  // The view buttons in the order large thumbnails, small icons, list, details; the chosen view's is pressed.
  const std::array<wxBitmapToggleButton*, 4>& ViewButtons() const { return m_viewButtons; }

  // The thumbnail zoom of every deposit dialog of this run, 1 to 10.
  static int ZoomFactor();
  static void SetZoomFactor(int zoom);

  // What the list's names offer for `typed`; what the name box completes with.
  std::vector<std::u16string> CompletionsFor(const std::u16string& typed) const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int controlId) override;

 private:
  void FillList();
  void FillTree();
  // Rebuilds the tree with `current` highlighted.
  void ShowTree(const std::u16string& current);
  void MakeTree(wxTreeCtrl& placeholder);
  void MakeList(wxWindow& placeholder);
  // The controls show the rows as they are now; their selection goes.
  void ReloadList();
  // The control of the chosen view shown, the other hidden.
  void ShowList();
  std::vector<size_t> SelectedRows() const;
  // A header click, or reverse sort with the sort column: the order changes, the selection stays.
  void ClickColumn(ListColumn column);
  bool RenameFolder(const std::u16string& path, const std::u16string& newName);
  void EnterFolder(const std::u16string& folder);
  void NewFolder();
  void SetView(ListViewMode mode);
  void MakeViewButtons();
  void ShowChosenView();
  void Zoom(int step);
  void OnListSelection();
  void OnListActivated(size_t row);
  void OnNameEdited();
  void SetRecentChoices();

  std::unique_ptr<ArchiveDepositLookup> m_lookup;
  std::unique_ptr<DepositDialogModel> m_model;
  DepositDialogServices m_services;
  CFolderTreeCtrl* m_tree = nullptr;
  DepositListModel m_rows;
  wxPanel* m_listHost = nullptr;
  CDepositDetailList* m_detail = nullptr;
  CThumbnailList* m_thumbnails = nullptr;
  ListViewMode m_mode = ListViewMode::kLargeThumb;
  wxComboBox* m_nameBox = nullptr;
  wxChoice* m_typeBox = nullptr;
  std::array<wxBitmapToggleButton*, 4> m_viewButtons{};
  DepositDialogResult m_result;
};
