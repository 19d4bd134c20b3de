/*
 * Path and block helpers that the tag and category pastes share, so that both compare targets in
 * one form and refuse a paste alike.
 */
#include "app/tags/ItemPaste.h"

std::u16string ItemPasteTargetText(std::u16string_view target) {
  while (!target.empty() && (target.back() == u'\\' || target.back() == u'/')) target.remove_suffix(1);
  std::u16string text(target);
  text += u'\\';
  return text;
}

// "\A\b.jpg" gives "\A\" and "b.jpg".
std::pair<std::u16string, std::u16string> SplitItemPath(std::u16string_view path) {
  const size_t cut = path.find_last_of(u"\\/");
  if (cut == std::u16string_view::npos) return {std::u16string(), std::u16string(path)};
  return {std::u16string(path.substr(0, cut + 1)), std::u16string(path.substr(cut + 1))};
}

bool IsLiveBlock(const ItemDescriptorBlock& block, std::u16string_view liveNonce) {
  // An empty nonce must fail first, or a block with an empty selection id would match it.
  return !liveNonce.empty() && block.selectionId == liveNonce;
}

ItemPasteResult RefusedPaste(ItemPasteStatus status, const ItemPasteInput& input) {
  ItemPasteResult result;
  result.status = status;
  result.notArrived = input.block.items.size();
  return result;
}
