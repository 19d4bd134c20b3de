/*
 * Guards and carries out category changes: each function turns away the root or a bad name before
 * it touches the tree. Renaming edits the nodes directly, while adding and removing go through the
 * category tree's own functions.
 */
#include "app/tags/CategoryEdits.h"

#include "engine/base/WideString.h"
#include "engine/labels/CategoryTree.h"

namespace {

bool IsRoot(std::u16string_view path) { return WithTrailingSeparator(path) == u"\\"; }

}  // namespace

ItemRenameResult RenameCategoryChecked(std::u16string_view oldPath, std::u16string_view newName) {
  const std::u16string old = WithTrailingSeparator(oldPath);
  if (old == u"\\" || newName.empty() || newName.find_first_of(u"\\/") != std::u16string_view::npos)
    return ItemRenameResult::kRefused;
  // Renaming "\A\B\" to "C" gives "\A\C\".
  const std::u16string renamed = DirectoryPart(StripTrailingSeparators(old)) + std::u16string(newName) + u"\\";
  if (CategoryPathExists(renamed)) return ItemRenameResult::kNameTaken;
  auto [parent, oldName] = ResolveCategoryParent(old);
  if (parent == nullptr) return ItemRenameResult::kRefused;
  auto found = parent->children.find(oldName);
  // The same map also holds deposit references, which must not be renamed as categories.
  if (found == parent->children.end() || found->second->kind != kCategoryKind) return ItemRenameResult::kRefused;
  CategoryItemNode* node = found->second;
  // Children are keyed by name, so the node leaves its old key and enters under the new one,
  // keeping its subtree. `node` was copied first because erasing invalidates `found`.
  parent->children.erase(found);
  node->name = newName;
  parent->children.emplace(std::u16string(newName), node);
  g_categoryModified = true;
  return ItemRenameResult::kRenamed;
}

std::u16string AddNewCategory(std::u16string_view parentPath, std::u16string_view baseName) {
  const std::u16string parent = WithTrailingSeparator(parentPath);
  const std::u16string path = parent + MakeUniqueCategoryName(parent, baseName) + u"\\";
  return AddCategory(path) ? path : std::u16string();
}

bool DeleteCategoryChecked(std::u16string_view path) { return !IsRoot(path) && RemoveCategory(path); }

size_t RemoveCategoryItems(const std::vector<std::u16string>& paths) {
  size_t removed = 0;
  for (const std::u16string& path : paths)
    if (!IsRoot(path) && RemoveCategoryItem(path)) ++removed;
  return removed;
}
