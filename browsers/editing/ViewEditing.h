#pragma once
// Editing in the browser views: copy, cut, paste, delete, new folder, rename (command and label edit), drag
// and drop, bound onto the views the browse panes create. Every change runs through CDepositEditing (the
// worker) or the checked rename, and ends in a broadcast.
#include <string>
#include <vector>

#include "app/editing/model/ItemEdits.h"

class CDepositView;
class CFolderTreeCtrl;
class ShellContext;

void AttachFolderEditing(CFolderTreeCtrl& tree, ShellContext& app);
void AttachDepositEditing(CDepositView& view, ShellContext& app);

// A checked rename with its message (575, 146, the engine's error) and, on success, the broadcasts of the
// archive, the tags and the categories. True when renamed.
bool RenameWithMessages(ShellContext& app, const std::u16string& path, const std::u16string& newName,
                        const EntryRenamer& renamer = {});
// The folder `path` lies in ("" for the root), the form a transfer's source folder takes.
std::u16string TransferFolderOf(const std::u16string& path);
