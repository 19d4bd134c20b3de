#pragma once
// The folder tree of the deposit dialog: every folder of the archive below the root "\", the dialog folder
// bold with the open image. Drives the tree control the dialog template made.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <wx/imaglist.h>
#include <wx/treectrl.h>

class ArchiveFileSystem;

class CFolderTree {
 public:
  // Takes over `tree`; `hiColorIcons` picks the 24-bit node images of the library.
  void Attach(wxTreeCtrl* tree, bool hiColorIcons);
  wxTreeCtrl* Control() const { return m_tree; }

  // Rebuilds the whole tree from the archive's folders.
  void Fill(ArchiveFileSystem& fs);
  // Shows the node of `path` (any trailing separators) bold, open, expanded and selected; a path without a
  // node clears the selection.
  void SelectPath(std::u16string_view path);
  // The node's path with one trailing "\", "" for none.
  std::u16string PathOf(const wxTreeItemId& item) const;
  wxTreeItemId ItemOf(std::u16string_view path) const;
  wxTreeItemId Highlighted() const { return m_highlighted; }

  // A node was double-clicked or entered, with its path.
  std::function<void(const std::u16string& path)> m_onActivate;
  // Renames the folder at `path` (one trailing "\") and tells the user why not; true when renamed. Without
  // it labels cannot be edited.
  std::function<bool(const std::u16string& path, const std::u16string& newName)> m_rename;
  // A node's folder was renamed in the archive (old and new path, one trailing "\"); the tree is stale then.
  std::function<void(const std::u16string& oldPath, const std::u16string& newPath)> m_onRenamed;
  // Properties of the selected node, with its path.
  std::function<void(const std::u16string& path)> m_onProperties;

 private:
  void AddChildren(ArchiveFileSystem& fs, const wxTreeItemId& node, const std::u16string& path);
  void OnEndLabelEdit(wxTreeEvent& event);

  wxTreeCtrl* m_tree = nullptr;
  ArchiveFileSystem* m_fs = nullptr;
  std::map<std::u16string, wxTreeItemId> m_pathToItem;
  std::map<wxTreeItemIdValue, std::u16string> m_itemToPath;
  wxImageList m_images;
  wxTreeItemId m_highlighted;
};
