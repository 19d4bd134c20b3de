#pragma once
// Operations 8 and 9 on the plain bytes of a drop or of the clipboard: the block is chosen by format, decoded
// and pasted; a refused block names the message the user gets.
#include "app/tags/CategoryItemPaste.h"
#include "app/worker/DropRequest.h"

#include <cstdint>

class TagStore;

struct PayloadPasteOutcome {
  bool offered = false;  // the payload had a format this paste takes
  ItemPasteResult result;
  uint32_t messageId = 0;  // 118, 119, 1121 (nothing the target takes), or 0
};

PayloadPasteOutcome PasteTagsFromPayload(TagStore& store, std::u16string_view target, const DropPayload& payload,
                                         std::u16string_view liveNonce, const std::atomic<bool>* stop);
PayloadPasteOutcome PasteCategoriesFromPayload(std::u16string_view target, const DropPayload& payload,
                                               std::u16string_view liveNonce, const std::atomic<bool>* stop,
                                               const MergeQuestion& askMerge);
