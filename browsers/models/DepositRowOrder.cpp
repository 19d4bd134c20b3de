/*
 * Orders two rows by folder flag, then the chosen column, then collation key, then exact name.
 * Sorting by name has no column test of its own: CompareKeys returns 0 and the collation key
 * decides.
 */
#include "browsers/models/DepositRowOrder.h"

namespace {

int Sign(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int CompareKeys(const RowSortKeys& a, const RowSortKeys& b, ListColumn column) {
  switch (column) {
    case ListColumn::kSize: return Sign(a.size, b.size);
    case ListColumn::kModified: return Sign(a.modified, b.modified);
    case ListColumn::kCreated: return Sign(a.created, b.created);
    case ListColumn::kType: return a.typeName.compare(b.typeName);
    case ListColumn::kAttributes: return Sign(a.attributes, b.attributes);
    case ListColumn::kName: break;
  }
  return 0;
}

}  // namespace

int CompareDepositRows(const RowSortKeys& a, const RowSortKeys& b, const SortState& sort) {
  // Returns before the final negation, so direction is handled here: folders come first when
  // ascending and last when descending.
  if (a.folder != b.folder) return (a.folder == sort.ascending) ? -1 : 1;
  int result = CompareKeys(a, b, sort.column);
  if (result == 0) result = a.collationKey.compare(b.collationKey);
  if (result == 0) result = a.name.compare(b.name);
  result = result < 0 ? -1 : result > 0 ? 1 : 0;
  return sort.ascending ? result : -result;
}
