/*
 * Resolves references, which hold just a folder and a name, into list rows. Both entry points
 * reduce their input to Wanted pairs and pass them to RowsOf, which groups them by folder, looks
 * them up and restores the order asked for. The category variant then filters the result and puts
 * its sub-categories in front.
 */
#include "browsers/tags/models/ReferenceRows.h"

#include <map>
#include <unordered_map>

#include "browsers/models/DepositListModel.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"

namespace {

struct Wanted {
  std::u16string folder, name;
};

// Rows for `wanted` in its order; each folder's summaries are read once.
ReferenceFill RowsOf(ArchiveFileSystem& fs, const std::vector<Wanted>& wanted) {
  // Holds positions in `wanted`, not the items: if references 0 and 2 share a folder, one read
  // fills slots 0 and 2, and slot 1 waits for its own folder.
  std::map<std::u16string, std::vector<size_t>> byFolder;
  for (size_t i = 0; i < wanted.size(); ++i) byFolder[wanted[i].folder].push_back(i);
  std::vector<std::optional<DepositRow>> slots(wanted.size());
  std::vector<ItemDetailSummary> summaries;
  for (const auto& [folder, indices] : byFolder) {
    summaries.clear();
    // An unreadable folder leaves its slots empty, so its references are counted as missing below.
    if (!fs.GetFolderSummaries(folder, summaries)) continue;
    // The keys are views of the names in `summaries`, which must not change while this map is in
    // use. The map ends with the loop pass, before the next clear().
    std::unordered_map<std::u16string_view, size_t> byName;
    for (size_t s = 0; s < summaries.size(); ++s) byName.emplace(summaries[s].name, s);
    for (size_t i : indices) {
      auto found = byName.find(wanted[i].name);
      // The match is exact in letter case, and a folder that bears the wanted name does not stand
      // in for the deposit.
      if (found == byName.end() || (summaries[found->second].attributes & kRowFolderAttribute)) continue;
      slots[i] = RowFromSummary(folder, summaries[found->second]);
    }
  }
  ReferenceFill fill;
  for (auto& slot : slots) {
    if (slot) fill.rows.push_back(std::move(*slot));
    else ++fill.missing;
  }
  return fill;
}

}  // namespace

ReferenceFill TagItemRows(ArchiveFileSystem& fs, const std::vector<TagItem>& references) {
  std::vector<Wanted> wanted;
  wanted.reserve(references.size());
  for (const TagItem& item : references) wanted.push_back({WithTrailingSeparator(item.folderPath), item.depositName});
  return RowsOf(fs, wanted);
}

bool CategoryItemRows(ArchiveFileSystem& fs, std::u16string_view categoryPath, const ShowKinds& show,
                      ReferenceFill& out) {
  std::vector<CategoryItemNode*> children;
  // A false result leaves `out` as it was.
  if (!CategoryExists(categoryPath) || !ListCategoryChildren(categoryPath, children)) return false;
  const std::u16string base = WithTrailingSeparator(categoryPath);
  std::vector<Wanted> wanted;
  std::vector<DepositRow> subcategories;
  for (const CategoryItemNode* child : children) {
    if (child->kind == kCategoryKind) {
      DepositRow& row = subcategories.emplace_back();
      row.folder = base;
      row.name = child->name;
      row.attributes = kSubCategoryRow;
      continue;
    }
    const auto* reference = static_cast<const CategoryDeposit*>(child);
    wanted.push_back({WithTrailingSeparator(reference->folderPath), reference->name});
  }
  out = RowsOf(fs, wanted);
  // This runs after the missing ones were counted, so filtered rows do not raise `missing`. The
  // sub-categories join afterwards and are not subject to the filter.
  std::erase_if(out.rows, [&](const DepositRow& row) {
    return (row.attributes & 0x08) || IsSpecialDeposit(row.Path()) || !IsShownKind(row.name, show);
  });
  out.rows.insert(out.rows.begin(), std::make_move_iterator(subcategories.begin()),
                  std::make_move_iterator(subcategories.end()));
  return true;
}
