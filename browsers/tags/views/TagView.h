// The tag pane's view: the root "\" and one node per tag; the current tag bold. A double-click makes a tag
// current and the tag item list follows the tree's selection.
#pragma once

#include "browsers/tags/models/TagTreeModel.h"
#include "browsers/tags/views/ItemTreeView.h"

class CTagView : public CItemTreeView {
public:
    CTagView(wxWindow* parent, ShellContext& app);

    void OnUpdate(IArchiveView* sender, UpdateHint hint) override;
    void Rebuild() override;
    void ClearView() override;

    void NewTag();
    void DeleteSelected();
    void ShowProperties();
    // Pastes the clipboard's items into the tag of `node`, or into the current tag when `node` is "".
    void Paste(const std::u16string& node = {});

protected:
    void MakeCurrent(const std::u16string& path) override;
    bool RenamePath(const std::u16string& path, const std::u16string& newName) override;

private:
    void BindCommands();

    TagTreeModel m_model;
};
