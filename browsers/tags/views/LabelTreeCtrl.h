// A tree of labelled nodes with paths (the tag tree, the category tree): the current node bold with the open
// image. The owner rebuilds it from a model's nodes and says how paths compare.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include "browsers/models/FolderTreeModel.h"

class CLabelTreeCtrl : public wxTreeCtrl {
public:
    CLabelTreeCtrl(wxWindow* parent, uint16_t imageStripId);

    // Nodes as the models give them: index 0 the root, parents before their children; none for no tree.
    void Fill(const std::vector<FolderTreeNode>& nodes);
    // Shows the node whose path is `path` as current; false (nothing highlighted) when there is none.
    bool Highlight(std::u16string_view path, const std::function<bool(std::u16string_view, std::u16string_view)>& same);
    // A node the user just made: current, selected, and the keyboard in this tree, so the next key acts on it.
    void ShowMade(std::u16string_view path, const std::function<bool(std::u16string_view, std::u16string_view)>& same);
    // The selected node's path ("" for none, and for a root without a path); `selected` tells whether any is.
    std::u16string SelectedPath(bool* selected = nullptr) const;
    bool RootSelected() const;
    // The node's path under a point in client coordinates; `onNode` false when the point is on none.
    std::u16string PathAt(const wxPoint& point, bool& onNode) const;
    // The path of a tree item, "" for none.
    std::u16string PathOf(const wxTreeItemId& item) const;
    void ShowCut(bool cut);
    // The node at `from` was renamed to `to`: the next fill keeps the selection on it (or below it).
    void FollowRename(const std::u16string& from, const std::u16string& to) { m_renamed.emplace_back(from, to); }

    std::function<void(const std::u16string& path)> m_onActivate;

private:
    std::vector<FolderTreeNode> m_nodes;
    std::vector<wxTreeItemId> m_items;
    wxTreeItemId m_highlighted;
    std::vector<std::pair<std::u16string, std::u16string>> m_renamed;  // since the last fill
    wxImageList m_images;
};
