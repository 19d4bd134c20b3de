// The archive's folders as a tree control: the root "\", the current folder bold with the open image and
// selected. Not bound to the frame: the folder pane and the archive's open and save dialog both use it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include "browsers/models/FolderTreeModel.h"

class ArchiveFileSystem;

class CFolderTreeCtrl : public wxTreeCtrl {
public:
    // `hiColorIcons`: the 24-bit node images of the library instead of the 4-bit ones.
    CFolderTreeCtrl(wxWindow* parent, wxWindowID id, bool hiColorIcons);

    // Rebuilds from the archive (empty when none is open) and highlights its current folder.
    void Fill(ArchiveFileSystem* fs);
    // Shows `path` as the current node (bold, open image, selected, expanded); false when it has no node.
    bool SelectPath(std::u16string_view path);
    // The selected node's path with one trailing "\", or "" when none is selected.
    std::u16string SelectedPath() const;
    // The node's path under a point in client coordinates, or "".
    std::u16string PathAt(const wxPoint& point) const;
    const FolderTreeModel& Model() const { return m_model; }

    // A node was activated (double-click, Enter) with its path.
    std::function<void(const std::u16string& path)> m_onActivate;

private:
    int NodeOf(const wxTreeItemId& item) const;
    void LoadImages(bool hiColorIcons);

    FolderTreeModel m_model;
    std::vector<wxTreeItemId> m_items;  // by model node
    wxTreeItemId m_highlighted;
    wxImageList m_images;
};
