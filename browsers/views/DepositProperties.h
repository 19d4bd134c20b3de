// The property sheet of a selection of deposits and folders (the lists, the folder tree, the archive's dialog).
#pragma once

#include <string>
#include <vector>

class ShellContext;
class wxWindow;

// `location` is where the selection was made; empty: the archive's current folder. Shows nothing for an empty
// selection, or when the root's archive file cannot be read.
void ShowDepositProperties(ShellContext& app, const std::vector<std::u16string>& paths, const std::u16string& location,
                           wxWindow* parent);

// The sheet of tag items or of category items (references and sub-categories), shown as lying in `location`
// (the tag or category path). Shows nothing for an empty selection.
struct PropertyEntry;
enum class PropertySelection;
void ShowItemProperties(ShellContext& app, PropertySelection selection, const std::vector<PropertyEntry>& entries,
                        const std::u16string& location, wxWindow* parent);
