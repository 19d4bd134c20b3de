/*
 * Appends the references of a live block to one tag in block order, until the end, a stop request
 * or a taken name. Both loops share one index, so the second counts from exactly the item the
 * first did not add.
 */
#include "app/tags/TagItemPaste.h"

#include <algorithm>

#include "engine/labels/TagStore.h"

namespace {

bool Holds(const Tag& tag, const TagItem& item) {
  return std::any_of(tag.items.begin(), tag.items.end(), [&](const TagItem& t) { return t.Equals(item); });
}

TagItem ItemOf(const FileDescriptor& descriptor) {
  auto [folder, name] = SplitItemPath(descriptor.name);
  return TagItem{std::move(folder), std::move(name)};
}

}  // namespace

ItemPasteResult PasteTagItems(TagStore& store, const ItemPasteInput& input) {
  if (!IsLiveBlock(input.block, input.liveNonce)) return RefusedPaste(ItemPasteStatus::kForeign, input);
  Tag* tag = store.FindTag(ItemPasteTargetText(input.target));
  if (tag == nullptr) return RefusedPaste(ItemPasteStatus::kNoTarget, input);
  ItemPasteResult result;
  const auto& items = input.block.items;
  size_t i = 0;
  for (; i < items.size(); ++i) {
    if (input.stop != nullptr && input.stop->load()) {
      result.status = ItemPasteStatus::kCancelled;
      break;
    }
    const TagItem item = ItemOf(items[i]);
    // Only the deposit name counts, not the folder: "\a\x.jpg" blocks "\b\x.jpg". Items just
    // appended are searched too, so a name repeated within the block also stops the paste.
    const bool nameTaken = std::any_of(tag->items.begin(), tag->items.end(),
                                       [&](const TagItem& t) { return t.depositName == item.depositName; });
    if (nameTaken) {
      result.status = ItemPasteStatus::kStopped;
      break;
    }
    tag->items.push_back(item);
    store.modified = true;
    ++result.added;
    result.moved.push_back(items[i].name);
  }
  // Whatever was not looked at, or stopped the paste, arrived only when the tag already held it.
  for (; i < items.size(); ++i)
    if (!Holds(*tag, ItemOf(items[i]))) ++result.notArrived;
  return result;
}
