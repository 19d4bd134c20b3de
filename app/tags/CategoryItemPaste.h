#pragma once
// Category items and tag items pasted into a category. A category item (attribute bit 0x40) names a category
// of this archive by its path and brings the category with everything below it; any other item is a reference
// to the deposit its path names.
#include "app/tags/ItemPaste.h"

enum class MergeAnswer { kMerge, kMergeAll, kSkip, kCancel };
// Asked when a pasted category meets a category of its name in the target; gets the pasted item's name.
using MergeQuestion = std::function<MergeAnswer(const std::u16string& itemName)>;

ItemPasteResult PasteCategoryItems(const ItemPasteInput& input, const MergeQuestion& askMerge);
// Every item is a reference; attributes are not looked at.
ItemPasteResult PasteTagItemsIntoCategory(const ItemPasteInput& input);

// Whether a category may be pasted into the target: never into itself, below itself, or onto itself.
bool CategoryPasteAllowed(std::u16string_view categoryPath, std::u16string_view targetText);
