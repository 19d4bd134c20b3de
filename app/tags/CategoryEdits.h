#pragma once
// Changes the category views make to the category tree.
#include "app/tags/TagEdits.h"

#include <string>
#include <string_view>
#include <vector>

// kNameTaken (message 155) when the parent holds a category of the new name in any letter case, the category
// itself included, or a deposit reference under that key, which the renamed category would otherwise take.
// kRefused, without a message, for the root, a name with a separator, or a path that names no category.
ItemRenameResult RenameCategoryChecked(std::u16string_view oldPath, std::u16string_view newName);
// Creates a category under `parentPath` with a name the parent does not hold yet; returns its path with one
// trailing "\" (empty when it could not be created).
std::u16string AddNewCategory(std::u16string_view parentPath, std::u16string_view baseName);
// Removes a category with everything below it; the root is never removed.
bool DeleteCategoryChecked(std::u16string_view path);
// Takes these category paths (sub-categories or references) out of the tree; returns how many went.
size_t RemoveCategoryItems(const std::vector<std::u16string>& paths);
