/*
 * Checks and normalises names before they reach the tag store, then renames, adds or removes
 * there.
 */
#include "app/tags/TagEdits.h"

#include "engine/base/WideString.h"

namespace {

bool IsPlainName(std::u16string_view name) {
  return !name.empty() && name.find_first_of(u"\\/") == std::u16string_view::npos;
}

}  // namespace

ItemRenameResult RenameTagChecked(TagStore& store, std::u16string_view oldPath, std::u16string_view newName) {
  const std::u16string old = WithTrailingSeparator(oldPath);
  if (old == u"\\" || !IsPlainName(newName)) return ItemRenameResult::kRefused;
  const std::u16string renamed = u"\\" + std::u16string(newName) + u"\\";
  // For the new name "b" the lookup is for "\b\". It comes before the rename, so a clash is told
  // apart from a plain refusal.
  if (store.FindTag(renamed) != nullptr) return ItemRenameResult::kNameTaken;
  return store.RenameTag(old, renamed) ? ItemRenameResult::kRenamed : ItemRenameResult::kRefused;
}

std::u16string AddNewTag(TagStore& store, std::u16string_view baseName) {
  std::u16string name = MakeUniqueTagName(store, baseName);
  if (store.FindTag(u"\\" + name) == nullptr) {
    store.tags.push_back(Tag{name, {}});
    // The tag is pushed straight into the list, so the store has to be marked as changed by hand.
    store.modified = true;
  }
  return name;
}

size_t RemoveTagItems(TagStore& store, std::u16string_view tagPath, const std::vector<TagItem>& items) {
  size_t removed = 0;
  for (const TagItem& item : items)
    if (store.RemoveItem(tagPath, item)) ++removed;
  return removed;
}
