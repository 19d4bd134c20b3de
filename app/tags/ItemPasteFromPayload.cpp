/*
 * Takes a tag or category block out of a dropped or pasted payload, runs the matching paste and
 * picks the message to show. A payload without a suitable format yields a default outcome; once a
 * block is found, `offered` is set, even if the block is then refused.
 */
#include "app/tags/ItemPasteFromPayload.h"

#include "app/tags/TagItemPaste.h"
#include "app/transfer/TransferFormats.h"

namespace {

constexpr uint32_t kTagsFromElsewhere = 118;
constexpr uint32_t kCategoriesFromElsewhere = 119;
constexpr uint32_t kNothingToPasteHere = 1121;

// The result points into the payload, which must outlive its use; null when the format is absent.
const std::vector<uint8_t>* Find(const DropPayload& payload, const char* format) {
  for (const auto& [name, bytes] : payload.formats)
    if (name == format) return &bytes;
  return nullptr;
}

// A block that does not decode cannot be from a live transfer of ours: it is refused like a foreign one.
template <typename Paste>
PayloadPasteOutcome Run(const std::vector<uint8_t>& bytes, uint32_t foreignMessage, Paste paste) {
  PayloadPasteOutcome outcome;
  outcome.offered = true;
  ItemDescriptorBlock block;
  if (DecodeItemDescriptorBlock(bytes, block) != TransferError::kNone) {
    outcome.result.status = ItemPasteStatus::kForeign;
  } else {
    // The paste itself compares the nonce, so kForeign can come from here as well as from a failed
    // decode.
    outcome.result = paste(block);
  }
  // Foreign is tested before empty: a foreign tag block without items reports 118, not 1121.
  if (outcome.result.status == ItemPasteStatus::kForeign) outcome.messageId = foreignMessage;
  // A live block without items: a copy of sub-categories only, pasted where only references go.
  else if (block.items.empty()) outcome.messageId = kNothingToPasteHere;
  return outcome;
}

}  // namespace

PayloadPasteOutcome PasteTagsFromPayload(TagStore& store, std::u16string_view target, const DropPayload& payload,
                                         std::u16string_view liveNonce, const std::atomic<bool>* stop) {
  const std::vector<uint8_t>* bytes = Find(payload, kFormatTagDescriptor);
  if (bytes == nullptr) return {};
  return Run(*bytes, kTagsFromElsewhere, [&](const ItemDescriptorBlock& block) {
    return PasteTagItems(store, {target, block, liveNonce, stop});
  });
}

PayloadPasteOutcome PasteCategoriesFromPayload(std::u16string_view target, const DropPayload& payload,
                                               std::u16string_view liveNonce, const std::atomic<bool>* stop,
                                               const MergeQuestion& askMerge) {
  // Category data goes first because it can bring whole sub-categories; tag data gives only
  // references and is used when there is none. Either way a foreign block reports 119, since the
  // target is a category.
  if (const std::vector<uint8_t>* bytes = Find(payload, kFormatCategoryDescriptor))
    return Run(*bytes, kCategoriesFromElsewhere, [&](const ItemDescriptorBlock& block) {
      return PasteCategoryItems({target, block, liveNonce, stop}, askMerge);
    });
  if (const std::vector<uint8_t>* bytes = Find(payload, kFormatTagDescriptor))
    return Run(*bytes, kCategoriesFromElsewhere, [&](const ItemDescriptorBlock& block) {
      return PasteTagItemsIntoCategory({target, block, liveNonce, stop});
    });
  return {};
}
