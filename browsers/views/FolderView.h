// The folder pane's view: the folder tree of the open archive. Double-click or Enter makes a folder current,
// and the deposit list follows through the broadcast.
#pragma once

#include "app/shell/ArchiveView.h"
#include "browsers/models/BrowseCommandRules.h"
#include "browsers/views/FolderTreeCtrl.h"

class ShellContext;

class CFolderView : public CFolderTreeCtrl, public IArchiveView {
public:
    CFolderView(wxWindow* parent, ShellContext& app);

    void OnUpdate(IArchiveView* sender, UpdateHint hint) override;
    // No nodes (the archive is closing).
    void ClearView() { Fill(nullptr); }
    // Rebuilds the tree now.
    void Rebuild();

    BrowseState State() const;
    // Makes `path` the archive's current folder and tells the views.
    void ActivateFolder(const std::u16string& path);
    void ShowContextMenu(const wxPoint& screenPoint);
    void ShowProperties();

private:
    void BindCommands();

    ShellContext& m_app;
};
