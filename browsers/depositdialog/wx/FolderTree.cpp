#include "browsers/depositdialog/wx/FolderTree.h"

#include <vector>

#include "engine/ArchiveFileSystem.h"
#include "engine/WideString.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/ResourceText.h"

namespace {

constexpr uint16_t kTreeImages = 176;
constexpr uint16_t kTreeImagesHiColor = 178;
constexpr int kClosedImage = 0;
constexpr int kOpenImage = 1;

}  // namespace

void CFolderTree::Attach(wxTreeCtrl* tree, bool hiColorIcons) {
  m_tree = tree;
  const wxBitmap strip = LoadResBitmap(hiColorIcons ? kTreeImagesHiColor : kTreeImages, true);
  if (strip.IsOk()) {
    m_images.Create(16, strip.GetHeight(), true);
    for (const wxBitmap& image : SplitImageStrip(strip, 16)) m_images.Add(image);
    m_tree->SetImageList(&m_images);
  }
  m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
    const std::u16string path = PathOf(event.GetItem());
    if (!path.empty() && m_onActivate) m_onActivate(path);
  });
  // Renaming belongs to the folder pane; the dialog only shows and walks the folders.
  m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [](wxTreeEvent& event) { event.Veto(); });
}

void CFolderTree::Fill(ArchiveFileSystem& fs) {
  m_tree->Freeze();
  m_tree->DeleteAllItems();
  m_pathToItem.clear();
  m_itemToPath.clear();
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
  auto it = m_pathToItem.find(WithTrailingSeparator(path));
  return it == m_pathToItem.end() ? wxTreeItemId() : it->second;
}
