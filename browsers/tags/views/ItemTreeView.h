// What the tag tree and the category tree share: the current node, label edits that go through the owner's
// checked rename, the rename dialog, the delete question and the context menu.
#pragma once

#include <string>

#include "app/shell/ArchiveView.h"
#include "browsers/tags/views/LabelTreeCtrl.h"

class ShellContext;

class CItemTreeView : public CLabelTreeCtrl, public IArchiveView {
public:
    // Rebuilds the tree from its model now.
    virtual void Rebuild() = 0;
    // The tree's root only (the archive is closing).
    virtual void ClearView() = 0;

protected:
    // `changedHint` is what a rename broadcasts.
    CItemTreeView(wxWindow* parent, ShellContext& app, uint16_t imageStripId, uint16_t popupMenuId, UpdateHint changedHint);

    // The selected node becomes current; the views are told.
    virtual void MakeCurrent(const std::u16string& path) = 0;
    // Renames the node of `path`; shows the refusal's message itself. True when the tree changed.
    virtual bool RenamePath(const std::u16string& path, const std::u16string& newName) = 0;

    // The rename dialog with the last component of the selected path.
    void AskRename();
    // A rename that succeeded keeps the node selected under its new name, then the views are told.
    void RenameAndBroadcast(const std::u16string& path, const std::u16string& newName);
    // False while a worker runs or when the user does not answer Yes to the delete question.
    bool ConfirmDelete();
    // Broadcasts after the event that asked has returned (a label edit must not lose its item under it).
    void BroadcastLater(UpdateHint hint);
    void ShowContextMenu(const wxPoint& screenPoint);
    // While the context menu runs its command: the path of the node it was opened on; "" otherwise, and for
    // the root or no node.
    const std::u16string& ContextMenuNode() const { return m_menuNode; }

    ShellContext& m_app;
    uint16_t m_popupMenuId;
    UpdateHint m_changedHint;

private:
    std::u16string m_menuNode;
};
