/*
 * Mirrors an archive's folders in a tree control and reports what the user does there through
 * callbacks. Attach must run first, since the other methods work on the control it stores. Fill
 * then builds the nodes together with two maps, path to node and node to path, which event
 * handlers and SelectPath use to translate between the two. Node ids last only until the next
 * Fill, so paths are what the callbacks receive.
 */
#include "browsers/depositdialog/wx/FolderTree.h"

#include <vector>

#include <wx/accel.h>

#include "engine/ArchiveFileSystem.h"
#include "engine/FolderTree.h"
#include "engine/WideString.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr uint16_t kTreeImages = 176;
constexpr uint16_t kTreeImagesHiColor = 178;
// Positions in the image list, which Attach fills from the strip in order: 0 is the first 16 pixel
// wide image, 1 the second.
constexpr int kClosedImage = 0;
constexpr int kOpenImage = 1;

}  // namespace

// The handlers capture this and look at the callbacks only when an event arrives, so callbacks may
// be set after Attach, but this object must outlive the control's events.
void CFolderTree::Attach(wxTreeCtrl* tree, bool hiColorIcons) {
  m_tree = tree;
  const wxBitmap strip = LoadResBitmap(hiColorIcons ? kTreeImagesHiColor : kTreeImages, true);
  if (strip.IsOk()) {
    m_images.Create(16, strip.GetHeight(), true);
    for (const wxBitmap& image : SplitImageStrip(strip, 16)) m_images.Add(image);
    // SetImageList leaves ownership with the caller, which is why the list is a member and not a
    // local.
    m_tree->SetImageList(&m_images);
  }
  m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
    const std::u16string path = PathOf(event.GetItem());
    if (!path.empty() && m_onActivate) m_onActivate(path);
  });
  m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
    const std::u16string path = PathOf(event.GetItem());
    if (!m_rename || path.empty() || ArchiveFileSystem::IsRootPath(path)) event.Veto();
  });
  m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, &CFolderTree::OnEndLabelEdit, this);
  m_tree->Bind(wxEVT_MENU, [this](wxCommandEvent&) {
    // The generic tree keeps its current node after the selection was cleared.
    const wxTreeItemId item = m_tree->GetSelection();
    const std::u16string path = item.IsOk() && m_tree->IsSelected(item) ? PathOf(item) : std::u16string();
    if (!path.empty() && m_onProperties) m_onProperties(path);
  }, ID_PROPERTIES);
  // The dialog is modal, so the ribbon's Properties never reaches this tree; the desktop's key for it does.
  wxAcceleratorEntry properties(wxACCEL_ALT, WXK_RETURN, ID_PROPERTIES);
  m_tree->SetAcceleratorTable(wxAcceleratorTable(1, &properties));
}

void CFolderTree::OnEndLabelEdit(wxTreeEvent& event) {
  if (event.IsEditCancelled()) return;
  const std::u16string name = FromWx(event.GetLabel());
  const std::u16string path = PathOf(event.GetItem());
  const std::u16string stripped = StripTrailingSeparators(path);
  // The tree shows what the archive holds afterwards, so the control never keeps a typed label itself.
  event.Veto();
  // An unchanged name stops here, so m_rename is not asked to rename a folder to itself.
  if (name.empty() || !m_rename || path.empty() || ArchiveFileSystem::IsRootPath(path) ||
      name == FileNamePart(stripped))
    return;
  if (!m_rename(path, name)) return;
  // Renaming "\A\B\" to "C" gives "\A\C\", in the same form as the map keys; this relies on
  // DirectoryPart keeping its closing separator.
  const std::u16string renamed = DirectoryPart(stripped) + name + u"\\";
  // Rebuilding inside the edit's own event would delete the node the control is still finishing with.
  m_tree->CallAfter([this, path, renamed] {
    if (m_onRenamed) m_onRenamed(path, renamed);
  });
}

void CFolderTree::Fill(ArchiveFileSystem& fs) {
  m_fs = &fs;
  m_tree->Freeze();
  m_tree->DeleteAllItems();
  m_pathToItem.clear();
  m_itemToPath.clear();
  // The old id belongs to a deleted node, and SelectPath would otherwise try to reset its look.
  // The highlight is gone after a refill until SelectPath is called again.
  m_highlighted = wxTreeItemId();
  if (fs.IsOpen()) {
    const std::u16string root = u"\\";
    const wxTreeItemId top = m_tree->AddRoot(ToWx(root), kClosedImage, kClosedImage);
    m_pathToItem[root] = top;
    m_itemToPath[top.GetID()] = root;
    AddChildren(fs, top, root);
    m_tree->Expand(top);
  }
  m_tree->Thaw();
}

// Recurses depth first. The path must end in a separator, as names are appended directly: "\" and
// "A" make "\A\". A folder that cannot be listed stays as a node without children.
void CFolderTree::AddChildren(ArchiveFileSystem& fs, const wxTreeItemId& node, const std::u16string& path) {
  std::vector<std::u16string> names;
  if (!fs.ListFolderNames(path, names)) return;
  for (const std::u16string& name : names) {
    const std::u16string childPath = path + name + u"\\";
    const wxTreeItemId child = m_tree->AppendItem(node, ToWx(name), kClosedImage, kClosedImage);
    m_pathToItem[childPath] = child;
    m_itemToPath[child.GetID()] = childPath;
    AddChildren(fs, child, childPath);
  }
}

void CFolderTree::SelectPath(std::u16string_view path) {
  const wxTreeItemId item = ItemOf(path);
  if (m_highlighted.IsOk() && m_highlighted != item) {
    m_tree->SetItemBold(m_highlighted, false);
    m_tree->SetItemImage(m_highlighted, kClosedImage);
    // The control keeps a separate image for the selected state, so both must change together.
    m_tree->SetItemImage(m_highlighted, kClosedImage, wxTreeItemIcon_Selected);
  }
  m_highlighted = item;
  if (!item.IsOk()) {
    m_tree->UnselectAll();
    return;
  }
  m_tree->SetItemBold(item, true);
  m_tree->SetItemImage(item, kOpenImage);
  m_tree->SetItemImage(item, kOpenImage, wxTreeItemIcon_Selected);
  m_tree->Expand(item);
  m_tree->EnsureVisible(item);
  m_tree->SelectItem(item);
}

std::u16string CFolderTree::PathOf(const wxTreeItemId& item) const {
  if (!item.IsOk()) return {};
  auto it = m_itemToPath.find(item.GetID());
  return it == m_itemToPath.end() ? std::u16string() : it->second;
}

wxTreeItemId CFolderTree::ItemOf(std::u16string_view path) const {
  // Keys end in one separator, so "\A" and "\A\" find the same node.
  auto it = m_pathToItem.find(WithTrailingSeparator(path));
  return it == m_pathToItem.end() ? wxTreeItemId() : it->second;
}
