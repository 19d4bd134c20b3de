// The folder pane's view: the folder tree of the open archive. Double-click or Enter makes a folder current,
// and the deposit list follows through the broadcast.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/shell/ArchiveView.h"
#include "browsers/models/BrowseCommandRules.h"
#include "browsers/views/FolderTreeCtrl.h"

class ShellContext;

class CFolderView : public CFolderTreeCtrl, public IArchiveView {
public:
    CFolderView(wxWindow* parent, ShellContext& app);

    void OnUpdate(IArchiveView* sender, UpdateHint hint) override;
    void ItemRenamed(const std::u16string& from, const std::u16string& to) override;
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
    // The current folder at the last rebuild, and what was renamed since: a rebuild for the same folder keeps
    // the selected node and the expanded ones, under their new names.
    std::u16string m_builtCurrent;
    std::vector<std::pair<std::u16string, std::u16string>> m_renamed;
};
