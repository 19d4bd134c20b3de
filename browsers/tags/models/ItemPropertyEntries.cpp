/*
 * Turns tag items and category rows into the entries the property pages show. References go
 * through one helper that reads the deposit's record, while a sub-category is summed up from its
 * subtree. CategoryChildNodes prepares the node list for a whole category, which
 * GatherCategoryPropertyEntries then takes. Both gather functions empty `out` first.
 */
#include "browsers/tags/models/ItemPropertyEntries.h"

#include "app/helpers/PlaceholderItem.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/labels/CategoryTree.h"

#include <algorithm>

namespace {

// The name is appended to `folder` as it is, so `folder` must already end in a separator.
PropertyEntry ReferenceEntry(ArchiveFileSystem& fs, const std::u16string& folder, const std::u16string& name) {
  const std::u16string path = folder + name;
  std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(path);
  if (!record) record = MakePlaceholderItemRecord(fs.thumbnailFormat, name);
  PropertyEntry entry = DepositPropertyEntry(path, *record);
  // Set again after the record is read, so the entry carries the name as the reference spells it.
  entry.name = name;
  return entry;
}

}  // namespace

void GatherTagPropertyEntries(ArchiveFileSystem& fs, const std::vector<TagItem>& items, std::vector<PropertyEntry>& out) {
  out.clear();
  for (const TagItem& item : items) out.push_back(ReferenceEntry(fs, item.folderPath, item.depositName));
}

void GatherCategoryPropertyEntries(ArchiveFileSystem& fs, std::u16string_view category,
                                   const std::vector<CategoryPropertyNode>& nodes, std::vector<PropertyEntry>& out) {
  out.clear();
  const std::u16string location = WithTrailingSeparator(category);
  for (const CategoryPropertyNode& node : nodes) {
    if (!node.subcategory) {
      out.push_back(ReferenceEntry(fs, WithTrailingSeparator(node.folderPath), node.name));
      continue;
    }
    PropertyEntry entry;
    entry.kind = PropertyEntry::kSubcategory;
    entry.path = node.name;
    entry.name = node.name;
    const std::u16string below = location + node.name;
    // A negative result counts as 0. For the size this must happen before the cast: -1 as uint64_t
    // would show as an enormous number.
    entry.deposits = std::max<int64_t>(0, CountCategoryDeposits(below));
    entry.folders = std::max<int64_t>(0, CountSubcategories(below));
    entry.size = uint64_t(std::max<int64_t>(0, CategoryTotalSize(below, [&fs](const std::u16string& path) {
      std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(path);
      // A deposit without a record adds nothing to the total.
      return record ? record->Size() : uint64_t(0);
    })));
    out.push_back(std::move(entry));
  }
}

bool CategoryChildNodes(std::u16string_view path, std::vector<CategoryPropertyNode>& out) {
  out.clear();
  std::vector<CategoryItemNode*> children;
  if (!ListCategoryChildren(path, children)) return false;
  for (const CategoryItemNode* child : children) {
    CategoryPropertyNode node;
    node.name = child->name;
    // Whatever is not a deposit reference counts as a sub-category, so the cast below is made for
    // references alone.
    node.subcategory = child->kind != kCategoryDepositKind;
    if (!node.subcategory) node.folderPath = static_cast<const CategoryDeposit*>(child)->folderPath;
    out.push_back(std::move(node));
  }
  return true;
}
