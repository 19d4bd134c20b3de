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
    static constexpr long kDefaultStyle = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_NONE;

    // `hiColorIcons`: the 24-bit node images of the library instead of the 4-bit ones.
    CFolderTreeCtrl(wxWindow* parent, wxWindowID id, bool hiColorIcons, long style = kDefaultStyle,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Rebuilds from the archive (empty when none is open) and highlights its current folder.
    void Fill(ArchiveFileSystem* fs);
    // Rebuilds and highlights `current` instead (nothing when it has no node).
    void Fill(ArchiveFileSystem* fs, std::u16string_view current);
    // Shows `path` as the current node (bold, open image, selected, expanded); false when it has no node.
    bool SelectPath(std::u16string_view path);
    // The selected node's path with one trailing "\", or "" when none is selected.
    std::u16string SelectedPath() const;
    // The node's path under a point in client coordinates, or "".
    std::u16string PathAt(const wxPoint& point) const;
    const FolderTreeModel& Model() const { return m_model; }
    // The node's path with one trailing "\", or "" for none.
    std::u16string PathOf(const wxTreeItemId& item) const;
    wxTreeItemId ItemOf(std::u16string_view path) const;
    // The node shown as current, if any.
    wxTreeItemId Highlighted() const { return m_highlighted; }

    // A node was activated (double-click, Enter) with its path.
    std::function<void(const std::u16string& path)> m_onActivate;
    // When set, the tree edits its labels itself: the root's is never edited, and a changed, non-empty label
    // asks this to rename the folder at `path` (one trailing "\"); false keeps the old label. The owner
    // refills the tree afterwards, outside the edit's own event.
    std::function<bool(const std::u16string& path, const std::u16string& newName)> m_onRename;

private:
    int NodeOf(const wxTreeItemId& item) const;
    void MarkIfDamaged(int node);
    void OnEndLabelEdit(wxTreeEvent& event);
    void LoadImages(bool hiColorIcons);

    FolderTreeModel m_model;
    std::vector<wxTreeItemId> m_items;  // by model node
    wxTreeItemId m_highlighted;
    wxImageList m_images;
};
