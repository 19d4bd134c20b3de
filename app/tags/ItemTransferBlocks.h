#pragma once
// The two descriptor blocks a copy of tag items or category items offers, both under the transfer's nonce, so
// a paste accepts either only while that transfer is live.
#include "app/transfer/ItemDescriptorBlock.h"
#include "engine/TagStore.h"

#include <string>
#include <string_view>
#include <vector>

struct ItemTransferBlocks {
  ItemDescriptorBlock tagBlock;       // "CFTAG_FILEDESCRIPTOR": references only
  ItemDescriptorBlock categoryBlock;  // "CFCAT_FILEDESCRIPTOR"
};

ItemTransferBlocks TagItemTransferBlocks(const std::vector<TagItem>& items, std::u16string_view nonce);
// `paths` are category paths (a sub-category or a reference). A sub-category travels whole, as one category
// item in the category block; the tag block carries the references. The root and paths that name nothing are
// left out.
ItemTransferBlocks CategoryItemTransferBlocks(const std::vector<std::u16string>& paths, std::u16string_view nonce);
