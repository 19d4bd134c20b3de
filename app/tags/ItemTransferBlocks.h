#pragma once
// The two descriptor blocks a copy of tag items or category items offers, both under the transfer's nonce, so
// a paste accepts either only while that transfer is live.
#include "app/transfer/ItemDescriptorBlock.h"
#include "engine/labels/TagStore.h"

#include <string>
#include <string_view>
#include <vector>

struct ItemTransferBlocks {
  ItemDescriptorBlock tagBlock;       // "CFTAG_FILEDESCRIPTOR": references only
  ItemDescriptorBlock categoryBlock;  // "CFCAT_FILEDESCRIPTOR"
};

ItemTransferBlocks TagItemTransferBlocks(const std::vector<TagItem>& items, std::u16string_view nonce);
// `paths` are category paths (a sub-category or a reference). A sub-category travels whole, as one category
// item in the category block (the root too, which every paste refuses); the tag block carries the references.
// Paths that name nothing are left out.
ItemTransferBlocks CategoryItemTransferBlocks(const std::vector<std::u16string>& paths, std::u16string_view nonce);

// The selected items whose block names are among `moved`: what a move may take out of its source.
std::vector<TagItem> MovedTagItems(const std::vector<TagItem>& items, const std::vector<std::u16string>& moved);
std::vector<std::u16string> MovedCategoryItems(const std::vector<std::u16string>& paths,
                                               const std::vector<std::u16string>& moved);
