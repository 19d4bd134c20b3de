#include "app/tags/ItemTransferBlocks.h"

#include "engine/CategoryTree.h"
#include "engine/WideString.h"

namespace {

ItemTransferBlocks WithNonce(std::u16string_view nonce) {
  ItemTransferBlocks blocks;
  blocks.tagBlock.selectionId = nonce;
  blocks.categoryBlock.selectionId = nonce;
  return blocks;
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
    if (categoryPath == u"\\") continue;
    if (CategoryExists(categoryPath)) {
      blocks.categoryBlock.items.push_back(ItemDescriptor(kCategoryItemBit | kItemReferenceAttributes, categoryPath));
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
