/*
 * Splits a filter string into the type box's entries and decides for each list row whether it is
 * shown.
 */
#include "browsers/depositdialog/DepositFilterEntries.h"

#include <cstdint>

#include "app/helpers/FileFilters.h"
#include "engine/tree/DirectoryRecords.h"

std::vector<DepositFilterEntry> SplitDepositFilter(std::u16string_view filter) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  // An ending bar still yields a last, empty part, so "All|" becomes an entry whose empty pattern
  // passes everything.
  while (start <= filter.size() && !filter.empty()) {
    size_t bar = filter.find(u'|', start);
    if (bar == std::u16string_view::npos) bar = filter.size();
    parts.emplace_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<DepositFilterEntry> entries;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
  return entries;
}

bool PassesDepositFilter(std::u16string_view name, uint8_t attributes, std::u16string_view pattern,
                         bool hideReadOnly) {
  const bool folder = (attributes & kFolderAttribute) != 0;
  // Hiding spares read-only folders, but the pattern below applies to folders too.
  if (hideReadOnly && !folder && (attributes & 0x01) != 0) return false;
  return pattern.empty() || MatchExtensionList(name, pattern);
}
