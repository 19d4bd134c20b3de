#pragma once
// Pastes of tag and category items change the tag store or the category tree only, never a deposit. Their
// blocks are accepted only from the live transfer of this program, which the nonce names.
#include "app/transfer/ItemDescriptorBlock.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class ItemPasteStatus {
  kPasted,     // every item was looked at
  kStopped,    // the tag already held a pasted name: later items were not looked at
  kForeign,    // no live transfer of this program wrote the block: messages 118 and 119
  kNoTarget,   // the target tag or category does not exist
  kCancelled,  // a merge question was cancelled or the worker was stopped
  kRefused,    // a category into itself or below itself
};

struct ItemPasteResult {
  ItemPasteStatus status = ItemPasteStatus::kPasted;
  size_t added = 0;
  size_t notArrived = 0;  // items the target does not hold afterwards
  // The block names of the items this paste put into the target: all that a move may remove from its source.
  // An item the target already held did not move (it may be the source itself).
  std::vector<std::u16string> moved;

  bool EveryItemArrived() const {
    return (status == ItemPasteStatus::kPasted || status == ItemPasteStatus::kStopped) && notArrived == 0;
  }
};

struct ItemPasteInput {
  std::u16string_view target;     // tag or category path, trailing separators allowed
  const ItemDescriptorBlock& block;
  std::u16string_view liveNonce;  // empty: no transfer is live (none yet, or the archive closed since)
  const std::atomic<bool>* stop = nullptr;
};

// The target with its trailing separators replaced by one "\".
std::u16string ItemPasteTargetText(std::u16string_view target);
// (folder with its separator, name) of an item's path; the folder is empty when the path has no separator.
std::pair<std::u16string, std::u16string> SplitItemPath(std::u16string_view path);
bool IsLiveBlock(const ItemDescriptorBlock& block, std::u16string_view liveNonce);
// A paste refused before any change: none of the block's items arrived.
ItemPasteResult RefusedPaste(ItemPasteStatus status, const ItemPasteInput& input);
