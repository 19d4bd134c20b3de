#include "app/tags/CategoryItemPaste.h"

#include "engine/base/WideString.h"
#include "engine/labels/CategoryTree.h"

namespace {

bool IsCategoryItem(const FileDescriptor& descriptor) { return (descriptor.attributes & kCategoryItemBit) != 0; }

// A reference is in place when the key holds a reference to the same deposit; the key is the deposit's name.
bool ReferenceArrived(const std::u16string& path, const std::u16string& folder, const std::u16string& name) {
  CategoryDeposit existing;
  return GetCategoryDeposit(path, existing) && existing.folderPath == folder && existing.name == name;
}

// Adds a reference to the deposit `folder` + `name` under `name` in the category at `categoryText`; true when
// the category holds it afterwards.
bool PlaceReference(const std::u16string& categoryText, const std::u16string& folder, const std::u16string& name) {
  const std::u16string key = categoryText + name;
  if (CategoryPathExists(key)) return ReferenceArrived(key, folder, name);
  CategoryDeposit reference;
  reference.name = name;
  reference.folderPath = folder;
  return AddCategoryDeposit(categoryText, name, reference);
}

// Copies every child of `source` below the category at `destText` (which ends in "\"); counts what could not go.
void CopyChildren(const Category& source, const std::u16string& destText, size_t& notArrived) {
  for (const auto& [key, node] : source.children) {
    if (node->kind == kCategoryDepositKind) {
      const auto* reference = static_cast<const CategoryDeposit*>(node);
      if (!PlaceReference(destText, reference->folderPath, key)) ++notArrived;
      continue;
    }
    const std::u16string childText = destText + key + u'\\';
    if (CategoryDepositExists(childText) || !AddCategory(childText)) {
      ++notArrived;
      continue;
    }
    CopyChildren(*static_cast<const Category*>(node), childText, notArrived);
  }
}

bool Stopped(const ItemPasteInput& input) { return input.stop != nullptr && input.stop->load(); }

template <typename PasteOne>
ItemPasteResult PasteInto(const ItemPasteInput& input, PasteOne pasteOne) {
  if (!IsLiveBlock(input.block, input.liveNonce)) return RefusedPaste(ItemPasteStatus::kForeign, input);
  const std::u16string target = ItemPasteTargetText(input.target);
  if (!CategoryExists(target)) return RefusedPaste(ItemPasteStatus::kNoTarget, input);
  ItemPasteResult result;
  const auto& items = input.block.items;
  for (size_t i = 0; i < items.size(); ++i) {
    if (Stopped(input) || !pasteOne(target, items[i], result)) {
      if (result.status == ItemPasteStatus::kPasted) result.status = ItemPasteStatus::kCancelled;
      result.notArrived += items.size() - i;
      break;
    }
  }
  return result;
}

bool PasteReference(const std::u16string& target, const FileDescriptor& item, ItemPasteResult& result) {
  auto [folder, name] = SplitItemPath(item.name);
  folder = WithTrailingSeparator(folder);
  const bool existed = CategoryPathExists(target + name);
  if (PlaceReference(target, folder, name)) {
    if (!existed) {
      ++result.added;
      result.moved.push_back(item.name);
    }
  } else {
    ++result.notArrived;  // the key holds a sub-category or another deposit's reference
  }
  return true;
}

}  // namespace

bool CategoryPasteAllowed(std::u16string_view categoryPath, std::u16string_view targetText) {
  const std::u16string source = ItemPasteTargetText(categoryPath);
  if (source == u"\\") return false;  // the root holds every target
  const std::u16string target = ItemPasteTargetText(targetText);
  if (target.size() >= source.size() && CompareNoCase(target.substr(0, source.size()), source) == 0) return false;
  // Its own parent: the category would land on itself.
  return CompareNoCase(DirectoryPart(StripTrailingSeparators(source)), target) != 0;
}

ItemPasteResult PasteCategoryItems(const ItemPasteInput& input, const MergeQuestion& askMerge) {
  const std::u16string target = ItemPasteTargetText(input.target);
  if (IsLiveBlock(input.block, input.liveNonce)) {
    for (const FileDescriptor& item : input.block.items)
      if (IsCategoryItem(item) && !CategoryPasteAllowed(item.name, target))
        return RefusedPaste(ItemPasteStatus::kRefused, input);
  }
  bool mergeAll = false;
  return PasteInto(input, [&](const std::u16string& targetText, const FileDescriptor& item,
                              ItemPasteResult& result) {
    if (!IsCategoryItem(item)) return PasteReference(targetText, item, result);
    const Category* source = FindCategory(item.name);
    const std::u16string name = FileNamePart(StripTrailingSeparators(item.name));
    const std::u16string destText = targetText + name + u'\\';
    if (source == nullptr || CategoryDepositExists(destText)) {
      ++result.notArrived;  // gone since the copy, or the name belongs to a reference there
      return true;
    }
    if (!mergeAll && CategoryExists(destText)) {
      switch (askMerge(item.name)) {
        case MergeAnswer::kMergeAll: mergeAll = true; break;
        case MergeAnswer::kMerge: break;
        case MergeAnswer::kSkip: ++result.notArrived; return true;
        case MergeAnswer::kCancel: return false;
      }
    }
    const bool existed = CategoryExists(destText);
    if (!AddCategory(destText)) {
      ++result.notArrived;
      return true;
    }
    if (!existed) ++result.added;
    const size_t failedBefore = result.notArrived;
    CopyChildren(*source, destText, result.notArrived);
    // Merged or new, the category moved when everything below it is in the target now.
    if (result.notArrived == failedBefore) result.moved.push_back(item.name);
    return true;
  });
}

ItemPasteResult PasteTagItemsIntoCategory(const ItemPasteInput& input) { return PasteInto(input, PasteReference); }
