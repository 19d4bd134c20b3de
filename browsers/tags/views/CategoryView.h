// The category pane's view: the root "\" and the sub-categories at every depth; the current category bold.
// Categories are copied, cut and dragged from here; the root is never cut, renamed or deleted.
#pragma once

#include "browsers/tags/models/CategoryTreeModel.h"
#include "browsers/tags/views/ItemTreeView.h"

class CCategoryView : public CItemTreeView {
public:
    CCategoryView(wxWindow* parent, ShellContext& app);

    void OnUpdate(IArchiveView* sender, UpdateHint hint) override;
    void Rebuild() override;
    void ClearView() override;

    void NewCategory();
    void DeleteSelected();
    void ShowProperties();
    void Copy(bool cut);
    void Paste();
    // Renames a category of the tree (the category item list's label edit uses it too); shows the refusal.
    bool RenameCategory(const std::u16string& path, const std::u16string& newName);

protected:
    void MakeCurrent(const std::u16string& path) override;
    bool RenamePath(const std::u16string& path, const std::u16string& newName) override;

private:
    void BindCommands();

    CategoryTreeModel m_model;
};
