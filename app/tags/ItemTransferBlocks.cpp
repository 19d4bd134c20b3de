/*
 * Fills both descriptor blocks of a copy and later finds which selected items a move may take out.
 * A tag item gives the same reference to both blocks; a category goes into the category block
 * alone, and a reference inside a category into both. The Moved functions build each name again
 * the way the block builders did and compare it exactly, so a change to how names are built must
 * be made on both sides.
 */
#include "app/tags/ItemTransferBlocks.h"

#include "engine/base/WideString.h"
#include "engine/labels/CategoryTree.h"

#include <algorithm>

namespace {

ItemTransferBlocks WithNonce(std::u16string_view nonce) {
  ItemTransferBlocks blocks;
  blocks.tagBlock.selectionId = nonce;
  blocks.categoryBlock.selectionId = nonce;
  return blocks;
}

bool IsMoved(const std::vector<std::u16string>& moved, const std::u16string& name) {
  return std::find(moved.begin(), moved.end(), name) != moved.end();
}

// The name the category block gives the item of `path`; empty for the root and paths that name nothing.
std::u16string CategoryBlockName(const std::u16string& path) {
  const std::u16string categoryPath = StripTrailingSeparators(path);
  // The root is put into the block, yet it gets no name here, so MovedCategoryItems never hands it
  // back for removal.
  if (categoryPath == u"\\") return {};
  if (CategoryExists(categoryPath)) return categoryPath;
  CategoryDeposit reference;
  if (!GetCategoryDeposit(categoryPath, reference)) return {};
  return reference.folderPath + reference.name;
}

}  // namespace

ItemTransferBlocks TagItemTransferBlocks(const std::vector<TagItem>& items, std::u16string_view nonce) {
  ItemTransferBlocks blocks = WithNonce(nonce);
  for (const TagItem& item : items) {
    const FileDescriptor reference = ItemDescriptor(kItemReferenceAttributes, item.folderPath + item.depositName);
    blocks.tagBlock.items.push_back(reference);
    blocks.categoryBlock.items.push_back(reference);
  }
  return blocks;
}

ItemTransferBlocks CategoryItemTransferBlocks(const std::vector<std::u16string>& paths, std::u16string_view nonce) {
  ItemTransferBlocks blocks = WithNonce(nonce);
  for (const std::u16string& path : paths) {
    const std::u16string categoryPath = StripTrailingSeparators(path);
    // The root travels too, so that a paste can say why it refuses it.
    if (CategoryExists(categoryPath)) {
      blocks.categoryBlock.items.push_back(ItemDescriptor(kCategoryItemBit | kItemReferenceAttributes, categoryPath));
      // A category has no entry in the tag block, so positions in the two blocks need not match.
      continue;
    }
    CategoryDeposit reference;
    if (!GetCategoryDeposit(categoryPath, reference)) continue;
    const FileDescriptor item = ItemDescriptor(kItemReferenceAttributes, reference.folderPath + reference.name);
    blocks.categoryBlock.items.push_back(item);
    blocks.tagBlock.items.push_back(item);
  }
  return blocks;
}

std::vector<TagItem> MovedTagItems(const std::vector<TagItem>& items, const std::vector<std::u16string>& moved) {
  std::vector<TagItem> out;
  for (const TagItem& item : items)
    if (IsMoved(moved, item.folderPath + item.depositName)) out.push_back(item);
  return out;
}

std::vector<std::u16string> MovedCategoryItems(const std::vector<std::u16string>& paths,
                                               const std::vector<std::u16string>& moved) {
  std::vector<std::u16string> out;
  for (const std::u16string& path : paths) {
    // The path is looked up again at this moment, so an item that has left the tree since the copy
    // has no name and is left out.
    const std::u16string name = CategoryBlockName(path);
    if (!name.empty() && IsMoved(moved, name)) out.push_back(path);
  }
  return out;
}
